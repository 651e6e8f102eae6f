/*
 * Drives Screen through its public calls and compares row texts, colour runs and cursor positions
 * with worked-out values. The ScreenMarks tests turn the changed spans into one string, so an
 * unexpected mark on any row fails just as a missing one does. Setup order matters: setWindow()
 * moves the cursor, and locate() asserts a row inside the current window or row 25.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <functional>

namespace holventa {
namespace {

void Write(Screen& s, const std::string& t) {
  for (char c : t) s.put(static_cast<std::uint8_t>(c));
}

TEST(Screen, ARowFilledToColumn80AndALineEndTakeOneRow) {
  Screen s;
  s.setWindow(6, 20);
  Write(s, std::string(80, 'x'));
  EXPECT_EQ(s.cursorRow(), 6);
  EXPECT_TRUE(s.pendingWrap());
  // The wrap held back after the 80th character and this line end make one move, to row 7. Had the
  // wrap been done at once, "next" would land on row 8.
  s.newLine();
  Write(s, "next");
  EXPECT_EQ(s.rowText(7).substr(0, 4), "next");
  // Without a line end, the 81st character goes to column 1 of the next row.
  Write(s, std::string(76, 'y') + "z");
  EXPECT_EQ(s.rowText(8).substr(0, 1), "z");
}

TEST(Screen, ScrollsTheWindowRowsOnlyWithTheCurrentColours) {
  Screen s;
  s.setColour(3, 9);
  s.clear();
  Write(s, "frame row 1");
  // Must come before setWindow(6, 20): row 21 is inside the starting window of rows 1 to 24, but
  // locate() would assert on it afterwards.
  s.locate(21, 1);
  Write(s, "frame row 21");
  s.setWindow(6, 20);
  for (int i = 0; i < 16; ++i) {
    Write(s, "line " + std::to_string(i));
    s.newLine();
  }
  EXPECT_EQ(s.rowText(1).substr(0, 11), "frame row 1");
  EXPECT_EQ(s.rowText(21).substr(0, 12), "frame row 21");
  EXPECT_EQ(s.rowText(6).substr(0, 6), "line 2");
  EXPECT_EQ(s.rowText(19).substr(0, 7), "line 15");
  EXPECT_EQ(s.rowText(20), std::string(80, ' '));
  EXPECT_EQ(s.rowStyle(20), "3/1 x80");
  EXPECT_EQ(s.cursorRow(), 20);
}

TEST(Screen, ClearBlanksTheWindowOnlyOnceOneIsSet) {
  Screen s;
  Write(s, "top");
  s.setColour(3, 9);
  s.clear();  // no window yet: the whole screen, row 25 included
  EXPECT_EQ(s.rowStyle(1), "3/1 x80");
  EXPECT_EQ(s.rowStyle(25), "3/1 x80");
  s.locate(5, 1);
  Write(s, "row five");
  s.setWindow(6, 20);
  Write(s, "inside");
  s.setColour(15, 0);
  s.clear();
  EXPECT_EQ(s.rowText(5).substr(0, 8), "row five");
  EXPECT_EQ(s.rowStyle(5), "3/1 x80");
  EXPECT_EQ(s.rowStyle(6), "15/0 x80");
  EXPECT_EQ(s.rowStyle(21), "3/1 x80");
  EXPECT_EQ(s.cursorRow(), 6);
  EXPECT_EQ(s.cursorCol(), 1);
}

TEST(Screen, TabMovesWithoutWritingAndGoesToANewLineWhenPastItsColumn) {
  Screen s;
  s.setColour(3, 1);
  s.setWindow(6, 20);
  Write(s, "Answer");
  s.setColour(15, 0);
  s.tab(30);
  EXPECT_EQ(s.cursorRow(), 6);
  EXPECT_EQ(s.cursorCol(), 30);
  // The screen was never cleared, so the other 74 cells still have the default 7/0; the 15/0 set
  // before the tab shows nowhere.
  EXPECT_EQ(s.rowStyle(6), "3/1 x6 7/0 x74");  // the cells passed over are untouched
  // These fill columns 30 to 39 and leave the cursor at 40, past the next tab's column.
  Write(s, std::string(10, 'x'));
  s.tab(30);
  EXPECT_EQ(s.cursorRow(), 7);
  EXPECT_EQ(s.cursorCol(), 30);
  s.tab(30);  // at the column already: stays
  EXPECT_EQ(s.cursorRow(), 7);
}

TEST(Screen, BlinkingForegroundsAndBackgroundBitsAreKept) {
  Screen s;
  s.setColour(19, 9);
  Write(s, "!");
  EXPECT_EQ(s.cell(1, 1).fg, 19);
  EXPECT_EQ(s.cell(1, 1).bg, 1);
  s.setColour(10, 11);
  Write(s, "!");
  // 11 is 1011 in binary, and its three low bits give 3.
  EXPECT_EQ(s.cell(1, 2).bg, 3);
}

// The marked spans as "row:first-last" joined by blanks, rows with no change left out.
std::string Marks(const Screen& s) {
  std::string out;
  for (int r = 1; r <= Screen::kRows; ++r) {
    const Screen::Span span = s.changed(r);
    if (span.empty()) continue;
    if (!out.empty()) out += ' ';
    out += std::to_string(r) + ":" + std::to_string(span.first) + "-" + std::to_string(span.last);
  }
  return out;
}

TEST(ScreenMarks, ANewScreenIsMarkedWholeAndClearingTheMarksLeavesNone) {
  Screen s;
  std::string all;
  for (int r = 1; r <= Screen::kRows; ++r) all += (r > 1 ? " " : "") + std::to_string(r) + ":1-80";
  EXPECT_EQ(Marks(s), all);
  s.clearMarks();
  EXPECT_EQ(Marks(s), "");
  s.markAll();
  EXPECT_EQ(Marks(s), all);
}

// Each operation on a framed screen (blue, rows 1 and 3 written, window 6 to 20 with two lines of
// text, cursor after the prompt on row 8) whose marks were just cleared: only the cells whose
// character or colours change are marked.
TEST(ScreenMarks, EachOperationMarksTheCellsItChanges) {
  // One case, run on a screen of its own; `marks` is the string Marks() must give afterwards. The
  // operations are lambdas of different types, which std::function lets one vector hold.
  struct Row {
    const char* name;
    std::function<void(Screen&)> operation;
    std::string marks;
  };
  const std::vector<Row> rows = {
      {"a typed key", [](Screen& s) { s.put('J'); }, "8:7-7"},
      {"the line written again as it stands",
       [](Screen& s) {
         s.setCursor(8, 1, false);
         Write(s, "Name? ");
       },
       ""},
      {"the same character in other colours",
       [](Screen& s) {
         s.setColour(15, 0);
         s.setCursor(8, 1, false);
         s.put('N');
       },
       "8:1-1"},
      {"text that wraps at column 80",
       [](Screen& s) {
         // Columns 78 to 80 take "abc"; the wrap then puts "de" in columns 1 and 2 of row 10.
         s.locate(9, 78);
         Write(s, "abcde");
       },
       "9:78-80 10:1-2"},
      {"a cell blanked behind the cursor", [](Screen& s) { s.poke(7, 5, ' '); }, "7:5-5"},
      {"a blank poked where a blank stands", [](Screen& s) { s.poke(12, 5, ' '); }, ""},
      {"moves, tabs and a new window",
       [](Screen& s) {
         s.locate(25, 10);
         s.setCursor(3, 80, true);
         // Also drops the pending wrap set just before and goes to row 1, column 1, so the tab
         // moves along that row without a new line.
         s.setWindow(1, 24);
         s.tab(40);
         s.setColour(15, 0);
       },
       ""},
      {"a clear in the same colours: the window's written cells", [](Screen& s) { s.clear(); },
       "7:1-10 8:1-5"},
      {"a clear in new colours: every row of the window",
       [](Screen& s) {
         s.setColour(15, 0);
         s.clear();
       },
       "6:1-80 7:1-80 8:1-80 9:1-80 10:1-80 11:1-80 12:1-80 13:1-80 14:1-80 15:1-80 16:1-80 "
       "17:1-80 18:1-80 19:1-80 20:1-80"},
      {"a clear of a new, smaller window",
       [](Screen& s) {
         s.setWindow(8, 9);
         // The prompt's sixth character is a blank in the clearing colours already, so its mark
         // ends at column 5; row 9 was blank and gets none.
         s.clear();
       },
       "8:1-5"},
      {"a scroll: the rows whose cells move, inside the window",
       [](Screen& s) {
         s.locate(20, 1);
         Write(s, "last");
         s.clearMarks();
         // Row 6 takes the text of row 7, row 7 the prompt and row 8 the blanks of row 9. Row 19
         // takes "last" and row 20 is blanked; rows 9 to 18 receive blanks over blanks and stay
         // unmarked.
         s.newLine();
       },
       "6:1-10 7:1-10 8:1-5 19:1-4 20:1-4"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Screen s;
    s.setColour(3, 9);
    // Gives every cell the 3/1 colours first; otherwise the later blanks in 3/1 would replace 7/0
    // ones and count as changes.
    s.clear();
    Write(s, "title");
    s.locate(3, 1);
    Write(s, "frame");
    s.setWindow(6, 20);
    // Leaves row 6 of the window blank, so the text starts on row 7 and the scroll case has a row
    // for it to move into.
    s.newLine();
    Write(s, "first line");
    s.newLine();
    Write(s, "Name? ");
    s.clearMarks();
    row.operation(s);
    EXPECT_EQ(Marks(s), row.marks);
  }
}

}  // namespace
}  // namespace holventa
