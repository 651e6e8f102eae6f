// The console operations on the 80x25 screen model with its window, typed answers included:
// the cursor never leaves the 80x25 screen, a clear blanks the window alone, a new line inside
// the window scrolls the window alone, and the change marks hold every change: with the marks
// cleared before an operation, each cell that it changed lies inside its row's marked span (so a
// cell outside the span is as it was), which is what the terminal redraws. Each operation and its
// arguments come from the input; a locate or a window is always one the model allows (another is a
// slip in the calling screen, which the model asserts), and an answer is read only inside a
// window that can hold it. Keys for the answers come from the input too; when it runs out, the
// input is closed, as on the terminal.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/ends.h"
#include "fuzz/fuzz_check.h"

using holventa::Console;
using holventa::Key;
using holventa::Screen;

namespace {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool done() const { return at_ >= size_; }
  std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
  std::string text() {
    std::string t;
    for (std::size_t n = next() % 100; n > 0 && !done(); --n)
      t.push_back(static_cast<char>(next()));
    return t;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

class InputKeyboard : public holventa::Keyboard {
 public:
  explicit InputKeyboard(Input& in) : in_(in) {}
  Key nextKey(Screen&) override {
    if (in_.done()) throw holventa::BreakPressed{129};
    const std::uint8_t b = in_.next();
    if (b < 10) return Key{static_cast<Key::Kind>(Key::kEnter + b), 0};  // Enter to Refused
    return Key{Key::kChar, b < 32 ? static_cast<std::uint8_t>('A' + b) : b};
  }
  void show(Screen&) override {}
  bool keyWaiting(int) override { return !in_.done(); }

 private:
  Input& in_;
};

class StillClock : public holventa::Clock {
 public:
  holventa::ClockDate date() override { return {}; }
  holventa::ClockTime time() override { return {}; }
  void wait(double) override {}
};

void CheckWithin(const Screen& s) {
  FUZZ_CHECK(s.cursorRow() >= 1 && s.cursorRow() <= Screen::kRows);
  FUZZ_CHECK(s.cursorCol() >= 1 && s.cursorCol() <= Screen::kCols);
  FUZZ_CHECK(s.windowTop() >= 1 && s.windowTop() <= s.windowBottom() &&
             s.windowBottom() <= Screen::kRows);
}

// Rows outside the window are as they were.
void CheckFrameKept(const Screen& before, const Screen& after) {
  for (int r = 1; r <= Screen::kRows; ++r) {
    if (r >= after.windowTop() && r <= after.windowBottom()) continue;
    FUZZ_CHECK(before.rowText(r) == after.rowText(r) && before.rowStyle(r) == after.rowStyle(r));
  }
}

// Every cell that differs from `before` lies in its row's marked span.
void CheckMarks(const Screen& before, const Screen& after) {
  for (int r = 1; r <= Screen::kRows; ++r) {
    const Screen::Span span = after.changed(r);
    for (int col = 1; col <= Screen::kCols; ++col) {
      if (after.cell(r, col) == before.cell(r, col)) continue;
      FUZZ_CHECK(col >= span.first && col <= span.last);
    }
  }
}

// Until a window is set, a clear blanks the whole screen.
bool windowSet = false;

void Operate(Console& c, Screen& s, Input& in) {
  s.clearMarks();  // what the terminal does each time it shows the screen
  const Screen before = s;
  const int op = in.next() % 13;
  switch (op) {
    case 0: {
      c.clear();
      if (windowSet) CheckFrameKept(before, s);
      for (int r = s.windowTop(); r <= s.windowBottom(); ++r) {
        FUZZ_CHECK(s.rowText(r) == std::string(Screen::kCols, ' '));
      }
      FUZZ_CHECK(s.cursorRow() == s.windowTop() && s.cursorCol() == 1);
      break;
    }
    case 1:
      c.line(in.text());
      break;
    case 2:
      c.text(in.text());
      break;
    case 3: {
      const bool inside = s.cursorRow() >= s.windowTop() && s.cursorRow() <= s.windowBottom();
      c.blankLine();
      if (inside) CheckFrameKept(before, s);
      break;
    }
    case 4: {
      std::uint32_t bits = 0;
      for (int i = 0; i < 4; ++i) bits = bits << 8 | in.next();
      float x;
      std::memcpy(&x, &bits, sizeof x);
      c.number(x);
      break;
    }
    case 5:
      c.tab(1 + in.next() % Screen::kCols);
      break;
    case 6: {
      const int height = s.windowBottom() - s.windowTop() + 1;
      const int pick = in.next() % (height + 1);
      const int row = pick == height ? Screen::kRows : s.windowTop() + pick;
      c.locate(row, 1 + in.next() % Screen::kCols);
      break;
    }
    case 7:
      c.colour(in.next() % 32, in.next());
      break;
    case 8: {
      const int top = 1 + in.next() % Screen::kRows;
      c.window(top, top + in.next() % (Screen::kRows - top + 1));
      windowSet = true;
      break;
    }
    case 9:
    case 10:
    case 11: {
      // An answer is read inside a window that holds a prompt and a whole line of 255
      // characters, as every read of the programs is (their windows have 15 rows and more); the
      // echo of a line that its rows cannot hold is not drawn.
      const std::string prompt = in.text();
      const bool inside = s.cursorRow() >= s.windowTop() && s.cursorRow() <= s.windowBottom();
      if (!inside || s.windowBottom() - s.windowTop() + 1 < 5) break;
      if (op == 9) c.ask(prompt);
      if (op == 10) c.askNumber(prompt);
      if (op == 11) c.askWholeLine(prompt);
      break;
    }
    case 12:
      switch (in.next() % 6) {
        case 0:
          c.msgCapitalHint();
          break;
        case 1:
          c.msgNumberHint();
          break;
        case 2:
          c.msgRarelyOftenHint();
          break;
        case 3:
          c.msgIncorrectLetter();
          break;
        case 4:
          c.msgIncorrectNumber();
          break;
        default:
          c.msgOnlyYourself();
          break;
      }
      break;
  }
  CheckWithin(s);
  CheckMarks(before, s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  InputKeyboard keyboard(in);
  StillClock clock;
  Screen screen;
  Console c(screen, keyboard, clock);
  windowSet = (in.next() & 1) != 0;
  if (windowSet) c.screenFrame();
  try {
    while (!in.done()) Operate(c, screen, in);
  } catch (const holventa::BreakPressed&) {
    // the input ran out during an answer
  }
  CheckWithin(screen);
  return 0;
}
