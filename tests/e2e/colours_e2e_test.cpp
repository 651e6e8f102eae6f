// The screen's colours on the terminals users have: each shows the frame, the blinking warning
// and the closing screen as well as it can, by the values the emulator holds; NO_COLOR and a
// terminal without colours get no colour at all.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <string>
#include <vector>

#include "tests/e2e/interview_answers.h"
#include "tests/e2e/pty_session.h"
#include "tests/e2e/screen_colours.h"
#include "testing/test_files.h"

namespace holventa::e2e {
namespace {

class TerminalColours : public ::testing::Test {
 protected:
  TempFolder folder_;
  std::string dir_ = folder_.path.string();
};

// The select graphic rendition sequences in `output` that set a colour (30-49, 90-107: palette,
// 256-colour and direct forms, and the resets to the default colours).
std::vector<std::string> ColourCodes(const std::string& output) {
  std::vector<std::string> found;
  for (size_t at = output.find("\x1b["); at != std::string::npos;
       at = output.find("\x1b[", at + 2)) {
    size_t end = at + 2;
    while (end < output.size() && (std::isdigit(static_cast<unsigned char>(output[end])) ||
                                   output[end] == ';' || output[end] == ':')) {
      ++end;
    }
    if (end == output.size() || output[end] != 'm') continue;
    const std::string params = output.substr(at + 2, end - at - 2);
    size_t from = 0;
    for (;;) {
      const size_t to = params.find_first_of(";:", from);
      const std::string p = params.substr(from, to == std::string::npos ? to : to - from);
      const int n = p.empty() ? 0 : std::stoi(p);
      if ((n >= 30 && n <= 49) || (n >= 90 && n <= 107)) {
        found.push_back(output.substr(at + 1, end - at));
        break;
      }
      if (to == std::string::npos) break;
      from = to + 1;
    }
  }
  return found;
}

// The first prompt, the heavy smoker's blinking "WHAT A BAD HABIT !", and (in a second run) the
// closing screen, which stays on the terminal after the program has ended.
TEST_F(TerminalColours, EachTerminalShowsTheScreenInItsBestColours) {
  struct Row {
    const char* name;
    std::string term;
    bool noColour;
    CellLook frame, blinking, band, line;
  } rows[] = {
      {"256 colours: the cube's entries nearest to the PC's", "xterm-256color", false, kCyanOnBlue,
       kBlinkingCyanOnBlue, kLightGreenOnCyan, kWhiteOnBlack},
      {"256 colours without blink: bold",
       "gnome-256color",
       false,
       kCyanOnBlue,
       {37, 19, true},
       kLightGreenOnCyan,
       kWhiteOnBlack},
      {"direct colour: the PC's own values",
       "konsole-direct",
       false,
       {Rgb(0x00AAAA), Rgb(0x0001AA)},
       {Rgb(0x00AAAA), Rgb(0x0001AA), false, true},
       {Rgb(0x55FF55), Rgb(0x00AAAA)},
       {Rgb(0xFFFFFF), Rgb(0x000100)}},
      {"16 colours: the palette",
       "xterm-16color",
       false,
       {6, 4},
       {6, 4, false, true},
       {10, 6},
       {15, 0}},
      {"8 colours: bright is bold",
       "linux",
       false,
       kCyanOnBlue8,
       {6, 4, false, true},
       {2, 6, true},
       {7, 0, true}},
      {"8 colours without blink: bold and underlined",
       "gnome",
       false,
       kCyanOnBlue8,
       {6, 4, true, false, true},
       {2, 6, true},
       {7, 0, true}},
      {"NO_COLOR: the terminal's own colours, blinking blinks",
       "xterm-256color",
       true,
       {},
       {kDefault, kDefault, false, true},
       {},
       {}},
      {"NO_COLOR without blink: bold",
       "gnome-256color",
       true,
       {},
       {kDefault, kDefault, true},
       {},
       {}},
      {"a terminal without colours", "vt220", false, {}, {kDefault, kDefault, false, true}, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Launch launch;
    if (row.noColour) launch.env = {{"NO_COLOR", "1"}};
    {
      PtySession s(HOLQUEST_BINARY, dir_, launch, 25, 80, "C.UTF-8", row.term);
      ASSERT_TRUE(s.waitForPrompt("Enter your complete name", 10, 44)) << s.screenText();
      for (auto [r, c] : {std::pair{1, 1}, {1, 30}, {4, 1}, {10, 44}, {25, 80}}) {
        EXPECT_EQ(s.look(r, c), row.frame) << r << "," << c;
      }
      s.type(kIdentityAnswers + "40\r12\r8\rY\r20\r\r");
      ASSERT_TRUE(s.waitForPrompt("To continue, press ENTER.", 20, 26)) << s.screenText();
      ASSERT_EQ(s.row(18).substr(15, 44), "*******      WHAT A BAD HABIT !      *******");
      EXPECT_EQ(s.look(18, 16), row.blinking);
      EXPECT_EQ(s.look(18, 40), row.blinking);
      EXPECT_EQ(s.look(20, 1), row.frame);  // the colours are set back after the warning
      s.type("\x03");
      EXPECT_EQ(s.waitForExit(), 130);
      if (row.frame == CellLook{}) {
        EXPECT_EQ(ColourCodes(s.output()), std::vector<std::string>{});
      }
    }
    {
      PtySession s(HOLQUEST_BINARY, dir_, launch, 25, 80, "C.UTF-8", row.term);
      ASSERT_TRUE(s.waitFor("Enter your complete name"));
      s.type(kIdentityAnswers + "40\r12\r8\rN\rN\rN\r0\r3\rN\rN\rN\r");
      EXPECT_EQ(s.waitForExit(), 0);
      ASSERT_NE(s.row(22).find("PROGRAM HOLVENTA version 1.0"), std::string::npos)
          << s.screenText();
      EXPECT_EQ(s.look(21, 1), row.band);
      EXPECT_EQ(s.look(23, 80), row.band);
      EXPECT_EQ(s.look(22, 45), row.line);
      EXPECT_EQ(s.look(22, 72), row.line);
      EXPECT_EQ(s.look(11, 1), row.frame);
      if (row.frame == CellLook{}) {
        EXPECT_EQ(ColourCodes(s.output()), std::vector<std::string>{});
      }
    }
  }
}

}  // namespace
}  // namespace holventa::e2e
