// Household activities and pollutants: appliances, fires, the basement and its firewood, carpets,
// pets and birds, feathers, vacuuming, aerosols, the garage, solvents, woodwork and soldering, wild
// fish, old paint, lead dishes, mercury, and liver or kidney meals.
#pragma once

#include "console/console.h"
#include "quest/sheet/answer_sheet.h"

namespace holventa {

void AskActivities(Console& c, AnswerSheet& sheet);

}  // namespace holventa
