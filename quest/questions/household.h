// The third section: the household, the rooms, dust, the symptom list and where the symptoms are
// worst. A user without symptoms who will not answer for someone else ends the run here.
#pragma once

#include "console/console.h"
#include "quest/sheet/answer_sheet.h"

namespace holventa {

// Sets the six symptom flags on every path that goes on; ends the run (closingScreen) on the
// continue screen's "N".
void AskHousehold(Console& c, AnswerSheet& sheet);

}  // namespace holventa
