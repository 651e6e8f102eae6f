#include "quest/interview.h"

#include "quest/questions/identity.h"

namespace holventa {

void RunInterview(Console& c, AnswerSheet& sheet) {
  RandomGenerator random;
  c.screenFrame();
  if (AskIdentity(c, sheet, random) == Location::kOtherCountry) {
    // The program order for other countries is not there yet: the run ends here.
    c.closingScreen();
  }
  c.closingScreen();
}

}  // namespace holventa
