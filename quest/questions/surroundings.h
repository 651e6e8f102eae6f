// Surroundings, parasites, water and filters: a polluting factory nearby, what a humidifier leaves
// and does, parasites and pesticides, the drinking water and its filter, indoor air filters, the
// forced-air ducts and glues. Reads `heatingSystem` of the heating section.
#pragma once

#include "console/console.h"
#include "quest/sheet/answer_sheet.h"

namespace holventa {

void AskSurroundings(Console& c, AnswerSheet& sheet);

}  // namespace holventa
