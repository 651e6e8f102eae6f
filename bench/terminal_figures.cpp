// Terminal figures of holquest: runs the built holquest and the minimal ncursesw program
// frame_reference (with its two variants: the C++ runtime loaded, and cyan on blue as an ordinary
// colour pair) in an 80x25 pseudo-terminal (the end-to-end harness, read back by libvterm) and
// reports the bytes written for the first frame, for question screens and per echoed key, the
// time from start to the first complete frame and the peak memory, next to an estimate of the
// fewest bytes that can draw the same screens. Then the key echo side by side: holquest, the
// reference, `dialog --inputbox` and `whiptail --inputbox` (where installed) and a plain pty echo
// (`cat`), each typing the same name one key at a time, each key timed from the write to the
// moment the emulated screen shows it, in rounds that take the programs in a shuffled order.
// Figures, not a test: it prints, and its exit status only says whether it could measure.
//
//   terminal_figures [--runs N] [--rounds N] [--dump] [--holquest PATH] [--reference PATH]
//                    [--compare PATH] [--callgrind NAME FILE] [--syscalls]
//                    [--startup|--typed-ahead|--start-instructions|--sessions N...
//                     [--build PATH]...]
//
// --dump prints each program's first frame as sent, escapes spelled out; --holquest and
// --reference measure other builds in place of the two first columns; --compare adds another
// holquest build to the key echo table ("compared"), measured in the same rounds. --callgrind
// measures nothing else: it runs the program of column NAME under valgrind's callgrind with the
// instrumentation switched on for the 20 echoed keys only, writes the profile to FILE (for
// callgrind_annotate) and prints the instructions per key. --startup measures only the start-up
// and the memory at the first frame, side by side with the peers and the floor (and other
// holquest builds, --build 'PATH [ARG...]', in the same rounds). --typed-ahead times a whole run whose keys
// are all typed at once (holquest and the builds given with --build); --start-instructions
// counts the instructions (callgrind) of a run from its start to its end at the first prompt.
// --syscalls measures nothing else
// either: it runs each program under strace and counts the system calls of the 20 echoed keys
// and the writes to the terminal up to the first prompt. --sessions N (given once or more) measures
// the PSS per session with N sessions at once, each at its first frame: holquest (and the builds
// given with --build), the reference, dialog, whiptail and the pty echo, in --runs rounds (3 unless
// given).
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/test_files.h"
#include "tests/e2e/interview_answers.h"
#include "tests/e2e/pty_session.h"

namespace holventa::bench {
namespace {

using e2e::CellLook;
using e2e::PtySession;

constexpr int kRows = 25;
constexpr int kCols = 80;
constexpr const char* kFirstPrompt = "Enter your complete name                 ? ";
constexpr const char* kBoxPrompt = "Enter your complete name";  // dialog's and whiptail's text
constexpr const char* kName = "ABCDEFGHIJKLMNOPQRST";  // typed at the prompt, a key at a time
constexpr int kEchoedKeys = 20;

// What the emulated terminal shows: a glyph (UTF-8) and a look per cell, and the cursor.
struct Snapshot {
  std::vector<std::string> glyph = std::vector<std::string>(kRows * kCols, " ");
  std::vector<CellLook> look = std::vector<CellLook>(kRows * kCols);
  int cursorRow = 0, cursorCol = 0;

  static int At(int r, int c) { return (r - 1) * kCols + (c - 1); }
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const PtySession& s) {
  Snapshot snap;
  for (int r = 1; r <= kRows; ++r) {
    const std::string text = s.row(r);
    int c = 0;
    for (size_t i = 0; i < text.size() && c < kCols; ++c) {
      size_t len = 1;
      while (i + len < text.size() && (static_cast<unsigned char>(text[i + len]) & 0xC0) == 0x80) {
        ++len;
      }
      snap.glyph[Snapshot::At(r, c + 1)] = text.substr(i, len);
      snap.look[Snapshot::At(r, c + 1)] = s.look(r, c + 1);
      i += len;
    }
  }
  snap.cursorRow = s.cursorRow();
  snap.cursorCol = s.cursorCol();
  return snap;
}

// --- The fewest bytes --------------------------------------------------------------------------
//
// An estimate of the fewest bytes that take an xterm-like terminal from one screen to another:
// each cell that must change is sent once as its glyph (UTF-8), the cursor is moved between the
// runs of changed cells by the cheapest of the ordinary ECMA-48 moves (CUP, CHA, VPA, CUF, CUB,
// CUD, CUU, CR, LF, BS, RI) or by sending the unchanged cells in between again, a row's blank tail
// may be erased with EL (with back-colour erase, as xterm-256color has), and the colours are set
// with one SGR whenever they change. From an unknown screen it starts with the SGR of the most
// common look and ED 2 (the clear, in that colour). Rows are written top to bottom, or with the
// row of the final cursor last when that is cheaper. Neither mode set-up (alternate screen,
// keypad) nor REP (repeat the last character) is counted: the first is not drawing, and REP
// repeats one byte, so it cannot repeat a UTF-8 glyph such as the block.

int Digits(int n) {
  int d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

size_t Param(int n) {  // "\e[" n letter, the parameter left out where it is 1
  return n == 1 ? 3 : 3 + static_cast<size_t>(Digits(n));
}

std::string ColourPart(int base, int index) {
  if (index < 0) return std::to_string(base + 9);  // the terminal's default colour
  if (index & 0x1000000) {                         // a direct colour
    return std::to_string(base + 8) + ";2;" + std::to_string(index >> 16 & 0xFF) + ";" +
           std::to_string(index >> 8 & 0xFF) + ";" + std::to_string(index & 0xFF);
  }
  if (index < 8) return std::to_string(base + index);
  if (index < 16) return std::to_string(base + 60 + index - 8);
  return std::to_string(base + 8) + ";5;" + std::to_string(index);
}

// The SGR that turns `pen` into `to`: only what differs, or a reset first where an attribute
// must go off.
size_t SgrCost(const CellLook& pen, const CellLook& to) {
  if (pen == to) return 0;
  const bool reset =
      (pen.bold && !to.bold) || (pen.blink && !to.blink) || (pen.underline && !to.underline);
  std::string p;
  auto add = [&p](const std::string& part) { p += (p.empty() ? "" : ";") + part; };
  const CellLook from = reset ? CellLook{} : pen;
  if (reset) add("0");
  if (from.fg != to.fg) add(ColourPart(30, to.fg));
  if (from.bg != to.bg) add(ColourPart(40, to.bg));
  if (to.bold && !from.bold) add("1");
  if (to.underline && !from.underline) add("4");
  if (to.blink && !from.blink) add("5");
  return 3 + p.size();  // "\e[" ... "m"
}

struct Drawing {
  Snapshot screen;
  int row = 0, col = 0;  // row 0: the cursor is not known
  bool pendingWrap = false;
  CellLook pen;  // a terminal starts with its default colours
  size_t bytes = 0;
};

// Sending the cells from..to-1 of `row` again as they are: their bytes, if they need no colour
// change; otherwise never.
size_t Rewrite(const Drawing& d, int row, int from, int to) {
  size_t n = 0;
  for (int c = from; c < to; ++c) {
    const int i = Snapshot::At(row, c);
    if (!(d.screen.look[i] == d.pen)) return SIZE_MAX;
    n += d.screen.glyph[i].size();
  }
  return n;
}

size_t Forward(const Drawing& d, int row, int from, int to) {
  if (from == to) return 0;
  return std::min(
      {Param(to - from), Rewrite(d, row, from, to), static_cast<size_t>(3 + Digits(to))});
}

size_t Horizontal(const Drawing& d, int row, int from, int to, bool pending) {
  if (from == to && !pending) return 0;
  size_t best = to == 1 ? 1 : std::min<size_t>(3 + Digits(to), 1 + Forward(d, row, 1, to));
  if (to > from && !pending) best = std::min(best, Forward(d, row, from, to));
  if (to < from) {
    best = std::min(best, Param(from - to));
    if (!pending) best = std::min(best, static_cast<size_t>(from - to));
  }
  return best;
}

size_t Cup(int r, int c) {
  if (r == 1 && c == 1) return 3;
  if (c == 1) return 3 + Digits(r);
  return 4 + Digits(r) + Digits(c);
}

size_t MoveCost(const Drawing& d, int r, int c) {
  if (d.row == 0) return Cup(r, c);
  size_t best = Cup(r, c);
  if (r == d.row) return std::min(best, Horizontal(d, r, d.col, c, d.pendingWrap));
  size_t vertical;
  if (r > d.row) {
    const int n = r - d.row;
    vertical = std::min({static_cast<size_t>(n), Param(n), static_cast<size_t>(3 + Digits(r))});
  } else {
    const int n = d.row - r;
    vertical = std::min({static_cast<size_t>(2 * n), Param(n), static_cast<size_t>(3 + Digits(r))});
  }
  return std::min(best, vertical + Horizontal(d, r, d.col, c, false));
}

void MoveTo(Drawing& d, int r, int c) {
  d.bytes += MoveCost(d, r, c);
  d.row = r;
  d.col = c;
  d.pendingWrap = false;
}

void SetPen(Drawing& d, const CellLook& look) {
  d.bytes += SgrCost(d.pen, look);
  d.pen = look;
}

void WriteCell(Drawing& d, const Snapshot& target, int r, int c) {
  const bool continues = d.row == r && d.col == c && !d.pendingWrap;
  const bool wraps = d.pendingWrap && d.row == r - 1 && c == 1;
  if (!continues && !wraps) MoveTo(d, r, c);
  const int i = Snapshot::At(r, c);
  SetPen(d, target.look[i]);
  d.bytes += target.glyph[i].size();
  d.screen.glyph[i] = target.glyph[i];
  d.screen.look[i] = target.look[i];
  d.row = r;
  if (c == kCols) {
    d.col = kCols;
    d.pendingWrap = true;
  } else {
    d.col = c + 1;
    d.pendingWrap = false;
  }
}

bool Differs(const Drawing& d, const Snapshot& target, int r, int c) {
  const int i = Snapshot::At(r, c);
  return d.screen.glyph[i] != target.glyph[i] || !(d.screen.look[i] == target.look[i]);
}

// One row: its changed cells written in order, or the changed cells before the row's blank tail
// written and the tail erased with EL; whichever is cheaper.
Drawing DrawRow(const Drawing& start, const Snapshot& target, int r) {
  Drawing plain = start;
  for (int c = 1; c <= kCols; ++c) {
    if (Differs(plain, target, r, c)) WriteCell(plain, target, r, c);
  }
  const CellLook tailLook = target.look[Snapshot::At(r, kCols)];
  int tail = kCols + 1;
  while (tail > 1 && target.glyph[Snapshot::At(r, tail - 1)] == " " &&
         target.look[Snapshot::At(r, tail - 1)] == tailLook) {
    --tail;
  }
  bool tailChanges = false;
  for (int c = tail; c <= kCols; ++c) tailChanges = tailChanges || Differs(start, target, r, c);
  if (!tailChanges) return plain;
  Drawing erased = start;
  for (int c = 1; c < tail; ++c) {
    if (Differs(erased, target, r, c)) WriteCell(erased, target, r, c);
  }
  MoveTo(erased, r, tail);
  SetPen(erased, tailLook);
  erased.bytes += 3;  // "\e[K"
  for (int c = tail; c <= kCols; ++c) {
    erased.screen.glyph[Snapshot::At(r, c)] = " ";
    erased.screen.look[Snapshot::At(r, c)] = tailLook;
  }
  return erased.bytes < plain.bytes ? erased : plain;
}

size_t DrawRows(Drawing d, const Snapshot& target, const std::vector<int>& rows) {
  for (int r : rows) d = DrawRow(d, target, r);
  MoveTo(d, target.cursorRow, target.cursorCol);
  return d.bytes;
}

// From `before` (nullptr: a screen of unknown contents) to `after`.
size_t FewestBytes(const Snapshot* before, const Snapshot& after) {
  Drawing d;
  if (before == nullptr) {
    // The clear takes the most common look of the new screen.
    std::vector<std::pair<CellLook, int>> counts;
    for (const CellLook& l : after.look) {
      auto it = std::find_if(counts.begin(), counts.end(), [&](auto& p) { return p.first == l; });
      if (it == counts.end()) {
        counts.emplace_back(l, 1);
      } else {
        ++it->second;
      }
    }
    const CellLook common = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                              return a.second < b.second;
                            })->first;
    SetPen(d, common);
    d.bytes += 4;  // "\e[2J"
    for (auto& g : d.screen.glyph) g = " ";
    for (auto& l : d.screen.look) l = common;
  } else {
    d.screen = *before;
    d.row = before->cursorRow;
    d.col = before->cursorCol;
    // The pen is what a key typed at the cursor would be written in.
    d.pen = before->look[Snapshot::At(before->cursorRow, before->cursorCol)];
  }
  std::vector<int> rows;
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) {
      if (Differs(d, after, r, c)) {
        rows.push_back(r);
        break;
      }
    }
  }
  size_t best = DrawRows(d, after, rows);
  auto cursorRow = std::find(rows.begin(), rows.end(), after.cursorRow);
  if (cursorRow != rows.end()) {
    std::vector<int> last = rows;
    last.erase(last.begin() + (cursorRow - rows.begin()));
    last.push_back(after.cursorRow);
    best = std::min(best, DrawRows(d, after, last));
  }
  return best;
}

// --- Driving the programs ----------------------------------------------------------------------

std::string Escaped(const std::string& bytes) {
  std::string out;
  for (unsigned char ch : bytes) {
    if (ch == 0x1b) {
      out += "\\e";
    } else if (ch == '\r') {
      out += "\\r";
    } else if (ch == '\n') {
      out += "\\n";
    } else if (ch < 32 || ch == 127) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", ch);
      out += buf;
    } else {
      out.push_back(static_cast<char>(ch));
    }
  }
  return out;
}

// A command given as one string: its words, split at blanks.
std::vector<std::string> Words(const std::string& command) {
  std::vector<std::string> words;
  for (size_t at = 0; at < command.size();) {
    const size_t end = std::min(command.find(' ', at), command.size());
    if (end > at) words.push_back(command.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

// `command`: the binary, then its arguments.
PtySession Start(const std::vector<std::string>& command, const std::string& dir) {
  return PtySession(command[0], dir, e2e::Launch{{command.begin() + 1, command.end()}, {}});
}

[[noreturn]] void Fail(const std::string& what, const PtySession& s) {
  throw std::runtime_error(what + "; the screen shows:\n" + s.screenText());
}

void WaitForScreen(PtySession& s, const char* text, int quietMs = 300) {
  if (!s.waitFor(text)) Fail(std::string("no \"") + text + "\"", s);
  s.drainUntilQuiet(quietMs);
}

// A program measured here: how to start it, what it shows when it waits for the name, and what
// ends it from there.
struct Program {
  const char* name;
  std::vector<std::string> command;  // empty: not installed
  const char* prompt;                // nullptr: nothing to wait for (the pty echo)
  std::string end;
  bool frameTwin = false;  // draws holquest's first frame: compared with it cell for cell
  bool echoPeer = false;   // a column of the key echo table
  bool installed() const { return !command.empty(); }
};

struct ScreenChange {
  const char* name;
  size_t bytes = 0;
  size_t fewest = 0;
};

struct Walk {
  size_t firstFrameBytes = 0;
  size_t firstFrameSetUp = 0;  // bytes before the screen is first cleared
  size_t firstFrameFewest = 0;
  std::string firstFrameOutput;
  Snapshot firstFrame;
  double bytesPerKey = 0;
  size_t firstKeyFewest = 0;
  std::vector<ScreenChange> screens;
};

// Types key `i` of the name at the prompt whose first key goes to `row`, `col`, and waits until the
// screen shows it with the cursor after it.
void TypeKey(PtySession& s, int row, int col, int i) {
  const std::string key(1, kName[i]);
  s.type(key);
  const bool echoed = s.waitUntil([&] {
    return s.cursorCol() == col + 1 + i && s.cursorRow() == row && s.glyph(row, col + i) == key;
  });
  if (!echoed) Fail("no echo of " + key, s);
}

// Types `line` and ENTER, then waits for `next` and for the program to fall quiet.
ScreenChange Answer(PtySession& s, const char* name, const std::string& line, const char* next) {
  ScreenChange change{name};
  s.type(line);
  if (!line.empty() && !s.waitFor(line)) Fail("no echo of \"" + line + "\"", s);
  s.drainUntilQuiet(100);
  const Snapshot before = Take(s);
  const size_t start = s.bytesRead();
  s.type("\r");
  WaitForScreen(s, next);
  change.bytes = s.bytesRead() - start;
  change.fewest = FewestBytes(&before, Take(s));
  return change;
}

Walk Measure(const Program& p, const std::string& dir, bool questions) {
  Walk w;
  PtySession s = Start(p.command, dir);
  WaitForScreen(s, p.prompt);
  w.firstFrameBytes = s.bytesRead();
  w.firstFrameOutput = s.output();
  const size_t clear = w.firstFrameOutput.find("\x1b[2J");
  w.firstFrameSetUp = clear == std::string::npos ? 0 : clear;
  w.firstFrame = Take(s);
  w.firstFrameFewest = FewestBytes(nullptr, w.firstFrame);

  const int row = s.cursorRow(), col = s.cursorCol();
  const size_t start = s.bytesRead();
  for (int i = 0; i < kEchoedKeys; ++i) {
    const Snapshot before = Take(s);
    TypeKey(s, row, col, i);
    if (i == 0) w.firstKeyFewest = FewestBytes(&before, Take(s));
  }
  s.drainUntilQuiet(100);
  w.bytesPerKey = static_cast<double>(s.bytesRead() - start) / kEchoedKeys;

  if (questions) {
    w.screens.push_back(Answer(s, "the next question (ENTER after the name)", "",
                               "Enter your street name and address number? "));
    Answer(s, "", "12 MAIN STREET", "Enter the name of your city");
    w.screens.push_back(Answer(s, "a new window: the data-file name and the state question",
                               "MONTREAL", "Enter your state (or province)"));
    Answer(s, "", "QUEBEC", "Enter your ZIP code");
    w.screens.push_back(
        Answer(s, "a new window: the country menu", "H3C 3J7", "AnOther country   (O)"));
    s.type("\x03");
  } else {
    s.type(p.end);
  }
  if (s.waitForExit() < 0) Fail(std::string(p.name) + " did not end", s);
  return w;
}

// The program's high-water mark of resident memory (KiB), read before it ends.
long VmHwmKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

long OwnKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  }
  return -1;
}

struct StartRun {
  double ms = 0;
  long maxRssKb = 0;
  long hwmKb = 0;
  double cpuMs = 0;
  long rssKb = 0;  // resident, proportional and unique set size at the first frame (smaps_rollup)
  long pssKb = 0;
  long ussKb = 0;
};

// A field of /proc/PID/smaps_rollup ("Rss:", "Pss:"), KiB; -1 where the kernel does not tell.
long RollupKb(pid_t pid, const char* field) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  while (std::getline(rollup, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  }
  return -1;
}

// The pages only the process maps (its unique set size), KiB.
long UssKb(pid_t pid) {
  return RollupKb(pid, "Private_Clean:") + RollupKb(pid, "Private_Dirty:");
}

// From fork to the moment the emulated screen equals `frame`, cursor included; then the end keys.
StartRun TimeStart(const Program& p, const std::string& dir, const Snapshot& frame) {
  StartRun run;
  const auto t0 = std::chrono::steady_clock::now();
  PtySession s = Start(p.command, dir);
  // The cursor reaches its place last; only then is the whole screen worth comparing.
  const bool complete = s.waitUntil([&] {
    return s.cursorRow() == frame.cursorRow && s.cursorCol() == frame.cursorCol && Take(s) == frame;
  });
  if (!complete) Fail("the first frame never completed", s);
  run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  run.hwmKb = VmHwmKb(s.pid());
  run.rssKb = RollupKb(s.pid(), "Rss:");
  run.pssKb = RollupKb(s.pid(), "Pss:");
  run.ussKb = UssKb(s.pid());
  s.type(p.end);
  if (s.waitForExit() < 0) Fail(std::string(p.name) + " did not end", s);
  run.maxRssKb = s.peakMemoryKb();
  run.cpuMs = s.cpuTimeMs();
  return run;
}

// The key echo of one round: the program started and waiting for the name, the name typed one
// key at a time, each key timed from its write to the moment the screen shows it with the cursor
// after it. Between keys the program is left to fall quiet (5 ms without output), so each key
// finds it waiting, as a typist's keys do.
struct EchoRound {
  std::vector<double> ms;
  size_t bytes = 0;
  double runUs = -1;  // the time the program ran (user and kernel) for the keys, -1: not known
};

// The time the process has run so far, in nanoseconds, as the scheduler counts it; -1 where the
// kernel does not tell.
long long RunTimeNs(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = -1;
  stat >> ns;
  return stat ? ns : -1;
}

EchoRound TimeEcho(const Program& p, const std::string& dir) {
  EchoRound round;
  PtySession s = Start(p.command, dir);
  if (p.prompt != nullptr) {
    WaitForScreen(s, p.prompt, 100);
  } else {
    s.drainUntilQuiet(100);
  }
  const int row = s.cursorRow(), col = s.cursorCol();
  const size_t start = s.bytesRead();
  const long long ran = RunTimeNs(s.pid());
  for (int i = 0; i < kEchoedKeys; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    TypeKey(s, row, col, i);
    round.ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    s.drainUntilQuiet(5);
  }
  round.bytes = s.bytesRead() - start;
  const long long ranNow = RunTimeNs(s.pid());
  if (ran >= 0 && ranNow >= ran) round.runUs = static_cast<double>(ranNow - ran) / 1e3;
  s.type(p.end);
  if (s.waitForExit() < 0) Fail(std::string(p.name) + " did not end", s);
  return round;
}

template <typename T, typename F>
auto MedianOf(const std::vector<T>& runs, F field) {
  std::vector<decltype(field(runs[0]))> v;
  for (const T& r : runs) v.push_back(field(r));
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::vector<std::string> DifferentRows(const Snapshot& a, const Snapshot& b) {
  std::vector<std::string> rows;
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) {
      const int i = Snapshot::At(r, c);
      if (a.glyph[i] != b.glyph[i] || !(a.look[i] == b.look[i])) {
        rows.push_back(std::to_string(r));
        break;
      }
    }
  }
  if (a.cursorRow != b.cursorRow || a.cursorCol != b.cursorCol) rows.push_back("cursor");
  return rows;
}

// What was measured of one program.
struct Figures {
  Walk walk;
  std::vector<StartRun> runs;
  std::vector<double> echoMs;     // every key of every round
  std::vector<double> echoRunUs;  // the run time per key of each round
  size_t echoBytes = 0;
  bool started() const { return !runs.empty(); }
  double ms() const {
    return MedianOf(runs, [](const StartRun& r) { return r.ms; });
  }
  double fastestMs() const {
    double best = runs[0].ms;
    for (const StartRun& r : runs) best = std::min(best, r.ms);
    return best;
  }
  double cpuMs() const {
    return MedianOf(runs, [](const StartRun& r) { return r.cpuMs; });
  }
  long maxRssKb() const {
    return MedianOf(runs, [](const StartRun& r) { return r.maxRssKb; });
  }
  long hwmKb() const {
    return MedianOf(runs, [](const StartRun& r) { return r.hwmKb; });
  }
  double echoAt(double fraction) const {
    std::vector<double> v = echoMs;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(fraction * static_cast<double>(v.size() - 1) + 0.5)];
  }
  double echoMean() const {
    double sum = 0;
    for (double x : echoMs) sum += x;
    return sum / static_cast<double>(echoMs.size());
  }
};

const char* Verdict(bool met) {
  return met ? "met" : "MISSED";
}

void Row(const char* what, const std::vector<std::string>& cells) {
  std::printf("%-50s", what);
  for (const std::string& c : cells) std::printf(" %10s", c.c_str());
  std::printf("\n");
}

std::string Fixed(double x, int decimals = 2) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
  return buf;
}

int Run(int runs, int rounds, bool dump, const std::vector<Program>& programs) {
  const TempFolder folder;
  const std::string dir = folder.path.string();

  std::vector<Figures> figures(programs.size());
  for (size_t p = 0; p < programs.size(); ++p) {
    if (programs[p].installed() && programs[p].prompt != nullptr) {
      figures[p].walk = Measure(programs[p], dir, p == 0);
    }
  }
  auto timed = [&](size_t p) { return programs[p].installed() && programs[p].prompt != nullptr; };
  for (size_t p = 0; p < programs.size(); ++p) {
    if (timed(p)) TimeStart(programs[p], dir, figures[p].walk.firstFrame);  // warm the caches
  }
  const long ownRss = OwnKb("VmRSS:"), ownAnon = OwnKb("RssAnon:");
  for (int i = 0; i < runs; ++i) {
    for (size_t p = 0; p < programs.size(); ++p) {
      if (timed(p))
        figures[p].runs.push_back(TimeStart(programs[p], dir, figures[p].walk.firstFrame));
    }
  }
  // The key echo: every round takes the programs in a new order, so that a slow spell of the
  // machine falls on all of them alike.
  std::vector<size_t> peers;
  for (size_t p = 0; p < programs.size(); ++p) {
    if (programs[p].echoPeer && programs[p].installed()) peers.push_back(p);
  }
  std::mt19937 shuffle(16);
  for (int round = 0; round < rounds; ++round) {
    std::shuffle(peers.begin(), peers.end(), shuffle);
    for (size_t p : peers) {
      const EchoRound r = TimeEcho(programs[p], dir);
      figures[p].echoMs.insert(figures[p].echoMs.end(), r.ms.begin(), r.ms.end());
      figures[p].echoBytes += r.bytes;
      if (r.runUs >= 0) figures[p].echoRunUs.push_back(r.runUs / kEchoedKeys);
    }
  }

  const Figures& quest = figures[0];
  const Walk& w = quest.walk;
  std::vector<size_t> twins;
  for (size_t p = 0; p < programs.size(); ++p) {
    if (p == 0 || programs[p].frameTwin) twins.push_back(p);
  }

  std::printf("HOLVENTA terminal figures: 80x25 pseudo-terminal, TERM=xterm-256color, C.UTF-8\n");
  for (const Program& p : programs) {
    std::string command;
    for (const std::string& arg : p.command) command += (command.empty() ? "" : " ") + arg;
    std::printf("%-22s %s\n", p.name, p.installed() ? command.c_str() : "(not installed)");
  }
  std::printf("\n");
  auto each = [&](const std::vector<size_t>& which, auto value) {
    std::vector<std::string> cells;
    for (size_t p : which) cells.push_back(value(programs[p], figures[p]));
    return cells;
  };
  auto with = [](std::vector<std::string> cells, const std::string& last) {
    cells.push_back(last);
    return cells;
  };
  Row("", with(each(twins, [](const Program& p, const Figures&) { return std::string(p.name); }),
               "fewest"));
  Row("first frame, bytes (up to the first prompt)",
      with(each(twins, [](const Program&,
                          const Figures& f) { return std::to_string(f.walk.firstFrameBytes); }),
           std::to_string(w.firstFrameFewest)));
  Row("  of which set-up before the screen is cleared",
      with(each(twins, [](const Program&,
                          const Figures& f) { return std::to_string(f.walk.firstFrameSetUp); }),
           "-"));
  Row("per echoed key, bytes (20 keys, one at a time)",
      with(each(twins, [](const Program&, const Figures& f) { return Fixed(f.walk.bytesPerKey); }),
           std::to_string(w.firstKeyFewest)));
  std::vector<std::string> none(twins.size() - 1, "-");
  for (const ScreenChange& sc : w.screens) {
    std::vector<std::string> cells{std::to_string(sc.bytes)};
    cells.insert(cells.end(), none.begin(), none.end());
    cells.push_back(std::to_string(sc.fewest));
    std::printf("question screen: %s\n", sc.name);
    Row("  bytes", cells);
  }
  const std::string runsText = std::to_string(runs) + " runs";
  Row(("start to first complete frame, ms (median, " + runsText + ")").c_str(),
      with(each(twins, [](const Program&, const Figures& f) { return Fixed(f.ms()); }), "-"));
  Row("  fastest run, ms",
      with(each(twins, [](const Program&, const Figures& f) { return Fixed(f.fastestMs()); }),
           "-"));
  Row("  processor time of a run, ms (median)",
      with(each(twins, [](const Program&, const Figures& f) { return Fixed(f.cpuMs()); }), "-"));
  Row("peak memory, KiB (ru_maxrss, median)",
      with(each(twins,
                [](const Program&, const Figures& f) { return std::to_string(f.maxRssKb()); }),
           "-"));
  Row("  VmHWM at the first prompt, KiB (median)",
      with(each(twins, [](const Program&, const Figures& f) { return std::to_string(f.hwmKb()); }),
           "-"));
  std::printf(
      "\n(a run: start, first frame, end; this tool has %ld KiB resident, %ld KiB of it\n"
      "anonymous, when it forks: a forked child counts those until it runs the program)\n",
      ownRss, ownAnon);
  for (size_t p : twins) {
    if (p == 0) continue;
    const std::vector<std::string> differ = DifferentRows(w.firstFrame, figures[p].walk.firstFrame);
    std::string rows;
    for (const std::string& r : differ) rows += " " + r;
    std::printf("first frame of %s the same as holquest's: %s\n", programs[p].name,
                differ.empty() ? "yes" : ("no, rows" + rows).c_str());
  }

  // The side-by-side table.
  std::vector<size_t> echo;
  for (size_t p = 0; p < programs.size(); ++p) {
    if (programs[p].echoPeer) echo.push_back(p);
  }
  auto named = [&](const char* name) -> const Figures* {
    for (size_t p = 0; p < programs.size(); ++p) {
      if (std::strcmp(programs[p].name, name) == 0 && programs[p].installed()) return &figures[p];
    }
    return nullptr;
  };
  const Figures* dialog = named("dialog");
  const Figures* whiptail = named("whiptail");
  double faster = 0;
  for (const Figures* f : {dialog, whiptail}) {
    if (f != nullptr && (faster == 0 || f->echoAt(0.5) < faster)) faster = f->echoAt(0.5);
  }
  std::printf(
      "\nkey echo, side by side (%d rounds, the programs in a shuffled order in each; %d\n"
      "keys a round, each from its write to the moment the screen shows it)\n\n",
      rounds, kEchoedKeys);
  Row("", each(echo, [](const Program& p, const Figures&) { return std::string(p.name); }));
  auto echoed = [&](auto value) {
    return each(echo, [&](const Program& p, const Figures& f) {
      return p.installed() && !f.echoMs.empty() ? value(p, f) : std::string("-");
    });
  };
  auto started = [&](auto value) {
    return each(echo, [&](const Program& p, const Figures& f) {
      return p.installed() && f.started() ? value(f) : std::string("-");
    });
  };
  Row("key echo, ms (median)",
      echoed([](const Program&, const Figures& f) { return Fixed(f.echoAt(0.5), 3); }));
  Row("  mean, ms",
      echoed([](const Program&, const Figures& f) { return Fixed(f.echoMean(), 3); }));
  Row("  90th percentile, ms",
      echoed([](const Program&, const Figures& f) { return Fixed(f.echoAt(0.9), 3); }));
  Row("  against the faster of dialog and whiptail", echoed([&](const Program&, const Figures& f) {
        return faster > 0 ? Fixed(f.echoAt(0.5) / faster) + "x" : std::string("-");
      }));
  Row("  run time per key, us (median of the rounds)", echoed([](const Program&, const Figures& f) {
        if (f.echoRunUs.empty()) return std::string("-");
        return Fixed(MedianOf(f.echoRunUs, [](double x) { return x; }), 1);
      }));
  Row("bytes per echoed key", echoed([](const Program&, const Figures& f) {
        return Fixed(static_cast<double>(f.echoBytes) / static_cast<double>(f.echoMs.size()));
      }));
  Row("first frame, bytes",
      started([](const Figures& f) { return std::to_string(f.walk.firstFrameBytes); }));
  Row("start to first complete frame, ms (median)",
      started([](const Figures& f) { return Fixed(f.ms()); }));
  Row("  against dialog's", started([&](const Figures& f) {
        return dialog != nullptr ? Fixed(f.ms() / dialog->ms()) + "x" : std::string("-");
      }));

  const Figures& ref = figures[1];  // the reference: "compared" goes after the frame's twins
  const double ratio =
      static_cast<double>(w.firstFrameBytes) / static_cast<double>(w.firstFrameFewest);
  std::printf("\ntargets\n");
  std::printf("  first frame within 1.2x of the fewest bytes: %.3fx  %s\n", ratio,
              Verdict(ratio <= 1.2));
  std::printf("  at most 2 bytes per echoed key: %.2f  %s\n", w.bytesPerKey,
              Verdict(w.bytesPerKey <= 2.0));
  std::printf("  start-up no slower than %s: %.2f ms vs %.2f ms  %s\n", programs[1].name,
              quest.ms(), ref.ms(), Verdict(quest.ms() <= ref.ms()));
  std::printf("  peak memory no larger than %s: %ld KiB vs %ld KiB  %s\n", programs[1].name,
              quest.maxRssKb(), ref.maxRssKb(), Verdict(quest.maxRssKb() <= ref.maxRssKb()));
  if (faster > 0) {
    const double echoRatio = quest.echoAt(0.5) / faster;
    std::printf("  key echo at most 0.9x the faster of dialog and whiptail: %.2fx  %s\n", echoRatio,
                Verdict(echoRatio <= 0.9));
  } else {
    std::printf(
        "  key echo against dialog and whiptail: neither is installed "
        "(apt-get install dialog whiptail)\n");
  }

  if (dump) {
    for (size_t p = 0; p < programs.size(); ++p) {
      if (!timed(p)) continue;
      std::printf("\nfirst frame of %s:\n%s\n", programs[p].name,
                  Escaped(figures[p].walk.firstFrameOutput).c_str());
    }
  }
  return 0;
}

// Start-up and memory side by side: each program's first frame (cell for cell and the cursor,
// as it draws it alone) timed from the fork, and its resident and proportional set size read at
// that moment, in `runs` rounds that take the programs in a shuffled order. The floor's `cat`
// draws nothing: its memory is read once it waits for input.
int Startup(int runs, const std::vector<Program>& programs) {
  const TempFolder folder;
  const std::string dir = folder.path.string();
  std::vector<size_t> measured;
  std::vector<Snapshot> frames(programs.size());
  for (size_t p = 0; p < programs.size(); ++p) {
    if (!programs[p].installed()) continue;
    measured.push_back(p);
    if (programs[p].prompt == nullptr) continue;
    PtySession s = Start(programs[p].command, dir);
    WaitForScreen(s, programs[p].prompt);
    frames[p] = Take(s);
    s.type(programs[p].end);
    s.waitForExit();
  }
  auto once = [&](size_t p) {
    const Program& program = programs[p];
    if (program.prompt != nullptr) return TimeStart(program, dir, frames[p]);
    StartRun run;
    PtySession s = Start(program.command, dir);
    s.drainUntilQuiet(50);
    run.rssKb = RollupKb(s.pid(), "Rss:");
    run.pssKb = RollupKb(s.pid(), "Pss:");
    run.ussKb = UssKb(s.pid());
    s.type(program.end);
    s.waitForExit();
    return run;
  };
  for (size_t p : measured) once(p);  // warm the caches
  std::vector<std::vector<StartRun>> runsOf(programs.size());
  std::mt19937 shuffle(27);
  for (int i = 0; i < runs; ++i) {
    std::vector<size_t> order = measured;
    std::shuffle(order.begin(), order.end(), shuffle);
    for (size_t p : order) runsOf[p].push_back(once(p));
  }
  auto median = [&](size_t p, auto field) { return MedianOf(runsOf[p], field); };
  auto ms = [](const StartRun& r) { return r.ms; };
  auto rss = [](const StartRun& r) { return r.rssKb; };
  auto pss = [](const StartRun& r) { return r.pssKb; };
  auto uss = [](const StartRun& r) { return r.ussKb; };
  // The peers: the faster one's time, the smaller one's memory.
  double peerMs = 0;
  long peerRss = 0, peerPss = 0, peerUss = 0;
  for (size_t p : measured) {
    const std::string name = programs[p].name;
    if (name != "dialog" && name != "whiptail") continue;
    const double t = median(p, ms);
    const long r = median(p, rss), q = median(p, pss), u = median(p, uss);
    peerMs = peerMs == 0 ? t : std::min(peerMs, t);
    peerRss = peerRss == 0 ? r : std::min(peerRss, r);
    peerPss = peerPss == 0 ? q : std::min(peerPss, q);
    peerUss = peerUss == 0 ? u : std::min(peerUss, u);
  }
  // PSS divides what the process shares by how many map it at that moment (other sessions'
  // programs, the machine's other work): its range over the rounds goes with it.
  auto spread = [&](size_t p) {
    long least = 0, most = 0;
    for (const StartRun& r : runsOf[p]) {
      least = least == 0 ? r.pssKb : std::min(least, r.pssKb);
      most = std::max(most, r.pssKb);
    }
    return std::to_string(median(p, pss)) + " (" + std::to_string(least) + "-" +
           std::to_string(most) + ")";
  };
  auto ratio = [](double a, double b) { return b > 0 ? Fixed(a / b) + "x" : std::string("-"); };
  std::printf("Start-up and memory at the first frame, median of %d rounds (shuffled)\n\n", runs);
  std::printf("| | first frame, ms | against the faster peer | RSS, KiB | USS, KiB | PSS, KiB "
              "(range) | RSS against the smaller peer | USS against the smaller peer | PSS "
              "against the smaller peer |\n"
              "|---|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (size_t p : measured) {
    const bool framed = programs[p].prompt != nullptr;
    const double t = framed ? median(p, ms) : 0;
    const long r = median(p, rss), q = median(p, pss), u = median(p, uss);
    std::printf("| %s | %s | %s | %ld | %ld | %s | %s | %s | %s |\n", programs[p].name,
                framed ? Fixed(t).c_str() : "-", framed ? ratio(t, peerMs).c_str() : "-", r, u,
                spread(p).c_str(),
                ratio(static_cast<double>(r), static_cast<double>(peerRss)).c_str(),
                ratio(static_cast<double>(u), static_cast<double>(peerUss)).c_str(),
                ratio(static_cast<double>(q), static_cast<double>(peerPss)).c_str());
  }
  return 0;
}

// The machine's limits on sessions at once: the pseudo-terminals this devpts instance may still
// open (a mount other than the initial one gets kernel.pty.max less kernel.pty.reserve) and the
// descriptors this process may hold (its soft limit raised to the hard one), each against what
// `count` sessions need: one terminal each, and one descriptor each for its master side.
long ReadNumber(const char* path) {
  std::ifstream in(path);
  long value = -1;
  in >> value;
  return in ? value : -1;
}

bool SessionsFit(size_t count) {
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  if (files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  const long ptyMax = ReadNumber("/proc/sys/kernel/pty/max");
  const long ptyReserve = ReadNumber("/proc/sys/kernel/pty/reserve");
  std::printf("limits: kernel.pty.max %ld (%ld of them reserved for the initial devpts instance),"
              " open files %llu (hard %llu); %zu sessions need %zu terminals and %zu descriptors\n",
              ptyMax, ptyReserve, static_cast<unsigned long long>(files.rlim_cur),
              static_cast<unsigned long long>(files.rlim_max), count, count, count + 16);
  const bool ptys = ptyMax < 0 || static_cast<long>(count) <= ptyMax - std::max(0L, ptyReserve);
  const bool fds = files.rlim_cur == RLIM_INFINITY || count + 16 <= files.rlim_cur;
  if (!ptys || !fds) {
    std::fprintf(stderr, "terminal_figures: the machine's limits do not allow %zu sessions%s%s\n",
                 count, ptys ? "" : " (pseudo-terminals: sysctl kernel.pty.max)",
                 fds ? "" : " (open files: ulimit -n)");
  }
  return ptys && fds;
}

// PSS per session with many at once: for each count, each program started that many times, each
// in a pseudo-terminal of its own and each left at its first frame (the prompt on the screen, then
// quiet) before the next starts; then the proportional set sizes of all of them (smaps_rollup)
// summed and divided by the count, and all of them ended. What the sessions share (the programs'
// code and read-only data, the libraries) is divided among them, so with many the figure comes down
// to what each holds of its own. The programs come in a shuffled order, round after round.
int Sessions(const std::vector<size_t>& counts, int rounds, const std::vector<Program>& programs) {
  const TempFolder folder;
  const std::string dir = folder.path.string();
  if (!SessionsFit(*std::max_element(counts.begin(), counts.end()))) return 1;
  std::vector<size_t> measured;
  for (size_t p = 0; p < programs.size(); ++p) {
    if (programs[p].installed()) measured.push_back(p);
  }
  // pss[c][p]: PSS per session of program p at counts[c], one figure a round.
  std::vector<std::vector<std::vector<double>>> pss(
      counts.size(), std::vector<std::vector<double>>(programs.size()));
  std::mt19937 shuffle(27);
  for (int round = 0; round < rounds; ++round) {
    for (size_t c = 0; c < counts.size(); ++c) {
      std::vector<size_t> order = measured;
      std::shuffle(order.begin(), order.end(), shuffle);
      for (size_t p : order) {
        const Program& program = programs[p];
        std::vector<std::unique_ptr<PtySession>> sessions;
        sessions.reserve(counts[c]);
        for (size_t i = 0; i < counts[c]; ++i) {
          sessions.push_back(std::make_unique<PtySession>(
              program.command[0], dir,
              e2e::Launch{{program.command.begin() + 1, program.command.end()}, {}}));
          PtySession& s = *sessions.back();
          if (program.prompt != nullptr && !s.waitFor(program.prompt)) {
            Fail(std::string(program.name) + ": no first frame in session " + std::to_string(i + 1), s);
          }
          s.drainUntilQuiet(10);
        }
        long sum = 0;
        for (const auto& s : sessions) {
          s->drainUntilQuiet(1);
          const long kb = RollupKb(s->pid(), "Pss:");
          if (kb < 0) Fail(std::string(program.name) + " has no smaps_rollup", *s);
          sum += kb;
        }
        pss[c][p].push_back(static_cast<double>(sum) / static_cast<double>(counts[c]));
      }  // the sessions end here (SIGKILL), their state folders removed
    }
  }
  std::printf("\nPSS per session, KiB, N sessions at once at their first frame, median of %d"
              " rounds (shuffled)\n\n|",
              rounds);
  for (size_t n : counts) std::printf(" | at %zu | against dialog", n);
  std::printf(" |\n|---");
  for (size_t c = 0; c < counts.size(); ++c) std::printf("|---:|---:");
  std::printf("|\n");
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  const auto dialog = std::find_if(measured.begin(), measured.end(), [&](size_t p) {
    return std::strcmp(programs[p].name, "dialog") == 0;
  });
  for (size_t p : measured) {
    std::printf("| %s", programs[p].name);
    for (size_t c = 0; c < counts.size(); ++c) {
      const double q = median(pss[c][p]);
      const double d = dialog != measured.end() ? median(pss[c][*dialog]) : 0;
      std::printf(" | %.0f | %s", q, d > 0 ? (Fixed(q / d) + "x").c_str() : "-");
    }
    std::printf(" |\n");
  }
  return 0;
}

// A whole run typed ahead: every answer of the interview and the order path (the scripted whole
// run's, a corrected address, the label printed) written to the terminal at once, timed from the
// fork to the program's end (exit status 0), in `runs` rounds that take the builds in a shuffled
// order. Drive A: is the folder A of the run's own folder, the printer its PRINTER.TXT.
int TypedAhead(int runs, const std::vector<std::string>& builds) {
  const std::string keys = e2e::AllAnswers() + "\r" + "\r\rY\rJANE DOE\r1 RUE X\rQUEBEC\rQC\rG1A 0A1\rN\rY\r\r" +
                           "\r\r\r\r\r";
  std::vector<std::vector<double>> ms(builds.size());
  std::mt19937 shuffle(27);
  std::vector<size_t> order(builds.size());
  for (size_t b = 0; b < builds.size(); ++b) order[b] = b;
  for (int i = 0; i <= runs; ++i) {  // the first round warms the caches
    std::shuffle(order.begin(), order.end(), shuffle);
    for (size_t b : order) {
      const TempFolder folder;
      std::filesystem::create_directory(folder.path / "A");
      const auto t0 = std::chrono::steady_clock::now();
      PtySession s = Start(Words(builds[b]), folder.path.string());
      s.type(keys);
      const int status = s.waitForExit(30000);
      const double took =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      if (status != 0) Fail(builds[b] + " ended with " + std::to_string(status), s);
      if (i > 0) ms[b].push_back(took);
    }
  }
  std::printf("A whole run typed ahead, from the fork to the end, median of %d rounds\n\n", runs);
  std::printf("| build | ms (median) | fastest | slowest | against the first |\n"
              "|---|---:|---:|---:|---:|\n");
  double first = 0;
  for (size_t b = 0; b < builds.size(); ++b) {
    std::sort(ms[b].begin(), ms[b].end());
    const double median = ms[b][ms[b].size() / 2];
    if (b == 0) first = median;
    std::printf("| %s | %s | %s | %s | %sx |\n", builds[b].c_str(), Fixed(median).c_str(),
                Fixed(ms[b].front()).c_str(), Fixed(ms[b].back()).c_str(),
                Fixed(median / first).c_str());
  }
  return 0;
}

std::string OnPath(const char* name);

// The instructions the program runs for each echoed key, counted by callgrind over the 20 keys
// only (from the first prompt, quiet, to the last echo).
int Profile(const Program& p, const std::string& file) {
  const std::string valgrind = OnPath("valgrind"), control = OnPath("callgrind_control");
  if (valgrind.empty() || control.empty()) {
    throw std::runtime_error("valgrind is not installed (apt-get install valgrind)");
  }
  const TempFolder folder;
  const std::string dir = folder.path.string();
  std::vector<std::string> command = {valgrind, "--tool=callgrind", "--instr-atstart=no",
                                      "--callgrind-out-file=" + file};
  command.insert(command.end(), p.command.begin(), p.command.end());
  PtySession s = Start(command, dir);
  if (!s.waitFor(p.prompt, 60000)) Fail(std::string("no \"") + p.prompt + "\"", s);
  s.drainUntilQuiet(1000, 60000);
  const std::string instrument = control + " -i %s " + std::to_string(s.pid()) + " >/dev/null 2>&1";
  auto switchTo = [&](const char* state) {
    char buf[512];
    std::snprintf(buf, sizeof buf, instrument.c_str(), state);
    if (std::system(buf) != 0) throw std::runtime_error("callgrind_control failed");
  };
  const int row = s.cursorRow(), col = s.cursorCol();
  switchTo("on");
  for (int i = 0; i < kEchoedKeys; ++i) {
    TypeKey(s, row, col, i);
    s.drainUntilQuiet(20);
  }
  switchTo("off");
  s.type(p.end);
  if (s.waitForExit(60000) < 0) Fail(std::string(p.name) + " did not end", s);
  std::ifstream profile(file);
  std::string line;
  long long total = -1;
  while (std::getline(profile, line)) {
    if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0) {
      total = std::atoll(line.c_str() + line.find(':') + 1);
    }
  }
  if (total < 0) throw std::runtime_error("no totals in " + file);
  std::printf("%s: %lld instructions per echoed key (callgrind, %d keys); profile in %s\n", p.name,
              total / kEchoedKeys, kEchoedKeys, file.c_str());
  return 0;
}

// The system calls of a program's 20 echoed keys, and its writes to the terminal (strace's -y
// names the file of each descriptor) until it waits at its first prompt, counted by strace.
void CountCalls(const Program& p, const std::string& strace) {
  const TempFolder folder;
  const std::string dir = folder.path.string(), log = dir + "/strace.log";
  std::vector<std::string> command = {strace, "-f", "-y", "-qq", "-o", log};
  command.insert(command.end(), p.command.begin(), p.command.end());
  PtySession s = Start(command, dir);
  if (!s.waitFor(p.prompt, 60000)) Fail(std::string("no \"") + p.prompt + "\"", s);
  s.drainUntilQuiet(500, 60000);
  auto lines = [&log] {
    std::vector<std::string> out;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  };
  const std::vector<std::string> before = lines();
  size_t frameWrites = 0;
  for (const std::string& l : before) {
    frameWrites += l.find(" write(1</dev/pts/") != std::string::npos;
  }
  const int row = s.cursorRow(), col = s.cursorCol();
  for (int i = 0; i < kEchoedKeys; ++i) {
    TypeKey(s, row, col, i);
    s.drainUntilQuiet(20);
  }
  const std::vector<std::string> after = lines();
  std::vector<std::string> calls;
  for (size_t i = before.size(); i < after.size(); ++i) {
    const std::string& l = after[i];
    const size_t blank = l.find(' ');  // after the process id
    const size_t start = blank == std::string::npos ? blank : l.find_first_not_of(' ', blank);
    if (start == std::string::npos) continue;
    const size_t name = start - 1;
    const size_t open = l.find('(', name);
    if (open == std::string::npos || l[name + 1] == '-' ||
        l[name + 1] == '+' || l.find("<unfinished") != std::string::npos) {
      continue;
    }
    std::string call = l.substr(name + 1, open - name - 1);
    if (call.rfind("<...", 0) == 0) call = call.substr(5, call.find(' ', 5) - 5);
    calls.push_back(call);
  }
  // One key's share in order, from the second key's (the first may hold the prompt's own).
  const size_t each = calls.size() / kEchoedKeys;
  std::string oneKey;
  for (size_t i = each; i < 2 * each && i < calls.size(); ++i) {
    oneKey += (oneKey.empty() ? "" : ", ") + calls[i];
  }
  std::printf("| %s | %.2f | %s | %zu |\n", p.name,
              static_cast<double>(calls.size()) / kEchoedKeys, oneKey.c_str(), frameWrites);
  s.type(p.end);
  s.waitForExit(60000);
}

int CountCalls(const std::vector<Program>& programs) {
  const std::string strace = OnPath("strace");
  if (strace.empty()) throw std::runtime_error("strace is not installed (apt-get install strace)");
  std::printf("| program | system calls per echoed key | one key's calls | writes to the"
              " terminal for the first frame |\n|---|---:|---|---:|\n");
  for (const Program& p : programs) {
    if (p.installed() && p.prompt != nullptr) CountCalls(p, strace);
  }
  return 0;
}

// The instructions of a whole short run, counted by callgrind from the program's first
// instruction (the dynamic loader's) to its end: started, its first frame drawn, ended by its
// end keys at the first prompt. Repeats from run to run, unlike the times.
int CountStartInstructions(const std::vector<std::string>& commands) {
  const std::string valgrind = OnPath("valgrind");
  if (valgrind.empty()) throw std::runtime_error("valgrind is not installed (apt-get install valgrind)");
  std::printf("| program | instructions, start to end at the first prompt | against the first |\n"
              "|---|---:|---:|\n");
  long long first = 0;
  for (const std::string& command : commands) {
    const TempFolder folder;
    const std::string dir = folder.path.string(), file = dir + "/start.cg";
    std::vector<std::string> run = {valgrind, "--tool=callgrind", "--callgrind-out-file=" + file};
    for (const std::string& word : Words(command)) run.push_back(word);
    PtySession s = Start(run, dir);
    if (!s.waitFor(kFirstPrompt, 60000)) Fail(std::string("no \"") + kFirstPrompt + "\"", s);
    s.drainUntilQuiet(500, 60000);
    s.type("\x03");
    if (s.waitForExit(60000) < 0) Fail(command + " did not end", s);
    std::ifstream profile(file);
    long long total = -1;
    for (std::string line; std::getline(profile, line);) {
      if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0) {
        total = std::atoll(line.c_str() + line.find(':') + 1);
      }
    }
    if (total < 0) throw std::runtime_error("no totals for " + command);
    if (first == 0) first = total;
    std::printf("| %s | %lld | %sx |\n", command.c_str(), total,
                Fixed(static_cast<double>(total) / static_cast<double>(first)).c_str());
  }
  return 0;
}

// The path of `name` in PATH; empty when it is not there.
std::string OnPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  for (size_t at = 0; at <= dirs.size();) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(at, end - at) + "/" + name;
    if (end > at && access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return "";
}

std::vector<std::string> BoxCommand(const char* name) {
  const std::string path = OnPath(name);
  if (path.empty()) return {};
  return {path, "--inputbox", kBoxPrompt, "8", "60"};
}

}  // namespace
}  // namespace holventa::bench

int main(int argc, char** argv) {
  using holventa::bench::Program;
  int runs = 21;
  int rounds = 25;
  bool dump = false;
  std::string compare;
  std::vector<std::string> builds;  // --startup's other holquest builds (--build PATH)
  std::string profiled, profile;
  bool syscalls = false, startup = false, typedAhead = false, startInstructions = false;
  bool runsGiven = false;
  std::vector<size_t> sessions;  // --sessions: the counts of sessions at once
  std::vector<Program> programs = {
      {"holquest", {HOLQUEST_BINARY}, holventa::bench::kFirstPrompt, "\x03", false, true},
      {"reference", {FRAME_REFERENCE_BINARY}, holventa::bench::kFirstPrompt, "\x03", true, true},
      {"ref+C++rt",
       {FRAME_REFERENCE_CXXRT_BINARY},
       holventa::bench::kFirstPrompt,
       "\x03",
       true,
       false},
      {"ref, pair",
       {FRAME_REFERENCE_PAIR_BINARY},
       holventa::bench::kFirstPrompt,
       "\x03",
       true,
       false},
      // ENTER takes the typed name and ends either (ESC would wait for a possible escape
      // sequence first).
      {"dialog", holventa::bench::BoxCommand("dialog"), holventa::bench::kBoxPrompt, "\r", false,
       true},
      {"whiptail", holventa::bench::BoxCommand("whiptail"), holventa::bench::kBoxPrompt, "\r",
       false, true},
      // The terminal's own echo (canonical mode): the floor under every program's figure.
      {"pty echo", {holventa::bench::OnPath("cat")}, nullptr, "\x03", false, true},
  };
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
      runsGiven = true;
    } else if (std::strcmp(argv[i], "--sessions") == 0 && i + 1 < argc) {
      sessions.push_back(static_cast<size_t>(std::max(1, std::atoi(argv[++i]))));
    } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--dump") == 0) {
      dump = true;
    } else if (std::strcmp(argv[i], "--holquest") == 0 && i + 1 < argc) {
      programs[0].command = {argv[++i]};
    } else if (std::strcmp(argv[i], "--reference") == 0 && i + 1 < argc) {
      programs[1].command = {argv[++i]};
    } else if (std::strcmp(argv[i], "--compare") == 0 && i + 1 < argc) {
      compare = argv[++i];
    } else if (std::strcmp(argv[i], "--build") == 0 && i + 1 < argc) {
      builds.emplace_back(argv[++i]);
    } else if (std::strcmp(argv[i], "--start-instructions") == 0) {
      startInstructions = true;
    } else if (std::strcmp(argv[i], "--typed-ahead") == 0) {
      typedAhead = true;
    } else if (std::strcmp(argv[i], "--startup") == 0) {
      startup = true;
    } else if (std::strcmp(argv[i], "--syscalls") == 0) {
      syscalls = true;
    } else if (std::strcmp(argv[i], "--callgrind") == 0 && i + 2 < argc) {
      profiled = argv[++i];
      profile = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: %s [--runs N] [--rounds N] [--dump] [--holquest PATH] [--reference PATH]"
                   " [--compare PATH] [--callgrind NAME FILE] [--syscalls] [--startup|--typed-ahead|--start-instructions|--sessions N... [--build PATH]...]\n",
                   argv[0]);
      return 2;
    }
  }
  if (!compare.empty()) {
    programs.insert(
        programs.begin() + 4,
        Program{"compared", {compare}, holventa::bench::kFirstPrompt, "\x03", false, true});
  }
  // The programs size themselves from the terminal, never from these.
  unsetenv("LINES");
  unsetenv("COLUMNS");
  try {
    if (syscalls) return holventa::bench::CountCalls(programs);
    if (startInstructions) {
      builds.insert(builds.begin(), programs[0].command[0]);
      return holventa::bench::CountStartInstructions(builds);
    }
    if (typedAhead) {
      builds.insert(builds.begin(), programs[0].command[0]);
      return holventa::bench::TypedAhead(runs, builds);
    }
    if (!sessions.empty()) {
      std::vector<Program> chosen = {programs[0]};
      for (const std::string& b : builds) {
        chosen.push_back(Program{b.c_str(), holventa::bench::Words(b),
                                 holventa::bench::kFirstPrompt, "\x03", false, false});
      }
      for (const Program& p : programs) {
        const std::string name = p.name;
        if (name == "reference" || name == "dialog" || name == "whiptail" || name == "pty echo") {
          chosen.push_back(p);
        }
      }
      return holventa::bench::Sessions(sessions, runsGiven ? runs : 3, chosen);
    }
    if (startup) {
      // holquest printing into a PDF file beside its run, and the floor's C++-free reference.
      const std::string pdf = "--printer=pdf:" + std::filesystem::temp_directory_path().string() +
                              "/terminal_figures_startup.pdf";
      programs.insert(programs.begin() + 1,
                      Program{"holquest pdf:", {programs[0].command[0], pdf},
                              holventa::bench::kFirstPrompt, "\x03", false, false});
      // Other builds after holquest, each named by its path.
      for (size_t b = 0; b < builds.size(); ++b) {
        programs.insert(programs.begin() + 2 + b,
                        Program{builds[b].c_str(), holventa::bench::Words(builds[b]),
                                holventa::bench::kFirstPrompt, "\x03", false, false});
      }
      std::vector<Program> chosen;
      for (const Program& p : programs) {
        const std::string name = p.name;
        if (name != "ref+C++rt" && name != "ref, pair") chosen.push_back(p);
      }
      return holventa::bench::Startup(runs, chosen);
    }
    if (!profiled.empty()) {
      for (const Program& p : programs) {
        if (profiled == p.name && p.installed() && p.prompt != nullptr) {
          return holventa::bench::Profile(p, profile);
        }
      }
      std::fprintf(stderr, "terminal_figures: no program \"%s\" to profile\n", profiled.c_str());
      return 2;
    }
    return holventa::bench::Run(runs, rounds, dump, programs);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "terminal_figures: %s\n", e.what());
    return 1;
  }
}
