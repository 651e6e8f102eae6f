// Moisture, mould, basement and humidifiers: dry air, condensation, mildew and dark spots, the
// basement's floods, floor and pump, the furnace humidifier with its setting and cleaning, and the
// portable humidifier. Reads `humidityLow` and `heatingSystem` of the heating section.
#pragma once

#include "console/console.h"
#include "quest/sheet/answer_sheet.h"

namespace holventa {

void AskMoisture(Console& c, AnswerSheet& sheet);

}  // namespace holventa
