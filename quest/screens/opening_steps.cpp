/*
 * Clears the console, then writes a blank line or one hint; taking only the console lets a
 * question name each as its `.screen`.
 */
#include "quest/screens/opening_steps.h"

namespace holventa {

void ClearAndBlankLine(Console& c) {
  c.clear();
  c.blankLine();
}

void ClearAndCapitalHint(Console& c) {
  c.clear();
  c.msgCapitalHint();
}

void ClearAndNumberHint(Console& c) {
  c.clear();
  c.msgNumberHint();
}

void ClearAndRarelyOftenHint(Console& c) {
  c.clear();
  c.msgRarelyOftenHint();
}

}  // namespace holventa
