// The fourth section: the work environment, asked of users whose symptoms are worst at work
// (outside the home or at home), and the screen that recommends the complete report for it.
#pragma once

#include "console/console.h"
#include "quest/sheet/answer_sheet.h"

namespace holventa {

void AskWork(Console& c, AnswerSheet& sheet);

}  // namespace holventa
