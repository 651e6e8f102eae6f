// The text screen's colours as the end-to-end tests see them, by value.
#pragma once

#include "tests/e2e/pty_session.h"

namespace holventa::e2e {

// Under xterm-256color: the entries of xterm's 256-colour cube and grey ramp nearest to the PC's
// own colours, never one of the 16 entries that a theme redefines. Entry 37 is 00AFAF (the PC's
// cyan is 00AAAA), 19 is 0000AF (blue, 0000AA), 83 is 5FFF5F (light green, 55FF55), 231 FFFFFF,
// 248 A8A8A8 (light grey, AAAAAA), 16 000000.
constexpr CellLook kCyanOnBlue{37, 19};
constexpr CellLook kBlinkingCyanOnBlue{37, 19, false, true};
constexpr CellLook kLightGreenOnCyan{83, 37};
constexpr CellLook kWhiteOnBlack{231, 16};
constexpr CellLook kGreyOnBlack{248, 16};

// On an 8-colour terminal (TERM=linux): the palette's cyan (6) and blue (4); the bright colours
// are bold.
constexpr CellLook kCyanOnBlue8{6, 4};

}  // namespace holventa::e2e
