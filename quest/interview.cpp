#include "quest/interview.h"

#include "quest/questions/activities.h"
#include "quest/questions/habits.h"
#include "quest/questions/heating.h"
#include "quest/questions/identity.h"
#include "quest/questions/moisture.h"
#include "quest/questions/surroundings.h"

namespace holventa {

void RunInterview(Console& c, AnswerSheet& sheet) {
  RandomGenerator random;
  c.screenFrame();
  if (AskIdentity(c, sheet, random) == Location::kOtherCountry) {
    // The program order for other countries is not there yet: the run ends here.
    c.closingScreen();
  }
  // Heating to habits
  AskHeating(c, sheet);
  AskMoisture(c, sheet);
  AskActivities(c, sheet);
  AskSurroundings(c, sheet);
  AskHabits(c, sheet);
  // The evaluation, the report and the order path are not there yet: the run ends here.
  c.closingScreen();
}

}  // namespace holventa
