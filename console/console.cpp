#include "console/console.h"

#include "console/ends.h"
#include "console/line_editor.h"
#include "console/line_input.h"
#include "console/number_format.h"

namespace holventa {
namespace {

constexpr std::uint8_t kFullBlock = 219;

}  // namespace

Console::Console(Screen& screen, Keyboard& keyboard, Clock& clock)
    : screen_(screen), keyboard_(keyboard), clock_(clock) {}

void Console::clear() {
  screen_.clear();
}

void Console::line(std::string_view t) {
  text(t);
  screen_.newLine();
}

void Console::text(std::string_view t) {
  for (char c : t) screen_.put(static_cast<std::uint8_t>(c));
}

void Console::blankLine() {
  screen_.newLine();
}

void Console::number(float x) {
  text(FormatNumber(x) + " ");
}

void Console::tab(int column) {
  screen_.tab(column);
}

void Console::locate(int row, int column) {
  screen_.locate(row, column);
}

void Console::colour(int foreground, int background) {
  screen_.setColour(foreground, background);
}

void Console::window(int top, int bottom) {
  screen_.setWindow(top, bottom);
}

std::string Console::ask(std::string_view prompt) {
  for (;;) {
    text(prompt);
    text("? ");
    if (auto item = ParseAskItem(readLine())) return *item;
    line("Redo from start");
  }
}

float Console::askNumber(std::string_view prompt) {
  for (;;) {
    text(prompt);
    text("? ");
    if (auto value = ParseAskNumber(readLine())) return *value;
    line("Redo from start");
  }
}

std::string Console::askWholeLine(std::string_view prompt) {
  text(prompt);
  return readLine();
}

// Reads one line with echo. The typed text is drawn into the screen like any other output, so it
// wraps at column 80 and scrolls the window; after each edit the line is drawn again from where
// it started (which moves up when the window scrolled), and the cells it no longer covers are
// blanked. ENTER leaves the cursor after the text and goes to a new line.
std::string Console::readLine() {
  int startRow = screen_.cursorRow();
  const int startCol = screen_.cursorCol();
  const bool startPending = screen_.pendingWrap();
  long scrolls = screen_.scrollCount();
  size_t shown = 0;  // characters the screen shows of the line

  auto linearOf = [&](size_t index) {
    return static_cast<long>(startRow - 1) * Screen::kCols + (startCol - 1) +
           (startPending ? 1 : 0) + static_cast<long>(index);
  };
  // The cursor before the character at `index` (after the last one for the length): right after
  // a character in column 80 it waits there, as after any output.
  auto place = [&](size_t index) {
    const long linear = linearOf(index);
    if (linear % Screen::kCols == 0 && (index > 0 || startPending)) {
      screen_.setCursor(static_cast<int>(linear / Screen::kCols), Screen::kCols, true);
    } else {
      screen_.setCursor(static_cast<int>(linear / Screen::kCols) + 1,
                        static_cast<int>(linear % Screen::kCols) + 1, false);
    }
  };

  LineEditor editor;
  for (;;) {
    const Key key = keyboard_.nextKey(screen_);
    const LineEditor::Result result = editor.apply(key);
    if (result == LineEditor::Result::kRefused) {
      keyboard_.beep();
      continue;
    }
    if (result == LineEditor::Result::kDone) {
      place(editor.text().size());
      screen_.newLine();
      return editor.text();
    }
    if (result == LineEditor::Result::kChanged) {
      screen_.setCursor(startRow, startCol, startPending);
      for (char c : editor.text()) screen_.put(static_cast<std::uint8_t>(c));
      startRow -= static_cast<int>(screen_.scrollCount() - scrolls);
      scrolls = screen_.scrollCount();
      for (size_t i = editor.text().size(); i < shown; ++i) {
        const long linear = linearOf(i);
        screen_.poke(static_cast<int>(linear / Screen::kCols) + 1,
                     static_cast<int>(linear % Screen::kCols) + 1, ' ');
      }
      shown = editor.text().size();
    }
    place(editor.cursor());
  }
}

void Console::msgCapitalHint() {
  clear();
  line(Indented(7, "Only answer with a CAPITAL LETTER."));
  line(Indented(1, "example: Y = Yes, N = No, W = Work, H = Home..."));
  line(Indented(4, "Possible answers are usually mentioned between brackets (  )"));
  blankLine();
}

void Console::msgNumberHint() {
  clear();
  blankLine();
  line(Indented(1, "Answer only with a simple number [example: 1 or 10 or 45 ...]"));
  line(Indented(1, "Don't use any commas, ``,'' in the answer"));
  blankLine();
}

void Console::msgRarelyOftenHint() {
  clear();
  blankLine();
  text(Indented(1, "Answer with"));
  tab(30);
  line(Indented(1, "'R' for Rarely (never)"));
  tab(30);
  line(Indented(1, "'O' for Often (sometimes)"));
  blankLine();
}

void Console::msgIncorrectLetter() {
  clear();
  line(Indented(1, "*** Your answer is incorrect ***"));
  line(Indented(4, "Always answer in CAPITAL letters"));
  line(Indented(4, "example: Y = Yes,  N = No, W = Work, H = Home..."));
  line(Indented(4, "Possible answers are usually mentioned between brackets (  )"));
  line(Indented(16, "Try again..."));
}

void Console::msgIncorrectNumber() {
  clear();
  line(Indented(1, "*** Your answer is incorrect ***"));
  line(Indented(3, "Always answer with a single number, without using any comma"));
  line(Indented(7, "example: 10 or 30 or 45..."));
  line(Indented(16, "Try again..."));
}

void Console::msgOnlyYourself() {
  line(Indented(1, "...For the next set of questions, only answer for yourself..."));
  line(Indented(1, "...Don't answer for anybody else..."));
  blankLine();
}

void Console::screenFrame() {
  colour(3, 9);
  clear();
  locate(1, 26);
  text("ENVIRONMENTAL QUESTIONNAIRE");
  locate(2, 21);
  text(" ");  // the second title row holds nothing between its two blanks
  text(" ");
  locate(3, 11);
  text("Don't forget to always press the ENTER key after an answer.");
  locate(4, 1);
  text(std::string(80, static_cast<char>(kFullBlock)));
  locate(22, 7);
  text("If the computer refuses an answer, it means your answer is invalid.");
  locate(23, 17);
  text("Answer correctly and as precisely as possible.");
  window(6, 20);
}

void Console::closingScreen() {
  window(1, 24);
  colour(10, 11);
  locate(21, 1);
  text(std::string(240, static_cast<char>(kFullBlock)));
  colour(15, 0);
  locate(22, 45);
  line("PROGRAM HOLVENTA version 1.0");
  throw RunEnded{};
}

void Console::holdFor(double seconds) {
  keyboard_.show(screen_);
  keyboard_.keyWaiting(static_cast<int>(seconds * 1000));
}

std::string Padded(std::string_view text, size_t width) {
  std::string out(text);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

std::string Indented(size_t n, std::string_view text) {
  // Appended, not `std::string(n, ' ') + std::string(text)`: g++ 12 warns of that (-Wrestrict).
  std::string out(n, ' ');
  out += text;
  return out;
}

}  // namespace holventa
