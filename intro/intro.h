// holintro: the four introduction screens (the title, the environment text, what the program does
// free and what the complete report offers, the note on printer and disk), each left by ENTER.
// It sets no display mode and no window of its own: the screen is as the program found it.
#pragma once

#include "console/console.h"

namespace holventa {

// Runs the four screens and returns after the last pause, the note still on the screen.
void RunIntro(Console& c);

}  // namespace holventa
