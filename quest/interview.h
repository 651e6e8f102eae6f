// holquest's one straight path: the frame, the question sections in order, and the end.
#pragma once

#include "console/console.h"
#include "quest/sheet/answer_sheet.h"

namespace holventa {

// Runs the interview on `c` to its end; ends by throwing RunEnded (through closingScreen) or
// BreakPressed.
[[noreturn]] void RunInterview(Console& c, AnswerSheet& sheet);

}  // namespace holventa
