#include "quest/interview.h"

#include "quest/order/data_file.h"
#include "quest/order/disk_label.h"
#include "quest/order/other_country.h"
#include "quest/questions/identity.h"

namespace holventa {

void RunInterview(Console& c, AnswerSheet& sheet, const Devices& devices) {
  RandomGenerator random;
  Printer printer(devices.printer);
  c.screenFrame();
  if (AskIdentity(c, sheet, random) == Location::kOtherCountry) {
    OrderProgramForOtherCountry(c, sheet, printer);
  }
  c.closingScreen();
}

void DataFileAndLabel(Console& c, AnswerSheet& sheet, Printer& printer, Drive& drive) {
  // The disk-error trap, from the data-file step's explanation to the end of the run. A disk
  // failure, or a printer failure while the label prints, shows its message at the cursor, waits
  // for ENTER and starts the step over: the file is written anew, the label printed anew. The
  // step clears the window and writes a blank line before it sets the trap; neither can fail, so
  // the loop around the whole step is that trap.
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
