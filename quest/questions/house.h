// The fifth section: feeling better away from home, the age of the house, renovation,
// insulation, and the kitchen and bathroom fans with their use.
#pragma once

#include "console/console.h"
#include "quest/sheet/answer_sheet.h"

namespace holventa {

void AskHouse(Console& c, AnswerSheet& sheet);

}  // namespace holventa
