// The terminal layer on an emulated terminal: sizes, signals, hang-up, no terminal at all.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/test_files.h"
#include "tests/e2e/pty_session.h"
#include "tests/e2e/screen_colours.h"

namespace holventa::e2e {
namespace {

class TerminalLayer : public ::testing::Test {
 protected:
  TempFolder folder_;
  std::string dir_ = folder_.path.string();
};

TEST_F(TerminalLayer, ATooSmallTerminalGetsANoticeAndTheScreenAfterEnlarging) {
  PtySession s(HOLQUEST_BINARY, dir_, 20, 70);
  ASSERT_TRUE(s.waitFor("Please enlarge this terminal")) << s.screenText();
  EXPECT_EQ(s.screenText().find("ENVIRONMENTAL"), std::string::npos);
  s.type("JO");  // nothing is typed while the screen cannot be shown: each key rings the bell
  ASSERT_TRUE(s.waitUntil([&] { return s.bells() >= 2; })) << s.bells();
  s.resize(25, 80);
  ASSERT_TRUE(s.waitForPrompt("Enter your complete name", 10, 44)) << s.screenText();
  EXPECT_NE(s.row(1).find("ENVIRONMENTAL QUESTIONNAIRE"), std::string::npos);
  EXPECT_EQ(s.row(10).substr(41), "? " + std::string(37, ' '));
  s.type("\x03");
  EXPECT_EQ(s.waitForExit(), 130);
}

TEST_F(TerminalLayer, A24RowTerminalShowsRows1To24) {
  PtySession s(HOLQUEST_BINARY, dir_, 24, 80);
  ASSERT_TRUE(s.waitForPrompt("Enter your complete name", 10, 44)) << s.screenText();
  EXPECT_NE(s.row(23).find("Answer correctly and as precisely as possible."), std::string::npos);
  EXPECT_EQ(s.look(24, 1), kCyanOnBlue);
  s.type("\x03");
  EXPECT_EQ(s.waitForExit(), 130);
}

// An 8-colour console without an alternate screen, in a locale that is not UTF-8. (libvterm
// repeats a character one cell too far for xterm's REP sequence, which ncurses uses for ASCII
// runs, so this check uses the Linux console's type, which has no REP.)
TEST_F(TerminalLayer, APlainConsoleGetsAsciiStandInsAndKeepsItsScreen) {
  PtySession s(HOLQUEST_BINARY, dir_, 25, 80, "C", "linux");
  ASSERT_TRUE(s.waitForPrompt("Enter your complete name", 10, 44)) << s.screenText();
  EXPECT_EQ(s.row(4), std::string(80, '#'));
  EXPECT_EQ(s.look(1, 30), kCyanOnBlue8);
  s.type("JO\x03");
  EXPECT_EQ(s.waitForExit(), 130);
  // No alternate screen: the screen simply stays, and the cursor goes below its last row.
  EXPECT_EQ(s.row(10).substr(0, 45), "Enter your complete name                 ? JO");
  EXPECT_EQ(s.cursorRow(), 24);
}

// The Linux console sends ESC [ [ A to ESC [ [ E for F1 to F5: each is one key, refused with the
// bell, and never types its letter into the answer.
TEST_F(TerminalLayer, TheLinuxConsolesF1ToF5AreRefusedInAName) {
  PtySession s(HOLQUEST_BINARY, dir_, 25, 80, "C", "linux");
  ASSERT_TRUE(s.waitForPrompt("Enter your complete name", 10, 44)) << s.screenText();
  s.type("JO\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[EHN");
  ASSERT_TRUE(s.waitFor("? JOHN")) << s.screenText();
  ASSERT_TRUE(s.waitUntil([&] { return s.bells() >= 5; })) << s.bells();
  EXPECT_EQ(s.row(10).substr(41), "? JOHN" + std::string(33, ' '));
  s.type("\r");
  ASSERT_TRUE(s.waitFor("Enter your street name")) << s.screenText();
  EXPECT_EQ(s.bells(), 5);
  s.type("\x03");
  EXPECT_EQ(s.waitForExit(), 130);
}

TEST_F(TerminalLayer, BrightColoursAreBoldOnAnEightColourConsole) {
  PtySession s(HOLINTRO_BINARY, dir_, 25, 80, "C", "linux");
  ASSERT_TRUE(s.waitForPrompt("PLEASE ADJUST YOUR SCREEN !", 23, 52)) << s.screenText();
  EXPECT_EQ(s.look(22, 30), (CellLook{7, 0, true, false}));
  EXPECT_EQ(s.look(23, 5), kCyanOnBlue8);
  s.type("\x03");
  EXPECT_EQ(s.waitForExit(), 130);
}

// Quitting while the terminal is smaller than the screen: the rows that fit, down to the last one
// written, each cut at the terminal's width, and the shell's line free below them. On xterm they
// are painted again on the normal screen; the Linux console, which has no other screen, is
// cleared of the enlarge notice first.
TEST_F(TerminalLayer, QuittingOnASmallTerminalRepaintsWhatFitsAndNoRowWraps) {
  struct Row {
    const char* name;
    std::string term, locale;
    int signal;  // 0: Ctrl+C typed
    int status;
    CellLook frame;
  } rows[] = {
      {"xterm, Ctrl+C", "xterm-256color", "C.UTF-8", 0, 130, kCyanOnBlue},
      {"xterm, SIGTERM", "xterm-256color", "C.UTF-8", SIGTERM, 143, kCyanOnBlue},
      {"Linux console, Ctrl+C", "linux", "C", 0, 130, kCyanOnBlue8},
  };
  // Rows 5 to 23 of the first question's screen, cut at 60 columns.
  auto cut = [](const std::string& row) { return (row + std::string(60, ' ')).substr(0, 60); };
  std::vector<std::string> expected(19, std::string(60, ' '));
  expected[8 - 5] = cut("         *** Always answer in CAPITAL letters (press the CAPS lock) ***");
  expected[10 - 5] = cut("Enter your complete name                 ? JO");
  expected[22 - 5] =
      cut("      If the computer refuses an answer, it means your answer is invalid.");
  expected[23 - 5] = cut("                Answer correctly and as precisely as possible.");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PtySession s(HOLQUEST_BINARY, dir_, 25, 80, row.locale, row.term);
    ASSERT_TRUE(s.waitForPrompt("Enter your complete name", 10, 44)) << s.screenText();
    s.type("JO");
    ASSERT_TRUE(s.waitFor("? JO"));
    s.resize(20, 60);
    ASSERT_TRUE(s.waitFor("Please enlarge this terminal")) << s.screenText();
    if (row.signal) {
      s.signal(row.signal);
    } else {
      s.type("\x03");
    }
    EXPECT_EQ(s.waitForExit(), row.status);
    for (int r = 1; r <= 19; ++r) EXPECT_EQ(s.row(r), expected[r - 1]) << "row " << r;
    EXPECT_EQ(s.row(20), std::string(60, ' '));
    EXPECT_EQ(s.cursorRow(), 20);
    EXPECT_EQ(s.cursorCol(), 1);
    EXPECT_EQ(s.look(18, 1), row.frame);
    EXPECT_EQ(s.look(18, 60), row.frame);
  }
}

// Quitting at 40x10, where the rows down to the screen's foot would leave the question out: the
// rows that fit end with the question's row, and the shell's line comes below it.
TEST_F(TerminalLayer, QuittingOnASmallTerminalKeepsTheQuestionsRow) {
  PtySession s(HOLQUEST_BINARY, dir_);
  ASSERT_TRUE(s.waitForPrompt("Enter your complete name", 10, 44)) << s.screenText();
  s.resize(10, 40);
  ASSERT_TRUE(s.waitFor("Please enlarge this terminal")) << s.screenText();
  s.type("\x03");
  EXPECT_EQ(s.waitForExit(), 130);
  EXPECT_EQ(s.row(7),
            ("         *** Always answer in CAPITAL letters" + std::string(40, ' ')).substr(0, 40));
  EXPECT_EQ(s.row(9), "Enter your complete name                ");
  EXPECT_EQ(s.row(10), std::string(40, ' '));
  EXPECT_EQ(s.cursorRow(), 10);
  EXPECT_EQ(s.screenText().find("If the computer refuses"), std::string::npos) << s.screenText();
}

// Where nothing sensible fits (here 30 columns), nothing is painted again: the Linux console keeps
// the enlarge notice, xterm's normal screen stays as it was; the shell's line is free.
TEST_F(TerminalLayer, QuittingOnATinyTerminalLeavesTheNotice) {
  {
    PtySession s(HOLQUEST_BINARY, dir_, 25, 80, "C", "linux");
    ASSERT_TRUE(s.waitForPrompt("Enter your complete name", 10, 44)) << s.screenText();
    s.resize(10, 30);
    ASSERT_TRUE(s.waitFor("Please enlarge this terminal t")) << s.screenText();
    s.type("\x03");
    EXPECT_EQ(s.waitForExit(), 130);
    EXPECT_EQ(s.row(1), "Please enlarge this terminal t");
    EXPECT_EQ(s.screenText().find("Enter your"), std::string::npos) << s.screenText();
    EXPECT_EQ(s.cursorRow(), 2);
    EXPECT_EQ(s.cursorCol(), 1);
  }
  {
    PtySession s(HOLQUEST_BINARY, dir_);
    ASSERT_TRUE(s.waitForPrompt("Enter your complete name", 10, 44)) << s.screenText();
    s.resize(10, 30);
    ASSERT_TRUE(s.waitFor("Please enlarge this terminal t")) << s.screenText();
    s.type("\x03");
    EXPECT_EQ(s.waitForExit(), 130);
    EXPECT_FALSE(s.altScreen());
    EXPECT_EQ(s.screenText().find_first_not_of(" \n"), std::string::npos) << s.screenText();
    EXPECT_EQ(s.cursorRow(), 1);
  }
}

// On a larger terminal the 80x25 screen stands in the middle, with a black border around it as
// on the PC's monitor; it moves back to the top left when the terminal shrinks to 80x25.
TEST_F(TerminalLayer, OnALargeTerminalTheScreenStandsInTheMiddle) {
  PtySession s(HOLQUEST_BINARY, dir_, 31, 100);
  ASSERT_TRUE(s.waitForPrompt("Enter your complete name", 13, 54)) << s.screenText();
  const CellLook border{16, 16};
  EXPECT_EQ(s.row(4), std::string(35, ' ') + "ENVIRONMENTAL QUESTIONNAIRE" + std::string(38, ' '));
  EXPECT_EQ(s.row(13).substr(10, 43), "Enter your complete name                 ? ");
  for (auto [r, c] : {std::pair{1, 1}, {3, 50}, {4, 10}, {4, 91}, {29, 50}, {31, 100}}) {
    EXPECT_EQ(s.look(r, c).bg, border.bg) << r << "," << c;
  }
  for (auto [r, c] : {std::pair{4, 11}, {4, 90}, {28, 11}, {28, 90}}) {
    EXPECT_EQ(s.look(r, c), kCyanOnBlue) << r << "," << c;
  }
  s.resize(25, 80);
  ASSERT_TRUE(s.waitForPrompt("Enter your complete name", 10, 44)) << s.screenText();
  ASSERT_TRUE(s.waitFor("Answer correctly and as precisely as possible.")) << s.screenText();
  EXPECT_EQ(s.row(1), std::string(25, ' ') + "ENVIRONMENTAL QUESTIONNAIRE" + std::string(28, ' '));
  // Nothing of the border or of the screen where it stood before is left under the blanks.
  for (auto [r, c] : {std::pair{1, 1}, {2, 1}, {3, 1}, {3, 11}, {24, 80}, {25, 80}}) {
    EXPECT_EQ(s.look(r, c), kCyanOnBlue) << r << "," << c;
  }
  s.resize(31, 100);
  ASSERT_TRUE(s.waitForPrompt("Enter your complete name", 13, 54)) << s.screenText();
  s.type("\x03");
  EXPECT_EQ(s.waitForExit(), 130);
  // The last screen comes back on the normal screen from its first column, as a program's output.
  EXPECT_EQ(s.row(10).substr(0, 43), "Enter your complete name                 ? ");
  EXPECT_EQ(s.cursorRow(), 24);

  // A console without another screen keeps the screen where it stood, the shell below it.
  PtySession console(HOLQUEST_BINARY, dir_, 31, 100, "C", "linux");
  ASSERT_TRUE(console.waitForPrompt("Enter your complete name", 13, 54)) << console.screenText();
  console.type("\x03");
  EXPECT_EQ(console.waitForExit(), 130);
  EXPECT_EQ(console.row(13).substr(10, 43), "Enter your complete name                 ? ");
  EXPECT_EQ(console.look(13, 11), kCyanOnBlue8);
  EXPECT_EQ(console.cursorRow(), 3 + 23 + 1);
  EXPECT_EQ(console.cursorCol(), 1);
}

TEST_F(TerminalLayer, HangUpAndTerminationEndTheProgram) {
  {
    PtySession s(HOLQUEST_BINARY, dir_);
    ASSERT_TRUE(s.waitFor("Enter your complete name"));
    s.signal(SIGTERM);
    EXPECT_EQ(s.waitForExit(), 143);
    EXPECT_FALSE(s.altScreen());
  }
  {
    PtySession s(HOLQUEST_BINARY, dir_);
    ASSERT_TRUE(s.waitFor("Enter your complete name"));
    s.hangUp();
    EXPECT_EQ(s.waitForExit(), 129);
  }
}

// A terminal type that cannot address the cursor or clear, or that is not known: one line on
// standard error, status 1, and not one byte on the terminal (no mode set, no reset).
TEST_F(TerminalLayer, ATerminalThatCannotShowTheScreenIsRefusedWithoutAByteWritten) {
  struct Row {
    const char* name;
    const char* binary;
    std::string term;
    std::string message;
  } rows[] = {
      {"dumb", HOLQUEST_BINARY, "dumb",
       "holquest: this terminal (dumb) cannot show the questionnaire's screen\n"},
      {"dumb, the introduction", HOLINTRO_BINARY, "dumb",
       "holintro: this terminal (dumb) cannot show the questionnaire's screen\n"},
      {"no cursor addressing", HOLQUEST_BINARY, "glasstty",
       "holquest: this terminal (glasstty) cannot show the questionnaire's screen\n"},
      {"a printing terminal", HOLQUEST_BINARY, "tty33",
       "holquest: this terminal (tty33) cannot show the questionnaire's screen\n"},
      {"unknown", HOLQUEST_BINARY, "no-such-terminal",
       "holquest: this terminal type (no-such-terminal) is not known\n"},
      {"unknown, with an escape sequence in its name", HOLQUEST_BINARY, "\x1b]0;owned\x07x",
       "holquest: this terminal type (\\x1B]0;owned\\x07x) is not known\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Launch launch;
    launch.stderrFile = dir_ + "/stderr";
    PtySession s(row.binary, dir_, launch, 25, 80, "C.UTF-8", row.term);
    EXPECT_EQ(s.waitForExit(), 1);
    EXPECT_EQ(s.output(), "");
    std::ifstream in(launch.stderrFile);
    std::stringstream err;
    err << in.rdbuf();
    EXPECT_EQ(err.str(), row.message);
  }
}

TEST_F(TerminalLayer, WithoutATerminalItSaysSoAndEndsWithStatus1) {
  const std::string command = std::string(HOLQUEST_BINARY) + " </dev/null 2>&1";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[256] = {};
  const size_t n = fread(buf, 1, sizeof buf - 1, p);
  const int status = pclose(p);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(std::string(buf, n).find("holquest: standard input and output must be a terminal"),
            std::string::npos)
      << std::string(buf, n);
}

}  // namespace
}  // namespace holventa::e2e
