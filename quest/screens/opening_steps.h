// The opening steps that holquest's screens share, whichever part of the interview they belong
// to: the questions, the evaluation and the order steps all start screens this way.
#pragma once

#include "console/console.h"

namespace holventa {

// *clear* and a blank line; *clear* and a hint screen (which clears again: the question's first
// step is written as the question writes it).
void ClearAndBlankLine(Console& c);
void ClearAndCapitalHint(Console& c);
void ClearAndNumberHint(Console& c);
void ClearAndRarelyOftenHint(Console& c);

}  // namespace holventa
