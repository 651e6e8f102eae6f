// The terminal layer on an emulated terminal: sizes, signals, hang-up, no terminal at all.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/e2e/pty_session.h"

namespace holventa::e2e {
namespace {

class TerminalLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/holquest-term-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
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

// After the notice has covered it, the screen comes back whole, not only what changed since.
TEST_F(TerminalLayer, AScreenShrunkAndEnlargedAgainIsDrawnWhole) {
  PtySession s(HOLQUEST_BINARY, dir_);
  ASSERT_TRUE(s.waitForPrompt("Enter your complete name", 10, 44)) << s.screenText();
  s.type("JO");
  ASSERT_TRUE(s.waitForPrompt("? JO", 10, 46)) << s.screenText();
  s.drainUntilQuiet(100);
  const std::string before = s.screenText();
  s.resize(20, 70);
  ASSERT_TRUE(s.waitFor("Please enlarge this terminal")) << s.screenText();
  s.resize(25, 80);
  ASSERT_TRUE(s.waitUntil([&] { return s.screenText() == before && s.cursorCol() == 46; }))
      << s.screenText();
  EXPECT_EQ(s.look(1, 30), (CellLook{6, 4, false, false}));
  s.type("E");
  ASSERT_TRUE(s.waitForPrompt("? JOE", 10, 47)) << s.screenText();
  s.type("\x03");
  EXPECT_EQ(s.waitForExit(), 130);
}

TEST_F(TerminalLayer, A24RowTerminalShowsRows1To24) {
  PtySession s(HOLQUEST_BINARY, dir_, 24, 80);
  ASSERT_TRUE(s.waitForPrompt("Enter your complete name", 10, 44)) << s.screenText();
  EXPECT_NE(s.row(23).find("Answer correctly and as precisely as possible."), std::string::npos);
  EXPECT_EQ(s.look(24, 1), (CellLook{6, 4, false, false}));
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
  EXPECT_EQ(s.look(1, 30), (CellLook{6, 4, false, false}));
  s.type("JO\x03");
  EXPECT_EQ(s.waitForExit(), 130);
  // No alternate screen: the screen simply stays, and the cursor goes below its last row.
  EXPECT_EQ(s.row(10).substr(0, 45), "Enter your complete name                 ? JO");
  EXPECT_EQ(s.cursorRow(), 24);
}

TEST_F(TerminalLayer, BrightColoursAreBoldOnAnEightColourConsole) {
  PtySession s(HOLINTRO_BINARY, dir_, 25, 80, "C", "linux");
  ASSERT_TRUE(s.waitForPrompt("PLEASE ADJUST YOUR SCREEN !", 23, 52)) << s.screenText();
  EXPECT_EQ(s.look(22, 30), (CellLook{7, 0, true, false}));
  EXPECT_EQ(s.look(23, 5), (CellLook{6, 4, false, false}));
  s.type("\x03");
  EXPECT_EQ(s.waitForExit(), 130);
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
