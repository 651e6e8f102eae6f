/*
 * Runs a Console on the fixture's screen and scripted keyboard, then compares the cells, cursor,
 * colours and beeps with what the calls should leave behind. Input is queued before the prompt
 * that reads it, because the read takes its keys from that queue. The tests open the window of
 * rows 6 to 20, directly or through screenFrame(), so their output starts on row 6. rows() drops
 * the blanks at the end of a row, while rowText() gives all 80 cells.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include "console/ends.h"
#include "testing/console_fixture.h"

namespace holventa {
namespace {

using Rows = std::vector<std::string>;

// The comma makes "Y,N" two items, so it is refused and the prompt is written again. The second
// answer comes back without its outer blanks, but the screen keeps them: the blank of "? " and two
// typed ones stand before the Y.
TEST(Console, AskWritesPromptAndRedoesUntilOneItem) {
  ConsoleFixture f;
  f.console.window(6, 20);
  f.type({"Y,N", "  Y  "});
  EXPECT_EQ(f.console.ask("Answer (Y/N)"), "Y");
  EXPECT_EQ(f.rows(6, 9), (Rows{"Answer (Y/N)? Y,N", "Redo from start", "Answer (Y/N)?   Y", ""}));
  EXPECT_EQ(f.screen.cursorRow(), 9);
}

// "12abc" is refused as a whole, not read as 12.
TEST(Console, AskNumberRefusesTextAndTakesEnterAsZero) {
  ConsoleFixture f;
  f.console.window(6, 20);
  f.type({"12abc", ""});
  EXPECT_EQ(f.console.askNumber("Age"), 0.0f);
  EXPECT_EQ(f.rows(6, 8), (Rows{"Age? 12abc", "Redo from start", "Age?"}));
}

// The line is returned without parsing, so the leading blanks, the quotes and the comma that ask()
// would treat specially all survive.
TEST(Console, AskWholeLineKeepsEverythingAsTyped) {
  ConsoleFixture f;
  f.console.window(6, 20);
  f.type({"  \"Sweden\", north"});
  EXPECT_EQ(f.console.askWholeLine("Country :"), "  \"Sweden\", north");
  EXPECT_EQ(f.rows(6, 6), Rows{"Country :  \"Sweden\", north"});
}

// A number that is not negative has a blank where the minus sign would stand, and number() adds
// one after it: " 50 " and " .35 " therefore meet with two blanks between them, but " .35 " and
// "-2 " with one.
TEST(Console, NumberHasABlankOnEachSide) {
  ConsoleFixture f;
  f.console.window(6, 20);
  f.console.text("|");
  f.console.number(50);
  f.console.number(.35f);
  f.console.number(-2);
  f.console.text("|");
  EXPECT_EQ(f.rows(6, 6), Rows{"| 50  .35 -2 |"});
}

// The 80th character leaves the cursor waiting in column 80 instead of moving on, so the "? "
// opens row 7 and no empty row comes between.
TEST(Console, An80CharacterPromptPutsTheQuestionMarkOnTheNextRow) {
  ConsoleFixture f;
  f.console.window(6, 20);
  f.type({"Y"});
  f.console.ask(std::string(80, 'p'));
  EXPECT_EQ(f.rows(6, 8), (Rows{std::string(80, 'p'), "? Y", ""}));
}

// The text goes ABCD, ABC, BC, XBC, XBCZ and at last XBCyZ. Every change redraws the line from its
// start, so an insertion in the middle also has to move the characters after it.
TEST(Console, LineEditorEditsAndRedrawsInPlace) {
  ConsoleFixture f;
  f.console.window(6, 20);
  for (char c : std::string("ABCD")) f.keys.press(Key{Key::kChar, static_cast<std::uint8_t>(c)});
  f.keys.press(Key{Key::kBackspace});
  f.keys.press(Key{Key::kHome});
  f.keys.press(Key{Key::kDelete});
  f.keys.press(Key{Key::kChar, 'X'});
  f.keys.press(Key{Key::kEnd});
  f.keys.press(Key{Key::kChar, 'Z'});
  // A refused key beeps once and leaves the text and the cursor alone, so the Left after it still
  // starts from behind the Z.
  f.keys.press(Key{Key::kRefused});
  f.keys.press(Key{Key::kLeft});
  f.keys.press(Key{Key::kChar, 'y'});
  f.keys.press(Key{Key::kEnter});
  EXPECT_EQ(f.console.askWholeLine("> "), "XBCyZ");
  EXPECT_EQ(f.rows(6, 7), (Rows{"> XBCyZ", ""}));
  EXPECT_EQ(f.keys.beeps(), 1);
}

// ABC loses its C, then X goes in at the front. Home has to bring the cursor back to its waiting
// state in column 80 of row 6, or the X would not land in the first column of row 7.
TEST(Console, ALineAfterAFullPromptRowIsTypedAndEditedOnTheNextRow) {
  ConsoleFixture f;
  f.console.window(6, 20);
  for (char c : std::string("ABC")) f.keys.press(Key{Key::kChar, static_cast<std::uint8_t>(c)});
  f.keys.press(Key{Key::kBackspace});
  f.keys.press(Key{Key::kHome});
  f.keys.press(Key{Key::kChar, 'X'});
  f.keys.press(Key{Key::kEnter});
  // The prompt and its "? " fill the row: the typed text starts on the next one.
  EXPECT_EQ(f.console.ask(std::string(78, 'p')), "XAB");
  EXPECT_EQ(f.rows(6, 8), (Rows{std::string(78, 'p') + "?", "XAB", ""}));
  EXPECT_EQ(f.screen.cursorRow(), 8);
}

// Escape empties the line, and readLine() must blank the five cells it had shown; otherwise the
// row would end as "Q? OKONG".
TEST(Console, EscapeClearsTheLineAndItsCellsOnTheScreen) {
  ConsoleFixture f;
  f.console.window(6, 20);
  for (char c : std::string("WRONG")) f.keys.press(Key{Key::kChar, static_cast<std::uint8_t>(c)});
  f.keys.press(Key{Key::kEscape});
  f.keys.type("OK");
  EXPECT_EQ(f.console.ask("Q"), "OK");
  EXPECT_EQ(f.rows(6, 6), Rows{"Q? OK"});
}

// Fourteen fillers take rows 6 to 19, so the typed line starts on the window's last row. Of the
// 300 characters 255 are accepted, and the other 45 beep once each.
TEST(Console, LongTypedLineWrapsAndScrollsLikeOutputAndStopsAt255) {
  ConsoleFixture f;
  f.console.window(6, 20);
  for (int i = 0; i < 14; ++i) f.console.line("filler " + std::to_string(i));
  f.keys.type(std::string(300, 'a'));
  EXPECT_EQ(f.console.askWholeLine("").size(), 255u);
  EXPECT_EQ(f.keys.beeps(), 45);
  // 255 characters take four rows from row 20, which scrolled up three times, then the line end.
  EXPECT_EQ(f.rows(16, 20), (Rows{std::string(80, 'a'), std::string(80, 'a'), std::string(80, 'a'),
                                  std::string(15, 'a'), ""}));
  // Three wraps and the line end scroll the window four times, from row 19 to row 15.
  EXPECT_EQ(f.screen.rowText(15).substr(0, 9), "filler 13");
}

TEST(Console, StandardScreensWriteTheirLines) {
  ConsoleFixture f;
  f.console.window(6, 20);
  // Must be gone after the next call, which clears the window before it writes.
  f.console.line("wiped");
  f.console.msgCapitalHint();
  EXPECT_EQ(f.rows(6, 10),
            (Rows{"       Only answer with a CAPITAL LETTER.",
                  " example: Y = Yes, N = No, W = Work, H = Home...",
                  "    Possible answers are usually mentioned between brackets (  )", "", ""}));
  EXPECT_EQ(f.screen.cursorRow(), 10);
  f.console.msgNumberHint();
  EXPECT_EQ(f.rows(6, 10),
            (Rows{"", " Answer only with a simple number [example: 1 or 10 or 45 ...]",
                  " Don't use any commas, ``,'' in the answer", "", ""}));
  f.console.msgRarelyOftenHint();
  EXPECT_EQ(f.rows(6, 9), (Rows{"", " Answer with                  'R' for Rarely (never)",
                                std::string(30, ' ') + "'O' for Often (sometimes)", ""}));
  // tab(30) leads to column 30, where the indent puts one blank, so the quote stands in column 31,
  // index 30 here.
  EXPECT_EQ(f.screen.rowText(7)[30], '\'');
  f.console.msgIncorrectLetter();
  EXPECT_EQ(f.rows(6, 11),
            (Rows{" *** Your answer is incorrect ***", "    Always answer in CAPITAL letters",
                  "    example: Y = Yes,  N = No, W = Work, H = Home...",
                  "    Possible answers are usually mentioned between brackets (  )",
                  "                Try again...", ""}));
  f.console.msgIncorrectNumber();
  EXPECT_EQ(f.rows(6, 10),
            (Rows{" *** Your answer is incorrect ***",
                  "   Always answer with a single number, without using any comma",
                  "       example: 10 or 30 or 45...", "                Try again...", ""}));
  f.console.msgOnlyYourself();  // does not clear
  EXPECT_EQ(f.rows(9, 12), (Rows{"                Try again...",
                                 " ...For the next set of questions, only answer for yourself...",
                                 " ...Don't answer for anybody else...", ""}));
}

// The backgrounds read back eight lower than they were set: 9 as 1 here, and 11 as 3 on the
// closing screen.
TEST(Console, FrameDrawsItsTextsAndBarInCyanOnBlueAndOpensRows6To20) {
  ConsoleFixture f;
  f.console.screenFrame();
  const std::string blank(80, ' ');
  EXPECT_EQ(f.screen.rowText(1),
            std::string(25, ' ') + "ENVIRONMENTAL QUESTIONNAIRE" + std::string(28, ' '));
  EXPECT_EQ(f.screen.rowText(2), blank);
  EXPECT_EQ(f.screen.rowText(3), std::string(10, ' ') +
                                     "Don't forget to always press the ENTER key after an answer." +
                                     std::string(11, ' '));
  EXPECT_EQ(f.screen.rowText(4), std::string(80, '\xDB'));
  EXPECT_EQ(f.screen.rowText(22),
            std::string(6, ' ') +
                "If the computer refuses an answer, it means your answer is invalid." +
                std::string(7, ' '));
  EXPECT_EQ(f.screen.rowText(23), std::string(16, ' ') +
                                      "Answer correctly and as precisely as possible." +
                                      std::string(18, ' '));
  for (int r = 1; r <= 25; ++r) {
    SCOPED_TRACE(r);
    if (r != 1 && r != 3 && r != 4 && r != 22 && r != 23) {
      EXPECT_EQ(f.screen.rowText(r), blank);
    }
    // Holds for all 25 rows, since screenFrame() sets the colours before it clears.
    EXPECT_EQ(f.screen.rowStyle(r), "3/1 x80");
  }
  EXPECT_EQ(f.screen.windowTop(), 6);
  EXPECT_EQ(f.screen.windowBottom(), 20);
  // The last text went to row 23, so it is window() that brings the cursor to the top of the new
  // window.
  EXPECT_EQ(f.screen.cursorRow(), 6);
  EXPECT_EQ(f.screen.cursorCol(), 1);
}

TEST(Console, ClosingScreenDrawsTheBandAndKeepsRows1To20) {
  ConsoleFixture f;
  f.console.screenFrame();
  f.console.line("last question");
  // A copy, so the drawing that follows cannot change what the rows are compared with.
  const Screen before = f.screen;
  EXPECT_THROW(f.console.closingScreen(), RunEnded);
  for (int r = 1; r <= 20; ++r) {
    EXPECT_EQ(f.screen.rowText(r), before.rowText(r));
    EXPECT_EQ(f.screen.rowStyle(r), before.rowStyle(r));
  }
  EXPECT_EQ(f.screen.rowText(21), std::string(80, '\xDB'));
  EXPECT_EQ(f.screen.rowStyle(21), "10/3 x80");
  // The 240 blocks fill rows 21 to 23, and the text from column 45 overwrites 28 of them, leaving
  // 44 before it and 8 after.
  EXPECT_EQ(f.screen.rowText(22),
            std::string(44, '\xDB') + "PROGRAM HOLVENTA version 1.0" + std::string(8, '\xDB'));
  EXPECT_EQ(f.screen.rowStyle(22), "10/3 x44 15/0 x28 10/3 x8");
  EXPECT_EQ(f.screen.rowStyle(23), "10/3 x80");
  // The last block fills row 23 to its end without pushing anything into row 24 or scrolling the
  // rows above.
  EXPECT_EQ(f.screen.rowText(24), std::string(80, ' '));
  EXPECT_EQ(f.keys.linesRead(), 0u);  // no key is awaited
}

}  // namespace
}  // namespace holventa
