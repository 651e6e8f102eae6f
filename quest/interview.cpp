#include "quest/interview.h"

#include "quest/evaluation/evaluation.h"
#include "quest/evaluation/summary_report.h"
#include "quest/order/data_file.h"
#include "quest/order/disk_label.h"
#include "quest/order/order_common.h"
#include "quest/order/order_letter.h"
#include "quest/order/other_country.h"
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
  Printer printer(devices.printer);
  c.screenFrame();
  if (AskIdentity(c, sheet, random) == Location::kOtherCountry) {
    OrderProgramForOtherCountry(c, sheet, printer);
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
  EvaluateReportAndOrderLetter(c, sheet, printer);
  DataFileAndLabel(c, sheet, printer, devices.drive);
}

void EvaluateReportAndOrderLetter(Console& c, AnswerSheet& sheet, Printer& printer) {
  Evaluate(sheet);  // once: a report that starts over prints the same counters
  // The printer trap. A printer failure abandons the output, shows its message under the screen,
  // waits for ENTER and starts the summary report over from its first screen, as often as it
  // happens. The report sets the trap after its pause, before the first printed line, and only
  // printing can fail, so the loop around the whole report is that trap. It stays in force after
  // the report: a failure while the order letter prints starts the report over too, and the
  // order step after it keeps the answers given so far.
  for (;;) try {
      SummaryReport(c, sheet, printer);
      OrderCompleteReport(c, sheet, printer);
      return;
    } catch (const PrinterFault&) {
      printer.abandon();
      PrinterErrorPause(c, sheet);
    }
}

void DataFileAndLabel(Console& c, AnswerSheet& sheet, Printer& printer, Drive& drive) {
  // The disk-error trap, which replaces the printer trap from here to the end of the run. A disk
  // failure, or a printer failure while the label prints, shows its message at the cursor, waits
  // for ENTER and starts the data-file step over: the file is written anew, the label printed
  // anew. The step clears the window and writes a blank line before it sets the trap; neither
  // can fail, so the loop around the whole step is that trap.
  for (;;) try {
      DataFileStep(c, sheet, drive);
      EnvelopeChecklistAndLabel(c, sheet, printer);
    } catch (const DiskFault&) {
      DiskErrorPause(c, sheet);
    } catch (const PrinterFault&) {
      printer.abandon();
      DiskErrorPause(c, sheet);
    }
}

}  // namespace holventa
