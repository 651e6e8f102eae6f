#include "quest/interview.h"

#include "quest/evaluation/evaluation.h"
#include "quest/evaluation/summary_report.h"
#include "quest/questions/activities.h"
#include "quest/questions/habits.h"
#include "quest/questions/heating.h"
#include "quest/questions/house.h"
#include "quest/questions/household.h"
#include "quest/questions/identity.h"
#include "quest/questions/moisture.h"
#include "quest/questions/profile.h"
#include "quest/questions/surroundings.h"
#include "quest/questions/work.h"

namespace holventa {

void RunInterview(Console& c, AnswerSheet& sheet, const Devices& devices) {
  RandomGenerator random;
  c.screenFrame();
  if (AskIdentity(c, sheet, random) == Location::kOtherCountry) {
    // The program order for other countries is not there yet: the run ends here.
    c.closingScreen();
  }
  AskProfile(c, sheet);
  AskHousehold(c, sheet);
  AskWork(c, sheet);
  AskHouse(c, sheet);
  AskHeating(c, sheet);
  AskMoisture(c, sheet);
  AskActivities(c, sheet);
  AskSurroundings(c, sheet);
  AskHabits(c, sheet);

  // After the last question section.
  EvaluateAndReport(c, sheet, devices);
  c.closingScreen();
}

void EvaluateAndReport(Console& c, AnswerSheet& sheet, const Devices& devices) {
  Evaluate(sheet);  // once: a report that starts over prints the same counters
  Printer printer(devices.printer);
  // The printer trap. A printer failure abandons the output, shows its message under the screen,
  // waits for ENTER and starts the summary report over from its first screen, as often as it
  // happens. The report sets the trap after its pause, before the first printed line, and only
  // printing can fail, so the loop around the whole report is that trap. It stays in force after
  // the report: the order letter prints under it too, up to the data-file step.
  for (;;) try {
      SummaryReport(c, sheet, printer);
      break;
    } catch (const PrinterFault&) {
      printer.abandon();
      PrinterTrapMessage(c, sheet);
    }
}

}  // namespace holventa
