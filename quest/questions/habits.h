// Noise, habits, skin and final appraisal, the last questions of the interview: noise and
// shooting, drafts, a highway or a dump nearby, the years in the house, habits in the cold, hand
// washing, a de-humidifier, renovations, skin problems passed on (with an advice screen), wood,
// old paint, small children, plants, neon light, sun, and the user's own appraisal of the
// environment. Reads `age`, `householdSize`, `houseAge` and `renovated` of earlier sections.
#pragma once

#include "console/console.h"
#include "quest/sheet/answer_sheet.h"

namespace holventa {

void AskHabits(Console& c, AnswerSheet& sheet);

}  // namespace holventa
