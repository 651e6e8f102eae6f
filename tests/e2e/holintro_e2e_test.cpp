// holintro on a real (emulated) terminal, from the title to the end: the colours the terminal
// shows, and the note left on the normal screen after the program has ended.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/test_files.h"
#include "tests/e2e/pty_session.h"
#include "tests/e2e/screen_colours.h"

namespace holventa::e2e {
namespace {

class HolintroTerminal : public ::testing::Test {
 protected:
  TempFolder folder_;
  std::string dir_ = folder_.path.string();
};

std::string Blocks(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += "\u2588";
  return out;
}

TEST_F(HolintroTerminal, FourScreensThenTheNoteStaysOnTheNormalScreen) {
  PtySession s(HOLINTRO_BINARY, dir_);
  ASSERT_TRUE(s.waitFor("Press the ENTER key to continue.")) << s.screenText();
  // A key typed at the pause is echoed only after the whole title screen has been drawn.
  s.type("x");
  ASSERT_TRUE(s.waitFor("? x")) << s.screenText();
  EXPECT_EQ(s.row(1), Blocks(79) + " ");
  EXPECT_EQ(s.row(24), Blocks(79) + " ");
  EXPECT_EQ(s.row(5), "\u2588" + std::string(9, ' ') + Blocks(3) + std::string(4, ' ') + Blocks(3) +
                          std::string(5, ' ') + Blocks(8) + std::string(5, ' ') + Blocks(3) +
                          std::string(11, ' ') + Blocks(3) + std::string(4, ' ') + Blocks(3) +
                          std::string(5, ' ') + Blocks(8) + std::string(3, ' ') + "\u2588 ");
  EXPECT_EQ(s.row(12), "\u2588" + std::string(69, ' ') + "HOLVENTA\u2588 ");
  EXPECT_EQ(s.row(22).substr(25 + 2, 29), " PLEASE ADJUST YOUR SCREEN ! ");
  EXPECT_EQ(s.look(1, 1), kCyanOnBlue);     // the frame
  EXPECT_EQ(s.look(5, 2), kCyanOnBlue);     // a banner row, blue from column 2
  EXPECT_EQ(s.look(5, 11), kCyanOnBlue);    // the first block of the banner
  EXPECT_EQ(s.look(3, 40), kGreyOnBlack);   // never written
  EXPECT_EQ(s.look(5, 77), kGreyOnBlack);   // after the banner's last block
  EXPECT_EQ(s.look(22, 25), kGreyOnBlack);  // just before the notice
  EXPECT_EQ(s.look(22, 26), kWhiteOnBlack);
  EXPECT_EQ(s.look(22, 54), kWhiteOnBlack);
  EXPECT_EQ(s.look(22, 55), kGreyOnBlack);
  EXPECT_EQ(s.look(23, 50), kCyanOnBlue);  // the pause's "? "
  EXPECT_EQ(s.look(1, 80), kGreyOnBlack);
  EXPECT_EQ(s.cursorRow(), 23);
  EXPECT_EQ(s.cursorCol(), 53);

  s.type("\r");
  ASSERT_TRUE(s.waitFor("To continue, please press the ENTER key.")) << s.screenText();
  s.type("y");
  ASSERT_TRUE(s.waitFor("\ny ")) << s.screenText();  // echoed at row 21, column 1: no "? "
  EXPECT_EQ(s.row(5).substr(0, 18), "  For a long time,");
  for (int r : {1, 3, 20, 25}) {
    for (int c : {1, 40, 80}) EXPECT_EQ(s.look(r, c), kCyanOnBlue) << r << "," << c;
  }

  s.type("\r");
  ASSERT_TRUE(s.waitFor("This program may:")) << s.screenText();
  s.type("z");
  ASSERT_TRUE(s.waitFor("continue.          z")) << s.screenText();  // at row 21, column 50
  EXPECT_EQ(s.row(1), Blocks(80));
  EXPECT_EQ(s.row(2).substr(0, 17), "This program may:");
  EXPECT_EQ(s.row(7), std::string(73, ' ') + "FREE   ");
  EXPECT_EQ(s.row(17), std::string(69, ' ') + "NOT FREE   ");
  EXPECT_EQ(s.row(23), Blocks(80));

  s.type("\r");
  ASSERT_TRUE(s.waitFor("NOTE that to continue")) << s.screenText();
  s.type("\r");
  EXPECT_EQ(s.waitForExit(), 0);
  EXPECT_FALSE(s.altScreen());
  // The note stands on the normal screen, in its colours, and no closing screen was drawn.
  EXPECT_EQ(s.row(10).substr(0, 62),
            "             NOTE that to continue, you need a working printer");
  EXPECT_EQ(s.row(11).substr(0, 53), "                      and a formatted disk in drive A");
  EXPECT_EQ(s.row(12).substr(0, 65),
            "          to have the short report on your personal environment !");
  EXPECT_EQ(s.row(14).substr(0, 58), "                  Please press the ENTER key to continue? ");
  EXPECT_EQ(s.screenText().find("PROGRAM HOLVENTA"), std::string::npos) << s.screenText();
  for (int r : {1, 10, 14}) {
    for (int c : {1, 40, 80}) EXPECT_EQ(s.look(r, c), kCyanOnBlue) << r << "," << c;
  }
  EXPECT_GT(s.cursorRow(), 14);
  EXPECT_EQ(s.cursorCol(), 1);
}

TEST_F(HolintroTerminal, ControlCEndsAtOnceWithStatus130) {
  PtySession s(HOLINTRO_BINARY, dir_);
  ASSERT_TRUE(s.waitFor("Press the ENTER key to continue."));
  s.type("\x03");
  EXPECT_EQ(s.waitForExit(), 130);
  EXPECT_FALSE(s.altScreen());
  EXPECT_NE(s.screenText().find("PLEASE ADJUST YOUR SCREEN !"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(dir_));  // it writes no file
}

}  // namespace
}  // namespace holventa::e2e
