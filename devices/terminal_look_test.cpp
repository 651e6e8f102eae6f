#include "devices/terminal_look.h"

#include <gtest/gtest.h>

namespace holventa {
namespace {

constexpr LookMode kNone{ColourDepth::kNone, true};
constexpr LookMode kNoneNoBlink{ColourDepth::kNone, false};
constexpr LookMode k8{ColourDepth::k8, true};
constexpr LookMode k8NoBlink{ColourDepth::k8, false};
constexpr LookMode k16{ColourDepth::k16, true};
constexpr LookMode k256{ColourDepth::k256, true};
constexpr LookMode k256NoBlink{ColourDepth::k256, false};
constexpr LookMode kDirect{ColourDepth::kDirect, true};

TEST(TerminalLook, EachTerminalShowsTheScreensColoursAsWellAsItCan) {
  struct Row {
    const char* name;
    int fg, bg;
    LookMode mode;
    TerminalLook look;
  } rows[] = {
      {"the dialogue, 256 colours", 3, 9, k256, {37, 19}},
      {"the closing band, 256 colours", 10, 11, k256, {83, 37}},
      {"the closing line, 256 colours", 15, 0, k256, {231, 16}},
      {"an unwritten cell, 256 colours", 7, 0, k256, {248, 16}},
      {"blinking, 256 colours", 19, 9, k256, {37, 19, false, true}},
      {"blinking on a 256-colour terminal that cannot", 19, 9, k256NoBlink, {37, 19, true}},
      {"the dialogue, direct colour", 3, 9, kDirect, {0x00AAAA, 0x0001AA}},
      {"the closing band, direct colour", 10, 11, kDirect, {0x55FF55, 0x00AAAA}},
      {"black, direct colour", 15, 0, kDirect, {0xFFFFFF, 0x000100}},
      {"the dialogue, 16 colours", 3, 9, k16, {6, 4}},
      {"light green, 16 colours", 10, 11, k16, {10, 6}},
      {"the dialogue, 8 colours", 3, 9, k8, {6, 4}},
      {"light green is bold green, 8 colours", 10, 11, k8, {2, 6, true}},
      {"blinking, 8 colours", 19, 9, k8, {6, 4, false, true}},
      {"blinking on an 8-colour terminal that cannot", 19, 9, k8NoBlink, {6, 4, true, false, true}},
      {"no colour: the terminal's own", 3, 9, kNone, {}},
      {"no colour: bright is not bold", 15, 0, kNone, {}},
      {"no colour: blinking", 19, 9, kNone, {-1, -1, false, true}},
      {"no colour, no blink: bold", 19, 9, kNoneNoBlink, {-1, -1, true}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TerminalLook look = LookOf(row.fg, row.bg, row.mode);
    EXPECT_EQ(look.fg, row.look.fg);
    EXPECT_EQ(look.bg, row.look.bg);
    EXPECT_EQ(look.bold, row.look.bold);
    EXPECT_EQ(look.blink, row.look.blink);
    EXPECT_EQ(look.underline, row.look.underline);
  }
}

// With 256 colours every text colour is the nearest entry of xterm's cube or grey ramp to the PC's
// own value, never one of the 16 entries that a theme redefines.
TEST(TerminalLook, TheSixteenColoursInTheCubeAreTheNearestToThePcs) {
  const int expected[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                            240, 63, 83, 87, 203, 207, 227, 231};
  const std::uint32_t xterm[16] = {0x000000, 0x0000AF, 0x00AF00, 0x00AFAF, 0xAF0000, 0xAF00AF,
                                   0xAF5F00, 0xA8A8A8, 0x585858, 0x5F5FFF, 0x5FFF5F, 0x5FFFFF,
                                   0xFF5F5F, 0xFF5FFF, 0xFFFF5F, 0xFFFFFF};
  for (int colour = 0; colour < 16; ++colour) {
    SCOPED_TRACE(colour);
    EXPECT_EQ(LookOf(colour, 0, k256).fg, expected[colour]);
    // Each entry is within 13 of the PC's value in every component.
    for (int shift : {16, 8, 0}) {
      const int pc = static_cast<int>(kTextModeRgb[colour] >> shift & 0xFF);
      const int cube = static_cast<int>(xterm[colour] >> shift & 0xFF);
      EXPECT_LE(std::abs(pc - cube), 13);
    }
  }
}

}  // namespace
}  // namespace holventa
