// A picture of the screen model as SVG, for the README: each cell 9 by 16 pixels as on the VGA text
// screen, one rectangle per run of equal colours, the characters as their code page 437 glyphs in a
// monospace font, each in its own column. Blinking text is drawn steady in its colour.
#pragma once

#include <string>

#include "console/screen.h"

namespace holventa {

std::string ScreenSvg(const Screen& screen);

// holintro's title screen as the user sees it at its pause.
Screen HolintroTitleScreen();

}  // namespace holventa
