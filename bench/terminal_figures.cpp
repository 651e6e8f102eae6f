// Terminal figures of holquest: runs the built holquest and the minimal ncursesw program
// frame_reference (with its two variants: the C++ runtime loaded, and cyan on blue as an ordinary
// colour pair) in an 80x25 pseudo-terminal (the end-to-end harness, read back by libvterm) and
// reports the bytes written for the first frame, for question screens and per echoed key, the
// time from start to the first complete frame and the peak memory, next to an estimate of the
// fewest bytes that can draw the same screens. Figures, not a test: it prints, and its exit
// status only says whether it could measure.
//
//   terminal_figures [--runs N] [--dump] [--holquest PATH] [--reference PATH]
//
// --dump prints each program's first frame as sent, escapes spelled out; --holquest and
// --reference measure other builds in place of the two first columns.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/e2e/pty_session.h"

namespace holventa::bench {
namespace {

using e2e::CellLook;
using e2e::PtySession;

constexpr int kRows = 25;
constexpr int kCols = 80;
constexpr const char* kFirstPrompt = "Enter your complete name                 ? ";
constexpr int kPromptRow = 10;
constexpr int kPromptCol = 44;  // where the first typed key goes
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

[[noreturn]] void Fail(const std::string& what, const PtySession& s) {
  throw std::runtime_error(what + "; the screen shows:\n" + s.screenText());
}

void WaitForScreen(PtySession& s, const char* text) {
  if (!s.waitFor(text)) Fail(std::string("no \"") + text + "\"", s);
  s.drainUntilQuiet(300);
}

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

Walk Measure(const std::string& binary, const std::string& dir, bool questions) {
  Walk w;
  PtySession s(binary, dir);
  WaitForScreen(s, kFirstPrompt);
  w.firstFrameBytes = s.bytesRead();
  w.firstFrameOutput = s.output();
  const size_t clear = w.firstFrameOutput.find("\x1b[2J");
  w.firstFrameSetUp = clear == std::string::npos ? 0 : clear;
  w.firstFrame = Take(s);
  w.firstFrameFewest = FewestBytes(nullptr, w.firstFrame);

  const size_t start = s.bytesRead();
  for (int i = 0; i < kEchoedKeys; ++i) {
    const Snapshot before = Take(s);
    const char key = static_cast<char>('A' + i);
    s.type(std::string(1, key));
    const bool echoed = s.waitUntil([&] {
      return s.row(kPromptRow)[kPromptCol - 1 + i] == key && s.cursorCol() == kPromptCol + 1 + i;
    });
    if (!echoed) Fail(std::string("no echo of ") + key, s);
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
  }
  s.type("\x03");
  if (s.waitForExit() < 0) Fail("the program did not end on Ctrl+C", s);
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
};

// From fork to the moment the emulated screen equals `frame`, cursor included; then Ctrl+C.
StartRun TimeStart(const std::string& binary, const std::string& dir, const Snapshot& frame) {
  StartRun run;
  const auto t0 = std::chrono::steady_clock::now();
  PtySession s(binary, dir);
  // The cursor reaches its place last; only then is the whole screen worth comparing.
  const bool complete = s.waitUntil([&] {
    return s.cursorRow() == frame.cursorRow && s.cursorCol() == frame.cursorCol && Take(s) == frame;
  });
  if (!complete) Fail("the first frame never completed", s);
  run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  run.hwmKb = VmHwmKb(s.pid());
  s.type("\x03");
  if (s.waitForExit() < 0) Fail("the program did not end on Ctrl+C", s);
  run.maxRssKb = s.peakMemoryKb();
  run.cpuMs = s.cpuTimeMs();
  return run;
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

struct Program {
  const char* name;
  std::string binary;
  Walk walk;
  std::vector<StartRun> runs;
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
};

const char* Verdict(bool met) {
  return met ? "met" : "MISSED";
}

void Row(const char* what, const std::vector<std::string>& cells) {
  std::printf("%-50s", what);
  for (const std::string& c : cells) std::printf(" %10s", c.c_str());
  std::printf("\n");
}

std::string Fixed(double x) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", x);
  return buf;
}

int Run(int runs, bool dump, std::vector<Program> programs) {
  char tmpl[] = "/tmp/holventa-figures-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("no temporary folder");
  const std::string dir = tmpl;
  struct Cleanup {
    std::string dir;
    ~Cleanup() { std::filesystem::remove_all(dir); }
  } cleanup{dir};

  for (size_t p = 0; p < programs.size(); ++p) {
    programs[p].walk = Measure(programs[p].binary, dir, p == 0);
  }
  for (Program& p : programs) TimeStart(p.binary, dir, p.walk.firstFrame);  // warm the caches
  const long ownRss = OwnKb("VmRSS:"), ownAnon = OwnKb("RssAnon:");
  for (int i = 0; i < runs; ++i) {
    for (Program& p : programs) p.runs.push_back(TimeStart(p.binary, dir, p.walk.firstFrame));
  }
  const Program& quest = programs[0];
  const Program& ref = programs[1];
  const Walk& w = quest.walk;

  std::printf("HOLVENTA terminal figures: 80x25 pseudo-terminal, TERM=xterm-256color, C.UTF-8\n");
  for (const Program& p : programs) std::printf("%-22s %s\n", p.name, p.binary.c_str());
  std::printf("\n");
  std::vector<std::string> head;
  for (const Program& p : programs) head.push_back(p.name);
  head.push_back("fewest");
  Row("", head);
  auto each = [&](auto value) {
    std::vector<std::string> cells;
    for (const Program& p : programs) cells.push_back(value(p));
    return cells;
  };
  auto with = [](std::vector<std::string> cells, const std::string& last) {
    cells.push_back(last);
    return cells;
  };
  Row("first frame, bytes (up to the first prompt)",
      with(each([](const Program& p) { return std::to_string(p.walk.firstFrameBytes); }),
           std::to_string(w.firstFrameFewest)));
  Row("  of which set-up before the screen is cleared",
      with(each([](const Program& p) { return std::to_string(p.walk.firstFrameSetUp); }), "-"));
  Row("per echoed key, bytes (20 keys, one at a time)",
      with(each([](const Program& p) { return Fixed(p.walk.bytesPerKey); }),
           std::to_string(w.firstKeyFewest)));
  std::vector<std::string> none(programs.size() - 1, "-");
  for (const ScreenChange& sc : w.screens) {
    std::vector<std::string> cells{std::to_string(sc.bytes)};
    cells.insert(cells.end(), none.begin(), none.end());
    cells.push_back(std::to_string(sc.fewest));
    std::printf("question screen: %s\n", sc.name);
    Row("  bytes", cells);
  }
  const std::string runsText = std::to_string(runs) + " runs";
  Row(("start to first complete frame, ms (median, " + runsText + ")").c_str(),
      with(each([](const Program& p) { return Fixed(p.ms()); }), "-"));
  Row("  fastest run, ms", with(each([](const Program& p) { return Fixed(p.fastestMs()); }), "-"));
  Row("  processor time of a run, ms (median)",
      with(each([](const Program& p) { return Fixed(p.cpuMs()); }), "-"));
  Row("peak memory, KiB (ru_maxrss, median)",
      with(each([](const Program& p) { return std::to_string(p.maxRssKb()); }), "-"));
  Row("  VmHWM at the first prompt, KiB (median)",
      with(each([](const Program& p) { return std::to_string(p.hwmKb()); }), "-"));
  std::printf(
      "\n(a run: start, first frame, Ctrl+C; this tool has %ld KiB resident, %ld KiB of it\n"
      "anonymous, when it forks: a forked child counts those until it runs the program)\n",
      ownRss, ownAnon);
  for (size_t p = 1; p < programs.size(); ++p) {
    const std::vector<std::string> differ =
        DifferentRows(w.firstFrame, programs[p].walk.firstFrame);
    std::string rows;
    for (const std::string& r : differ) rows += " " + r;
    std::printf("first frame of %s the same as holquest's: %s\n", programs[p].name,
                differ.empty() ? "yes" : ("no, rows" + rows).c_str());
  }

  const double ratio =
      static_cast<double>(w.firstFrameBytes) / static_cast<double>(w.firstFrameFewest);
  std::printf("\ntargets (against %s)\n", ref.name);
  std::printf("  first frame within 1.2x of the fewest bytes: %.3fx  %s\n", ratio,
              Verdict(ratio <= 1.2));
  std::printf("  at most 2 bytes per echoed key: %.2f  %s\n", w.bytesPerKey,
              Verdict(w.bytesPerKey <= 2.0));
  std::printf("  start-up no slower: %.2f ms vs %.2f ms  %s\n", quest.ms(), ref.ms(),
              Verdict(quest.ms() <= ref.ms()));
  std::printf("  peak memory no larger: %ld KiB vs %ld KiB  %s\n", quest.maxRssKb(), ref.maxRssKb(),
              Verdict(quest.maxRssKb() <= ref.maxRssKb()));

  if (dump) {
    for (const Program& p : programs) {
      std::printf("\nfirst frame of %s:\n%s\n", p.name, Escaped(p.walk.firstFrameOutput).c_str());
    }
  }
  return 0;
}

}  // namespace
}  // namespace holventa::bench

int main(int argc, char** argv) {
  int runs = 21;
  bool dump = false;
  std::vector<holventa::bench::Program> programs = {{"holquest", HOLQUEST_BINARY},
                                                    {"reference", FRAME_REFERENCE_BINARY},
                                                    {"ref+C++rt", FRAME_REFERENCE_CXXRT_BINARY},
                                                    {"ref, pair", FRAME_REFERENCE_PAIR_BINARY}};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--dump") == 0) {
      dump = true;
    } else if (std::strcmp(argv[i], "--holquest") == 0 && i + 1 < argc) {
      programs[0].binary = argv[++i];
    } else if (std::strcmp(argv[i], "--reference") == 0 && i + 1 < argc) {
      programs[1].binary = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--runs N] [--dump] [--holquest PATH] [--reference PATH]\n",
                   argv[0]);
      return 2;
    }
  }
  try {
    return holventa::bench::Run(runs, dump, programs);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "terminal_figures: %s\n", e.what());
    return 1;
  }
}
