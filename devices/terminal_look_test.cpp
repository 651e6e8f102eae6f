/*
 * Checks LookOf, which turns a text colour and background into terminal colours and attributes, in
 * two ways. A table pins whole looks for chosen pairs at each colour depth, with and without
 * blinking. A second test walks the sixteen text colours at 256 colours, then measures each entry
 * against the PC's value through a separate formula for xterm's palette, so a wrong number in the
 * expected list can be caught too.
 */
#include "devices/terminal_look.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace holventa {
namespace {

// The second value says whether the terminal can blink; the NoBlink variants exercise what stands
// in for blinking.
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
    // In the order fg, bg, bold, blink, underline; what a row leaves out is expected at its
    // default. Backgrounds 9 and 11 are expected as 1 and 3: entries 19 and 37. Without blinking,
    // bold stands in, and at 8 colours, where bold already marks a bright colour, underline is
    // expected as well.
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

// The colour xterm shows for entry 16-255 of its 256-colour palette: a 6x6x6 cube, then 24 greys.
std::uint32_t XtermRgb(int entry) {
  // The multiplication copies one grey level into all three components: 248 gives 8 + 160 = 0xA8,
  // so 0xA8A8A8.
  if (entry >= 232) return 0x010101u * static_cast<std::uint32_t>(8 + 10 * (entry - 232));
  const std::uint32_t level[6] = {0, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};
  const int i = entry - 16;
  // Red, green and blue are the base-6 digits of i: entry 130 gives 114, digits 3, 1, 0, so
  // 0xAF5F00.
  return level[i / 36] << 16 | level[i / 6 % 6] << 8 | level[i % 6];
}

// With 256 colours every text colour, and every background, is the nearest entry of xterm's cube
// or grey ramp to the PC's own value (within 13 in each component), never one of the 16 entries
// that a theme redefines.
TEST(TerminalLook, TheSixteenColoursInTheCubeAreTheNearestToThePcs) {
  const int expected[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                            240, 63, 83, 87, 203, 207, 227, 231};
  // The text-mode palette: black, blue, green, cyan, red, magenta, brown, light grey, dark grey
  // and the bright seven.
  const std::uint32_t pc[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  for (int colour = 0; colour < 16; ++colour) {
    SCOPED_TRACE(colour);
    // Adding 16 makes the colour blink, which must not change its entry.
    std::vector<int> shown = {LookOf(colour, 0, k256).fg, LookOf(colour + 16, 0, k256).fg};
    // Backgrounds have only the colours 0-7.
    if (colour < 8) shown.push_back(LookOf(7, colour, k256).bg);
    for (const int entry : shown) {
      EXPECT_EQ(entry, expected[colour]);
      // Must stop the test here: a smaller entry would give XtermRgb a negative index.
      ASSERT_GE(entry, 16);
      ASSERT_LE(entry, 255);
      for (int shift : {16, 8, 0}) {
        const int want = static_cast<int>(pc[colour] >> shift & 0xFF);
        const int got = static_cast<int>(XtermRgb(entry) >> shift & 0xFF);
        EXPECT_LE(std::abs(want - got), 13) << "entry " << entry;
      }
    }
  }
}

}  // namespace
}  // namespace holventa
