// holquest on a real (emulated) terminal: what the model holds is what the user sees.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/test_files.h"
#include "tests/e2e/interview_answers.h"
#include "tests/e2e/pty_session.h"
#include "tests/e2e/screen_colours.h"

namespace holventa::e2e {
namespace {

class HolquestTerminal : public ::testing::Test {
 protected:
  TempFolder folder_;
  std::string dir_ = folder_.path.string();
};

// ncursesw sends a screen in several writes, each a run of text and the move after it; the move
// of the cursor to the prompt comes last.
bool AtPrompt(PtySession& s, int row, int col) {
  return s.waitUntil([&] { return s.cursorRow() == row && s.cursorCol() == col; });
}

TEST_F(HolquestTerminal, FrameAndFirstQuestionShowWithTheirColours) {
  PtySession s(HOLQUEST_BINARY, dir_);
  // The cursor comes to the prompt once the whole screen is drawn.
  ASSERT_TRUE(s.waitForPrompt("Enter your complete name", 10, 44)) << s.screenText();
  EXPECT_EQ(s.row(1), std::string(25, ' ') + "ENVIRONMENTAL QUESTIONNAIRE" + std::string(28, ' '));
  std::string blocks;
  for (int i = 0; i < 80; ++i) blocks += "\u2588";
  EXPECT_EQ(s.row(4), blocks);
  EXPECT_EQ(s.row(22).substr(6, 67),
            "If the computer refuses an answer, it means your answer is invalid.");
  EXPECT_EQ(s.row(23).substr(16, 46), "Answer correctly and as precisely as possible.");
  EXPECT_EQ(s.row(10), std::string("Enter your complete name") + std::string(17, ' ') + "? " +
                           std::string(37, ' '));
  for (int r : {1, 4, 5, 10, 22, 24}) {
    for (int c : {1, 40, 80}) EXPECT_EQ(s.look(r, c), kCyanOnBlue) << r << "," << c;
  }
  EXPECT_EQ(s.cursorRow(), 10);
  EXPECT_EQ(s.cursorCol(), 44);
}

TEST_F(HolquestTerminal, AWholeRunEchoesTheAnswersShowsARefusalAndEndsWithStatus0) {
  PtySession s(HOLQUEST_BINARY, dir_);
  ASSERT_TRUE(s.waitFor("Enter your complete name"));
  s.type("JOHN SMITH");
  ASSERT_TRUE(s.waitFor("? JOHN SMITH"));
  s.type("\r12 MAIN STREET\rMONTREAL\r");
  ASSERT_TRUE(s.waitFor("Enter your state")) << s.screenText();
  s.type("QUEBEC\rH3C 3J7\rC\rN\r20000\r");
  ASSERT_TRUE(s.waitFor("Enter your gender (M/F)")) << s.screenText();
  s.type("m\r");
  ASSERT_TRUE(s.waitForPrompt("Incorrect answer !", 12, 33)) << s.screenText();
  EXPECT_EQ(s.row(6).substr(0, 18), "Incorrect answer !");
  EXPECT_EQ(s.row(7).substr(0, 33), "Always answer in CAPITAL letters!");
  s.type("M\r");
  ASSERT_TRUE(s.waitFor("Enter your age in years (1-140)")) << s.screenText();
  s.type(kProfileToHouseAnswers);
  // The interview goes on with the heating menu, its "? " alone at column 1.
  ASSERT_TRUE(s.waitForPrompt("N  ... No heating system", 13, 3)) << s.screenText();
  s.type(HeatingToHabits("N"));
  // The summary report follows the last question, then the order path to the closing screen.
  ASSERT_TRUE(s.waitForPrompt(" Press the enter key ......? ", 11, 30)) << s.screenText();
  std::filesystem::create_directory(dir_ + "/A");
  s.type("\r");
  ASSERT_TRUE(s.waitFor("Now, if you want to order a complete report")) << s.screenText();
  s.type("\r\rN\rN\r\r");
  ASSERT_TRUE(s.waitFor("disk inserted, press ENTER...")) << s.screenText();
  s.type("\r\r\rQ\r");
  EXPECT_EQ(s.waitForExit(), 0);
  EXPECT_FALSE(s.altScreen());
  EXPECT_TRUE(s.screenText().find("PROGRAM HOLVENTA version 1.0") != std::string::npos)
      << s.screenText();
}

TEST_F(HolquestTerminal, TheSkinAdviceBlinksAndTheNormalColoursComeBack) {
  PtySession s(HOLQUEST_BINARY, dir_);
  ASSERT_TRUE(s.waitFor("Enter your complete name"));
  s.type("JO\r\rMO\r\r\rC\rN\r1\rM\r" + kProfileToHouseAnswers);
  ASSERT_TRUE(s.waitFor("What sort of central heating system")) << s.screenText();
  const std::string answers = HeatingToHabits("Y");
  const size_t pause = answers.find("Y\r\rN\r5\r");  // the skin answer, then the pause
  s.type(answers.substr(0, pause + 2));
  ASSERT_TRUE(s.waitForPrompt("Press the ENTER key to continue.", 10, 39)) << s.screenText();
  EXPECT_EQ(s.row(6).substr(0, 69),
            "The more common skin problem WHICH IS OFTEN TRANSMITTED IS \"scabies\".");
  EXPECT_EQ(s.look(6, 1), kBlinkingCyanOnBlue);
  EXPECT_EQ(s.look(8, 50), kBlinkingCyanOnBlue);
  EXPECT_EQ(s.look(6, 70), kCyanOnBlue);
  EXPECT_EQ(s.look(10, 1), kCyanOnBlue);
  s.type("\x03");
  EXPECT_EQ(s.waitForExit(), 130);
}

TEST_F(HolquestTerminal, AUserWithoutSymptomsWhoStopsEndsAtTheClosingScreen) {
  PtySession s(HOLQUEST_BINARY, dir_);
  ASSERT_TRUE(s.waitFor("Enter your complete name"));
  s.type(kIdentityAnswers + "40\r12\r8\rN\rN\rN\r0\r3\rN\rN\r");
  ASSERT_TRUE(s.waitForPrompt("Do you want to continue (Y/N)? ", 11, 32)) << s.screenText();
  s.type("N\r");
  EXPECT_EQ(s.waitForExit(), 0);
  EXPECT_EQ(s.row(11).substr(0, 32), "Do you want to continue (Y/N)? N");
  EXPECT_NE(s.row(22).find("PROGRAM HOLVENTA version 1.0"), std::string::npos) << s.screenText();
}

TEST_F(HolquestTerminal, ControlCEndsAtOnceWithStatus130) {
  PtySession s(HOLQUEST_BINARY, dir_);
  ASSERT_TRUE(s.waitFor("Enter your complete name"));
  s.type("\x03");
  EXPECT_EQ(s.waitForExit(), 130);
  EXPECT_FALSE(s.altScreen());
  EXPECT_EQ(s.screenText().find("PROGRAM HOLVENTA"), std::string::npos);
  EXPECT_NE(s.screenText().find("Enter your complete name"), std::string::npos);
}

// After the notice has wiped the terminal, the whole screen must come back, typed text included.
TEST_F(HolquestTerminal, ScreenComesBackWholeAfterTheEnlargeNotice) {
  PtySession s(HOLQUEST_BINARY, dir_);
  ASSERT_TRUE(s.waitFor("Enter your complete name"));
  s.type("JO");
  ASSERT_TRUE(s.waitFor("? JO"));
  s.resize(20, 80);
  ASSERT_TRUE(s.waitFor("Please enlarge this terminal to 80 columns and 24 rows."))
      << s.screenText();
  s.resize(25, 80);
  ASSERT_TRUE(s.waitFor("Answer correctly and as precisely as possible.")) << s.screenText();
  ASSERT_TRUE(AtPrompt(s, 10, 46)) << s.screenText();
  EXPECT_EQ(s.screenText().find("Please enlarge"), std::string::npos) << s.screenText();
  EXPECT_EQ(s.row(10).substr(0, 45),
            std::string("Enter your complete name") + std::string(17, ' ') + "? JO");
  EXPECT_EQ(s.row(4).substr(0, 3), "\u2588");
  for (int r : {1, 4, 10, 15, 25}) {
    for (int c : {1, 80}) EXPECT_EQ(s.look(r, c), kCyanOnBlue) << r << "," << c;
  }
}

// Cyan on blue is the terminal's default pair for ncursesw, so that a key costs its own byte:
// as an ordinary pair ncursesw would reset and set the colours around each key (about 35 bytes).
TEST_F(HolquestTerminal, EchoedKeyCostsAtMostTwoBytes) {
  PtySession s(HOLQUEST_BINARY, dir_);
  ASSERT_TRUE(AtPrompt(s, 10, 44));
  const size_t start = s.bytesRead();
  const std::string typed = "JOHNSMITH";
  for (size_t i = 0; i < typed.size(); ++i) {
    s.type(typed.substr(i, 1));
    ASSERT_TRUE(AtPrompt(s, 10, 45 + static_cast<int>(i))) << s.screenText();
  }
  EXPECT_EQ(s.row(10).substr(41, 11), "? " + typed);
  EXPECT_LE(s.bytesRead() - start, 2 * typed.size());
}

}  // namespace
}  // namespace holventa::e2e
