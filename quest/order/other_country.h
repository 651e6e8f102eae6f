// The order of a program version for a user of none of the six served countries: three
// questions, the order letter on the whole screen (and on paper when there is a printer), what to
// send, how to try the questionnaire, and the closing screen. No error trap covers this path.
#pragma once

#include "console/console.h"
#include "console/printer.h"
#include "quest/sheet/answer_sheet.h"

namespace holventa {

// Entered below the typed name of the country; ends the run through closingScreen.
[[noreturn]] void OrderProgramForOtherCountry(Console& c, AnswerSheet& s, Printer& printer);

}  // namespace holventa
