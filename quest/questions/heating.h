// Heating, appliances and air: the central heating, the months of heating and of summer, the oven
// and the water heater, the air exchanger and conditioner, and the humidity readings of the cold
// season. `heatingSystem` steers the humidifier and duct questions further on, `humidityLow` the
// dry-air question right after this section.
#pragma once

#include "console/console.h"
#include "quest/sheet/answer_sheet.h"

namespace holventa {

void AskHeating(Console& c, AnswerSheet& sheet);

}  // namespace holventa
