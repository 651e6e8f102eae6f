#include "console/screen.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(s.rowStyle(6), "3/1 x6 7/0 x74");  // the cells passed over are untouched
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
  EXPECT_EQ(s.cell(1, 2).bg, 3);
}

}  // namespace
}  // namespace holventa
