// The second section: age, the hours at home and at work, the share of the day at home, and
// smoking: the user's own, other smokers at home and discomfort in smoke.
#pragma once

#include "console/console.h"
#include "quest/sheet/answer_sheet.h"

namespace holventa {

void AskProfile(Console& c, AnswerSheet& sheet);

}  // namespace holventa
