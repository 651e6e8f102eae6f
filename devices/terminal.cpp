#include "devices/terminal.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <string>

#include "console/clock.h"
#include "console/cp437.h"
#include "console/ends.h"
#include "devices/system_clock.h"

namespace holventa {
namespace {

// Set by the signal handlers, read between reads. A handler also writes a byte to the wake-up
// pipe, which the key loop polls beside the keyboard: a signal that comes just before the poll
// still wakes it. That is all a handler does.
volatile sig_atomic_t gEndSignal = 0;
volatile sig_atomic_t gResized = 0;
int gWakePipe[2] = {-1, -1};

void Wake() {
  const int saved = errno;
  if (gWakePipe[1] >= 0) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = write(gWakePipe[1], &byte, 1);
  }
  errno = saved;
}

extern "C" void OnEndSignal(int sig) {
  gEndSignal = sig;
  Wake();
}
extern "C" void OnResize(int) {
  gResized = 1;
  Wake();
}

void Install(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocked poll returns EINTR and the flag is seen at once
  sigaction(sig, &sa, nullptr);
}

// Screen colours 0-7 in the order of the text screen (black, blue, green, cyan, red, magenta,
// brown, grey) as the terminal's colour numbers.
constexpr short kTerminalColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                      COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool HasString(const char* cap) {
  char* s = tigetstr(const_cast<char*>(cap));
  return s != nullptr && s != reinterpret_cast<char*>(-1);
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
  bool colour = false;
  bool colours16 = false;
  bool blink = false;
  bool alternateScreen = false;
  bool restored = false;
  bool fits = false;           // the last present could show the screen
  std::map<int, short> pairs;  // (fg * 8 + bg) -> colour pair
  short nextPair = 1;
  KeyDecoder decoder;
  std::deque<Key> queued;

  explicit State(bool u) : utf8(u), decoder(u) {}

  // The attributes and colour pair that show a cell's colours.
  void style(const Cell& cell, attr_t* attrs, short* pair) {
    const int fg = cell.fg & 15;
    *attrs = A_NORMAL;
    if (cell.fg >= 16) *attrs |= blink ? A_BLINK : (A_UNDERLINE | A_BOLD);
    *pair = 0;
    if (!colour) {
      if (fg >= 8) *attrs |= A_BOLD;
      return;
    }
    short fgColour = kTerminalColour[fg & 7];
    if (fg >= 8) {
      if (colours16) {
        fgColour = static_cast<short>(fgColour + 8);
      } else {
        *attrs |= A_BOLD;
      }
    }
    const short bgColour = kTerminalColour[cell.bg & 7];
    if (fgColour == COLOR_CYAN && bgColour == COLOR_BLUE) return;  // the default pair
    const int key = fgColour * 16 + bgColour;
    auto it = pairs.find(key);
    if (it == pairs.end()) {
      if (nextPair >= COLOR_PAIRS) return;
      init_pair(nextPair, fgColour, bgColour);
      it = pairs.emplace(key, nextPair++).first;
    }
    *pair = it->second;
  }

  void glyph(std::uint8_t ch, wchar_t* out) {
    out[0] = utf8 ? static_cast<wchar_t>(Cp437ToUnicode(ch)) : Cp437ToAscii(ch);
    out[1] = 0;
  }
};

Terminal::Terminal() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    throw NotATerminal("standard input and output must be a terminal");
  }
  // Only the character type follows the locale: numbers are read and written the same everywhere.
  std::setlocale(LC_CTYPE, "");
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  state_ = std::make_unique<State>(utf8);
  state_->term = newterm(nullptr, stdout, stdin);
  if (state_->term == nullptr) throw NotATerminal("this terminal type is not known");
  set_term(state_->term);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  // The key loop reads every key that has come before it draws, so the refresh need not look for
  // more keys itself.
  typeahead(-1);
  state_->alternateScreen = HasString("smcup");
  state_->blink = HasString("blink");
  if (has_colors()) {
    start_color();
    state_->colour = true;
    state_->colours16 = COLORS >= 16;
    // The dialogue's cyan on blue is the default pair, so echoing a key costs the key alone.
    assume_default_colors(COLOR_CYAN, COLOR_BLUE);
  }
  if (gWakePipe[0] < 0 && pipe2(gWakePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    throw NotATerminal("no pipe for signals");
  }
  Install(SIGINT, OnEndSignal);
  Install(SIGTERM, OnEndSignal);
  Install(SIGHUP, OnEndSignal);
  Install(SIGQUIT, OnEndSignal);
  Install(SIGWINCH, OnResize);
}

Terminal::~Terminal() {
  if (state_ && !state_->restored) {
    endwin();
    state_->restored = true;
  }
  if (state_ && state_->term) delscreen(state_->term);
}

bool Terminal::present(Screen& screen) {
  if (gResized) {
    gResized = 0;
    struct winsize ws {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      resizeterm(ws.ws_row, ws.ws_col);
    }
    screen.markAll();
  }
  // Most terminals open at 24 rows: they show rows 1 to 24 as long as row 25 holds nothing and
  // the cursor is not on it. (Row 25 is looked at only where the answer matters.)
  auto rowsNeeded = [&screen] {
    return !RowBlank(screen, 25) || screen.cursorRow() == 25 ? 25 : 24;
  };
  if (COLS < Screen::kCols || (LINES < Screen::kRows && LINES < rowsNeeded())) {
    erase();
    const std::string notice =
        "Please enlarge this terminal to 80 columns and " + std::to_string(rowsNeeded()) + " rows.";
    mvaddnstr(0, 0, notice.c_str(), COLS);
    refresh();
    screen.markAll();  // the notice covers the screen: all of it is drawn again once it fits
    return false;
  }
  // Only the changed cells go into the window, a row's changed span at a time; a row the terminal
  // cannot show (row 25 of a 24-row terminal, which holds nothing then) is drawn again after the
  // resize that would show it.
  const int rows = LINES < Screen::kRows ? LINES : Screen::kRows;
  cchar_t run[Screen::kCols];
  for (int r = 1; r <= rows; ++r) {
    const Screen::Span span = screen.changed(r);
    if (span.empty()) continue;
    for (int c = span.first; c <= span.last; ++c) {
      const Cell& cell = screen.cell(r, c);
      attr_t attrs;
      short pair;
      state_->style(cell, &attrs, &pair);
      wchar_t wch[2];
      state_->glyph(cell.ch, wch);
      setcchar(&run[c - span.first], wch, attrs, pair, nullptr);
    }
    mvadd_wchnstr(r - 1, span.first - 1, run, span.last - span.first + 1);
  }
  screen.clearMarks();
  move(screen.cursorRow() - 1, screen.cursorCol() - 1);
  refresh();
  return true;
}

void Terminal::show(Screen& screen) {
  state_->fits = present(screen);
}

void Terminal::beep() {
  ::beep();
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
    if (gEndSignal) {
      const int sig = gEndSignal;
      throw BreakPressed{sig == SIGHUP ? 129 : sig == SIGINT ? 130 : 128 + sig};
    }
    if (!shown || gResized) {
      state_->fits = present(screen);
      shown = true;
    }
    pollfd pfd[2] = {{STDIN_FILENO, POLLIN, 0}, {gWakePipe[0], POLLIN, 0}};
    const int n = poll(pfd, 2, state_->decoder.waiting() ? 50 : -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw BreakPressed{129};
    }
    if (pfd[1].revents & POLLIN) {
      char drained[64];
      while (read(gWakePipe[0], drained, sizeof drained) > 0) {
      }
      continue;  // the flags are looked at on the way round
    }
    if (n == 0) {
      for (const Key& k : state_->decoder.expire()) state_->queued.push_back(k);
      continue;
    }
    unsigned char buf[64];
    const ssize_t got = read(STDIN_FILENO, buf, sizeof buf);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) throw BreakPressed{129};  // hang-up or end of the input
    for (ssize_t i = 0; i < got; ++i) {
      for (const Key& k : state_->decoder.feed(buf[i])) state_->queued.push_back(k);
    }
  }
}

void Terminal::restore(Screen& last) {
  if (!state_ || state_->restored) return;
  present(last);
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
  if (!state_->alternateScreen) {
    // The screen is still there: only put the cursor on the row below it.
    std::printf("\x1b[%d;1H\r\n", lastRow < 1 ? 1 : lastRow);
    std::fflush(stdout);
    return;
  }
  // ncurses drew on the alternate screen, which is gone now: draw the last screen again on the
  // normal one, as the text screen left it, with plain colour codes.
  std::string out;
  for (int r = 1; r <= lastRow; ++r) {
    int fg = -1, bg = -1;
    for (int c = 1; c <= Screen::kCols; ++c) {
      const Cell& cell = last.cell(r, c);
      if (cell.fg != fg || cell.bg != bg) {
        fg = cell.fg;
        bg = cell.bg;
        const int f = fg & 15;
        out += "\x1b[0";
        if (state_->colour) {
          if (f >= 8 && state_->colours16) {
            out += ";" + std::to_string(90 + kAnsiColour[f & 7]);
          } else {
            out += ";" + std::to_string(30 + kAnsiColour[f & 7]);
            if (f >= 8) out += ";1";
          }
          out += ";" + std::to_string(40 + kAnsiColour[bg & 7]);
        } else if (f >= 8) {
          out += ";1";
        }
        if (fg >= 16) out += state_->blink ? ";5" : ";1;4";
        out += "m";
      }
      if (state_->utf8) {
        out += Cp437ToUtf8(std::string(1, static_cast<char>(cell.ch)));
      } else {
        out += Cp437ToAscii(cell.ch);
      }
    }
    out += "\x1b[0m\r\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

int RunOnTerminal(const char* name, const std::function<void(Console&)>& program) {
  std::unique_ptr<Terminal> terminal;
  try {
    terminal = std::make_unique<Terminal>();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name, e.what());
    return 1;
  }
  Screen screen;
  SystemClock clock;
  Console console(screen, *terminal, clock);
  int status = 0;
  try {
    program(console);
  } catch (const RunEnded&) {
    status = 0;
  } catch (const BreakPressed& end) {
    status = end.exitStatus;
  } catch (const std::exception& e) {
    terminal->restore(screen);
    std::fprintf(stderr, "%s: stopped by an error: %s\n", name, e.what());
    return 1;
  }
  terminal->restore(screen);
  return status;
}

}  // namespace holventa
