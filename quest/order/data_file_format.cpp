/*
 * Turns the answer sheet into the lines of the data file by looking up each line's kind in the
 * shared layout, and sends them to the drive in order.
 */
#include "quest/order/data_file_format.h"

#include "console/number_format.h"

namespace holventa {
namespace {

// A number line: the number format with its trailing blank, as on the screen.
std::string NumberLine(float x) {
  return FormatNumber(x) + " ";
}

}  // namespace

std::string DataFileLine(int n, const AnswerSheet& s, Clock& clock) {
  if (n < 1 || n > kDataFileLines) return {};
  // Line n sits at index n - 1, so the range check above must come first.
  const LayoutLine& row = DataFileLayout()[static_cast<size_t>(n - 1)];
  switch (row.kind) {
    case LineKind::kProductName:
      return std::string(kDataFileProductName);
    case LineKind::kEndMarker:
      return std::string(kDataFileEndMarker);
    case LineKind::kText:
      // TextOf gives null for other kinds; the case label makes the dereference valid.
      return *TextOf(s, row);
    case LineKind::kNumber:
      return NumberLine(*NumberOf(s, row));
    case LineKind::kTimeOfDay:
      return FormatTime(clock.time());
    case LineKind::kReservedText:
      return {};
    case LineKind::kReservedNumber:
      return NumberLine(0);
  }
  return {};
}

void WriteDataFile(Drive& drive, const AnswerSheet& s, Clock& clock) {
  const std::unique_ptr<DriveFile> file = drive.create(s.dataFileName);
  for (int n = 1; n <= kDataFileLines; ++n) file->writeLine(DataFileLine(n, s, clock));
  // Reached only when the lines were written without a throw.
  file->commit();
}

}  // namespace holventa
