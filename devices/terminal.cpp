#include "devices/terminal.h"

// Before curses, whose macros (tab, lines) would change the names of its declarations.
#include "devices/command_line.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>  // setupterm: the terminal is looked at before curses writes
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>

#include "console/clock.h"
#include "console/cp437.h"
#include "console/ends.h"
#include "devices/signals.h"
#include "devices/system_clock.h"
#include "devices/terminal_look.h"

namespace holventa {
namespace {

bool HasString(const char* cap) {
  char* s = tigetstr(const_cast<char*>(cap));
  return s != nullptr && s != reinterpret_cast<char*>(-1);
}

// A terminfo string, empty where the terminal has none.
std::string Cap(const char* cap) {
  return HasString(cap) ? tigetstr(const_cast<char*>(cap)) : "";
}
std::string Cap(const char* cap, int p1, int p2 = 0) {
  if (!HasString(cap)) return "";
  const char* s = tiparm(tigetstr(const_cast<char*>(cap)), p1, p2);
  return s ? s : "";
}

// The terminal named by TERM can show the screen: it is known, and it can put the cursor anywhere
// and clear. Asked of terminfo alone, before curses writes anything; an empty string when it can.
std::string WhyNotShown() {
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') return "no terminal type is set (TERM)";
  // TERM may hold any bytes: RunOnTerminal makes the line printable.
  const std::string shown = type;
  const std::string cannot = "this terminal (" + shown + ") cannot show the questionnaire's screen";
  int err = 0;
  if (setupterm(type, STDOUT_FILENO, &err) != OK) {
    // 1: the entry is there, for a printing terminal
    return err == 1 ? cannot : "this terminal type (" + shown + ") is not known";
  }
  const bool shows = HasString("cup") && (HasString("clear") || HasString("ed"));
  del_curterm(cur_term);
  return shows ? std::string() : cannot;
}

// ncursesw flushes its output at every cursor move until curses mode has once been left and
// entered again, so a frame would reach the terminal in a write for each run of text. Leaving it
// once before anything is drawn, with its output (the mode's end) going nowhere, makes every
// refresh one write; the first refresh enters the mode as it would have.
void FlushOncePerRefresh() {
  std::fflush(stdout);
  const int terminal = dup(STDOUT_FILENO);
  const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (terminal >= 0 && nowhere >= 0 && dup2(nowhere, STDOUT_FILENO) >= 0) {
    endwin();
    dup2(terminal, STDOUT_FILENO);
  }
  if (nowhere >= 0) close(nowhere);
  if (terminal >= 0) close(terminal);
}

bool RowBlank(const Screen& s, int row) {
  for (int c = 1; c <= Screen::kCols; ++c) {
    if (s.cell(row, c).ch != ' ') return false;
  }
  return true;
}

}  // namespace

struct Terminal::State {
  SCREEN* term = nullptr;
  bool utf8 = false;
  LookMode mode;
  TerminalLook dialogue;  // the terminal's default pair while the program runs
  bool alternateScreen = false;
  bool restored = false;
  bool fits = false;                           // the last present could show the screen
  std::map<std::pair<int, int>, short> pairs;  // (fg, bg) -> colour pair
  short nextPair = 1;
  // Where the 80x25 screen stands on the terminal (from 0), and the terminal size the border
  // around it was painted for.
  int top = 0, left = 0;
  int placedLines = 0, placedCols = 0;
  KeyDecoder decoder;
  std::deque<Key> queued;
  Screen* shown = nullptr;  // the screen last drawn, drawn again after a resize or a stop
  bool resized = false;
  std::string note;      // the line below the screen
  std::string waitNote;  // a device's wait, said there in the note's place while it lasts
  bool noteDrawn = true;

  explicit State(bool u) : utf8(u), decoder(u) {}

  // The colour pair that shows `look`'s colours; the dialogue's colours are the default pair.
  short pairOf(const TerminalLook& look) {
    if (look.fg == dialogue.fg && look.bg == dialogue.bg) return 0;
    const auto key = std::make_pair(look.fg, look.bg);
    auto it = pairs.find(key);
    if (it == pairs.end()) {
      if (nextPair >= COLOR_PAIRS) return 0;
      init_extended_pair(nextPair, look.fg, look.bg);
      it = pairs.emplace(key, nextPair++).first;
    }
    return it->second;
  }

  // The window's cells that still hold the blank it was made with (in the terminal's default
  // pair): a cell of the screen that is that blank need not be drawn there. Cleared once the
  // window's cells may hold anything else (a resize, the notice to enlarge the terminal).
  std::array<std::array<bool, Screen::kCols>, Screen::kRows> pristine = Pristine();
  static std::array<std::array<bool, Screen::kCols>, Screen::kRows> Pristine() {
    std::array<std::array<bool, Screen::kCols>, Screen::kRows> all;
    for (auto& row : all) row.fill(true);
    return all;
  }
  void spoilPristine() {
    for (auto& row : pristine) row.fill(false);
  }

  // A cell as curses draws it; true when that is the blank a new window holds. Most cells of a
  // screen look like the one before them: that one's is kept.
  bool haveLast = false;
  Cell lastCell;
  cchar_t lastChar{};
  bool lastBlank = false;
  // `*made` stands until the next call.
  [[gnu::always_inline]] bool cursesCell(const Cell& cell, const cchar_t** made) {
    if (!haveLast || cell.ch != lastCell.ch || cell.fg != lastCell.fg || cell.bg != lastCell.bg) {
      newCell(cell);
    }
    *made = &lastChar;
    return lastBlank;
  }
  void newCell(const Cell& cell) {
    cchar_t* out = &lastChar;
    const TerminalLook look = LookOf(cell, mode);
    attr_t attrs = A_NORMAL;
    if (look.bold) attrs |= A_BOLD;
    if (look.blink) attrs |= A_BLINK;
    if (look.underline) attrs |= A_UNDERLINE;
    wchar_t wch[2];
    glyph(cell.ch, wch);
    const short pair = pairOf(look);
    setcchar(out, wch, attrs, pair, nullptr);
    haveLast = true;
    lastCell = cell;
    lastBlank = wch[0] == L' ' && attrs == A_NORMAL && pair == 0;
  }

  // The same look as terminfo codes, for the repaint after curses has gone.
  std::string codes(const TerminalLook& look) const {
    std::string out = Cap("sgr0");
    if (look.bold) out += Cap("bold");
    if (look.blink) out += Cap("blink");
    if (look.underline) out += Cap("smul");
    if (look.fg != kTerminalDefault) out += Cap("setaf", look.fg);
    if (look.bg != kTerminalDefault) out += Cap("setab", look.bg);
    return out;
  }

  void glyph(std::uint8_t ch, wchar_t* out) const {
    out[0] = utf8 ? static_cast<wchar_t>(Cp437ToUnicode(ch)) : Cp437ToAscii(ch);
    out[1] = 0;
  }

  // On a terminal larger than the screen, the screen stands in its middle with a black border
  // around it, as on the PC's monitor; painted again whenever the terminal's size changes.
  void place() {
    if (LINES == placedLines && COLS == placedCols) return;
    placedLines = LINES;
    placedCols = COLS;
    noteDrawn = false;
    top = LINES > Screen::kRows ? (LINES - Screen::kRows) / 2 : 0;
    left = COLS > Screen::kCols ? (COLS - Screen::kCols) / 2 : 0;
    if (LINES <= Screen::kRows && COLS <= Screen::kCols) return;  // no border to paint
    const cchar_t* border = nullptr;
    cursesCell(Cell{' ', 0, kBorderBg}, &border);
    for (int y = 0; y < LINES; ++y) {
      for (int x = 0; x < COLS; ++x) {
        const bool inside =
            y >= top && y < top + Screen::kRows && x >= left && x < left + Screen::kCols;
        if (!inside) mvadd_wch(y, x, border);
      }
    }
  }

  // The note on the row below the screen, in the border's colours, as wide as the screen; where
  // the terminal has no row below the screen, nowhere.
  void drawNote() {
    noteDrawn = true;
    const int row = top + Screen::kRows;
    if (row >= LINES) return;
    const int width = std::min(Screen::kCols, COLS - left);
    const std::string& said = waitNote.empty() ? note : waitNote;
    for (int x = 0; x < width; ++x) {
      const std::uint8_t ch = x < static_cast<int>(said.size())
                                  ? static_cast<std::uint8_t>(said[static_cast<size_t>(x)])
                                  : ' ';
      const cchar_t* cell = nullptr;
      cursesCell(Cell{ch, 7, kBorderBg}, &cell);
      mvadd_wch(row, left + x, cell);
    }
  }

  // Rows first to last of `screen`, each cut at `width` and ended by a line end, as plain
  // terminfo codes.
  std::string rows(const Screen& screen, int first, int last, int width) const {
    std::string out;
    for (int r = first; r <= last; ++r) {
      bool started = false;
      TerminalLook pen;
      for (int c = 1; c <= width; ++c) {
        const Cell& cell = screen.cell(r, c);
        const TerminalLook look = LookOf(cell, mode);
        if (!started || !(look == pen)) out += codes(look);
        started = true;
        pen = look;
        if (utf8) {
          out += Cp437ToUtf8(std::string(1, static_cast<char>(cell.ch)));
        } else {
          out += Cp437ToAscii(cell.ch);
        }
      }
      out += Cap("sgr0") + "\r\n";
    }
    return out;
  }
};

Terminal::Terminal() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    throw NotATerminal("standard input and output must be a terminal");
  }
  if (const std::string why = WhyNotShown(); !why.empty()) throw NotATerminal(why);
  // Only the character type follows the locale: numbers are read and written the same everywhere.
  std::setlocale(LC_CTYPE, "");
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  state_ = std::make_unique<State>(utf8);
  // The handlers come before curses: ncursesw then leaves SIGTSTP to them instead of setting it
  // aside around every refresh (two more system calls for each key). Signals that come before the
  // listener is set are noted and attended at the first wait.
  InstallSignalHandlers(nullptr);
  state_->term = newterm(nullptr, stdout, stdin);
  if (state_->term == nullptr) throw NotATerminal("this terminal type is not known");
  set_term(state_->term);
  raw();
  KeyboardSignals(STDIN_FILENO);
  def_prog_mode();  // the mode ncurses sets again after a stop
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  // The key loop reads every key that has come before it draws, so the refresh need not look for
  // more keys itself.
  typeahead(-1);
  state_->alternateScreen = HasString("smcup");
  LookMode& mode = state_->mode;
  mode.blink = HasString("blink");
  const char* noColour = std::getenv("NO_COLOR");
  if (has_colors() && (noColour == nullptr || *noColour == '\0')) {
    start_color();
    // Where the terminal has more than its 16 palette entries, the PC's own colours: a theme
    // changes only the 16.
    const bool direct = tigetflag("RGB") > 0 || tigetnum("RGB") > 0 || HasString("RGB");
    mode.depth = COLORS >= 0x1000000 && direct ? ColourDepth::kDirect
                 : COLORS >= 256               ? ColourDepth::k256
                 : COLORS >= 16                ? ColourDepth::k16
                                               : ColourDepth::k8;
    // The dialogue's cyan on blue is the default pair, so echoing a key costs the key alone.
    state_->dialogue = LookOf(kDialogueFg, kDialogueBg, mode);
    assume_default_colors(state_->dialogue.fg, state_->dialogue.bg);
  }
  FlushOncePerRefresh();
  InstallSignalHandlers(this);
  ListenToDeviceWaits(this);
}

Terminal::~Terminal() {
  ListenToDeviceWaits(nullptr);
  InstallSignalHandlers(nullptr);
  if (state_ && !state_->restored) {
    endwin();
    state_->restored = true;
  }
  if (state_ && state_->term) delscreen(state_->term);
}

bool Terminal::present(Screen& screen) {
  state_->shown = &screen;
  if (state_->resized) {
    state_->resized = false;
    struct winsize ws {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      resizeterm(ws.ws_row, ws.ws_col);
    }
    state_->spoilPristine();  // the screen may stand elsewhere in the window now
    screen.markAll();
  }
  // Most terminals open at 24 rows: they show rows 1 to 24 as long as row 25 holds nothing and
  // the cursor is not on it. (Row 25 is looked at only where the answer matters.)
  auto rowsNeeded = [&screen] {
    return !RowBlank(screen, 25) || screen.cursorRow() == 25 ? 25 : 24;
  };
  if (COLS < Screen::kCols || (LINES < Screen::kRows && LINES < rowsNeeded())) {
    erase();
    state_->placedLines = 0;  // the border goes with the erase
    state_->spoilPristine();
    const std::string notice =
        "Please enlarge this terminal to 80 columns and " + std::to_string(rowsNeeded()) + " rows.";
    mvaddnstr(0, 0, notice.c_str(), COLS);
    refresh();
    screen.markAll();  // the notice covers the screen: all of it is drawn again once it fits
    return false;
  }
  state_->place();
  if (!state_->noteDrawn) state_->drawNote();
  // Only the changed cells go into the window, a row's changed span at a time; a row the terminal
  // cannot show (row 25 of a 24-row terminal, which holds nothing then) is drawn again after the
  // resize that would show it.
  // The first frame draws only what differs from the new window's blank.
  const int rows = LINES < Screen::kRows ? LINES : Screen::kRows;
  cchar_t run[Screen::kCols];
  for (int r = 1; r <= rows; ++r) {
    const Screen::Span span = screen.changed(r);
    if (span.empty()) continue;
    auto& pristine = state_->pristine[static_cast<size_t>(r - 1)];
    int from = 0, size = 0;  // the run of cells to draw: its first column and length
    const auto draw = [&] {
      if (size > 0) mvadd_wchnstr(state_->top + r - 1, state_->left + from - 1, run, size);
      size = 0;
    };
    for (int c = span.first; c <= span.last; ++c) {
      const cchar_t* cell = nullptr;
      const bool blank = state_->cursesCell(screen.cell(r, c), &cell);
      if (blank && pristine[static_cast<size_t>(c - 1)]) {
        draw();
        continue;
      }
      pristine[static_cast<size_t>(c - 1)] = false;
      if (size == 0) from = c;
      run[size++] = *cell;
    }
    draw();
  }
  screen.clearMarks();
  move(state_->top + screen.cursorRow() - 1, state_->left + screen.cursorCol() - 1);
  refresh();
  return true;
}

void Terminal::show(Screen& screen) {
  state_->fits = present(screen);
}

void Terminal::beep() {
  ::beep();
}

namespace {

std::string NoteText(std::string_view sentence) {
  std::string out;
  for (const char c : sentence) out += c >= 32 && c < 127 ? c : '?';
  return out;
}

}  // namespace

void Terminal::note(std::string_view sentence) {
  state_->note = NoteText(sentence);
  drawNoteNow();
}

void Terminal::drawNoteNow() {
  state_->noteDrawn = false;
  // At once, where the screen stands on the terminal now; else with the next frame that fits.
  if (state_->restored || !state_->fits || state_->placedLines == 0) return;
  int y = 0, x = 0;
  getyx(stdscr, y, x);
  state_->drawNote();
  move(y, x);
  refresh();
}

void Terminal::deviceWaitBegins() {
  if (state_->restored || state_->shown == nullptr) return;
  state_->fits = present(*state_->shown);
}

void Terminal::deviceStillWaiting(std::string_view sentence) {
  state_->waitNote = NoteText(sentence);
  drawNoteNow();
}

void Terminal::deviceWaitOver() {
  state_->waitNote.clear();
  drawNoteNow();
}

bool Terminal::keyWaiting(int waitMs) {
  if (!state_->queued.empty()) return true;
  pollfd now{STDIN_FILENO, POLLIN, 0};
  if (poll(&now, 1, 0) > 0) return true;
  return waitMs > 0 && WaitReady(STDIN_FILENO, POLLIN,
                                 std::chrono::steady_clock::now() +
                                     std::chrono::milliseconds(waitMs));
}

// Keys that came together (a paste, keys typed during a long step) are taken one by one before
// anything is drawn: the screen is presented once, when no key is left to take and the loop is
// about to wait.
Key Terminal::nextKey(Screen& screen) {
  bool shown = false;
  for (;;) {
    while (!state_->queued.empty()) {
      const Key key = state_->queued.front();
      state_->queued.pop_front();
      if (key.kind == Key::kBreak) throw BreakPressed{130};
      if (state_->fits) return key;
      beep();  // nothing is typed while the screen cannot be shown
    }
    if (!shown) {
      state_->fits = present(screen);
      shown = true;
    }
    pollfd pfd[2] = {{STDIN_FILENO, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
    const int n = poll(pfd, 2, state_->decoder.waiting() ? 50 : -1);
    if (n < 0 && errno != EINTR) throw BreakPressed{129};
    // Keys typed before a signal come first: the line shows what was typed before Ctrl+C.
    if (n > 0 && pfd[0].revents != 0) {
      unsigned char buf[64];
      const ssize_t got = read(STDIN_FILENO, buf, sizeof buf);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got <= 0) throw BreakPressed{129};  // hang-up or the end of the input
      for (ssize_t i = 0; i < got; ++i) {
        for (const Key& k : state_->decoder.feed(buf[i])) state_->queued.push_back(k);
      }
      continue;
    }
    if (n == 0) {
      for (const Key& k : state_->decoder.expire()) state_->queued.push_back(k);
      continue;
    }
    AttendSignals();
    if (TakeTypedQuitKey()) state_->queued.push_back(Key{Key::kRefused, 0});
  }
}

// A stop that the system would drop (an orphaned process group, no shell to continue it) is not
// tried: the terminal is not given back for nothing, and the program goes on with its screen.
void Terminal::suspend() {
  if (state_->restored || StopWouldBeDropped()) return;
  endwin();  // the shell's mode and screen
  StopUntilContinued();
  clearok(curscr, TRUE);  // the terminal shows what the shell left: all of it is drawn anew
  resized();
}

void Terminal::resized() {
  state_->resized = true;
  if (state_->shown && !state_->restored) state_->fits = present(*state_->shown);
}

void Terminal::continued() {
  if (state_->restored) return;
  reset_prog_mode();
  clearok(curscr, TRUE);
  resized();
}

void Terminal::restore(Screen& last) {
  if (!state_ || state_->restored) return;
  const bool fits = present(last);
  endwin();
  state_->restored = true;
  // Everything written stays, and the shell's prompt comes where the program's next line would.
  int lastRow = last.cursorRow() - 1;
  for (int r = Screen::kRows; r > lastRow; --r) {
    if (!RowBlank(last, r)) {
      lastRow = r;
      break;
    }
  }
  // A row as wide as the terminal must not wrap before its line end: where the terminal wraps at
  // once on its last column, one column less.
  const bool wrapsAtOnce = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  const int width = std::min(Screen::kCols, COLS - (wrapsAtOnce ? 1 : 0));
  std::string out;
  if (fits && !state_->alternateScreen) {
    // The screen is still there: only put the cursor on the row below it.
    out = Cap("cup", state_->top + std::max(lastRow, 1) - 1, 0) + "\r\n";
  } else if (fits) {
    // ncurses drew on the alternate screen, which is gone now: draw the last screen again on the
    // normal one, as the text screen left it.
    out = state_->rows(last, 1, lastRow, width);
  } else if (COLS >= Screen::kCols / 2 && LINES >= 2) {
    // Smaller than the screen: the rows that fit, down to the last one written, each cut at the
    // terminal's width, with a clean line below them for the shell. Where the question's row
    // (the cursor's) would not be among them, they end with it instead: the rows below it (the
    // screen's foot) are the ones left out.
    const int count = std::min(lastRow, LINES - 1);
    const int end = last.cursorRow() < lastRow - count + 1 ? last.cursorRow() : lastRow;
    if (!state_->alternateScreen) out = Cap("clear");
    out += state_->rows(last, std::max(end - count + 1, 1), end, width);
  } else if (!state_->alternateScreen) {
    // Nothing sensible fits: the enlarge notice stays on the first row, the shell comes below.
    out = Cap("cup", 0, 0) + "\r\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

int RunOnTerminal(const char* name, const std::function<void(Console&)>& program) {
  return RunOnTerminalWith(name, [&](Screen& screen, Keyboard& keyboard, Clock& clock) {
    Console console(screen, keyboard, clock);
    program(console);
  });
}

int RunOnTerminalWith(const char* name,
                      const std::function<void(Screen&, Keyboard&, Clock&)>& program) {
  std::unique_ptr<Terminal> terminal;
  try {
    terminal = std::make_unique<Terminal>();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name, Printable(e.what()).c_str());
    return 1;
  }
  Screen screen;
  SystemClock clock;
  int status = 0;
  try {
    program(screen, *terminal, clock);
  } catch (const RunEnded&) {
    status = 0;
  } catch (const BreakPressed& end) {
    status = end.exitStatus;
  } catch (const std::exception& e) {
    terminal->restore(screen);
    std::fprintf(stderr, "%s: stopped by an error: %s\n", name, Printable(e.what()).c_str());
    return 1;
  }
  terminal->restore(screen);
  return status;
}

}  // namespace holventa
