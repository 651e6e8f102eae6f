/*
 * Walks the user through writing the personal data file, then shows the file's name above the
 * drive's listing for it so that the two can be compared. AnswerSheet carries the state between
 * tries: the file name, which gains the drive prefix on the first try, and the flag that
 * DiskErrorPause sets so that the next DataFileStep leaves the name alone.
 */
#include "quest/order/data_file.h"

#include "console/disk_name.h"
#include "quest/order/data_file_format.h"
#include "quest/order/order_common.h"
#include "quest/screens/opening_steps.h"

namespace holventa {

void DataFileStep(Console& c, AnswerSheet& s, Drive& drive) {
  ClearAndBlankLine(c);
  c.line(Indented(12, "...writing the computerized file in drive A:"));
  c.blankLine();
  c.line("Here is the step involving the writing of your personal file in drive A:");
  c.line("(including your coded environmental problems handled by the computer)");
  c.blankLine();
  c.line(Indented(8, "After that is done, your disk needs to be correctly identified"));
  c.line(std::string(11, ' '));
  c.line(Indented(10, "...if there is an error, you will have to restart...") + " ");
  c.blankLine();
  c.line(Indented(7, "When drive A:  is  ready, with a correctly formatted") + " ");
  c.line(Indented(19, "disk inserted, press ENTER..."));
  c.blankLine();
  c.tab(39);
  Pause(c, s);

  // Once only: after a failure the name already holds the prefix.
  if (s.dataFileRetried == 0.0f) s.dataFileName = std::string(kDrivePrefix) + s.dataFileName;
  WriteDataFile(drive, s, c.clock());

  c.clear();
  c.locate(9, 2);
  c.line("If the operation was done correctly, you should see the name");
  c.line("of your personal data file twice in the five following lines:");
  c.blankLine();
  c.line(s.dataFileName);
  c.blankLine();
  for (const std::string& l : ListingLines(drive.list(s.dataFileName))) c.line(l);
  c.text(Indented(16, "press ENTER to continue..."));
  Pause(c, s);
}

void DiskErrorPause(Console& c, AnswerSheet& s) {
  c.line("SERIOUS ERROR: PLACE AN UNPROTECTED FORMATTED DISK IN DRIVE A:");
  c.text(Indented(1, "to continue press enter..."));
  Pause(c, s);
  // Must be set before DataFileStep runs again, or the prefix would be added twice.
  s.dataFileRetried = 1;
}

}  // namespace holventa
