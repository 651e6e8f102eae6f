// The personal data file: the whole answer sheet, the counters and the order data, 202 lines in
// a fixed order on the disk in drive A:, for the laboratory's program. Also the data-file step
// that writes it and shows the proof listing, and the message of its disk-error trap.
#pragma once

#include <string>
#include <vector>

#include "console/clock.h"
#include "console/console.h"
#include "console/drive.h"
#include "quest/sheet/answer_sheet.h"

namespace holventa {

inline constexpr int kDataFileLines = 202;

// Line n (from 1) of the data file as it is written now, without its line end. Line 4 reads the
// clock.
std::string DataFileLine(int n, const AnswerSheet& s, Clock& clock);

// Writes the file "A:\..." of `dataFileName` in one pass: create, the 202 lines each ended by
// CR LF, commit. Throws DiskFault.
void WriteDataFile(Drive& drive, const AnswerSheet& s, Clock& clock);

// The data-file step: the explanation and its pause, the drive prefix (once), the file, the
// proof listing and its pause. Throws DiskFault; the caller's disk-error trap handles it.
void DataFileStep(Console& c, AnswerSheet& s, Drive& drive);

// The disk-error trap's message and pause, at the cursor; from now on the prefix is not added
// again.
void DiskErrorPause(Console& c, AnswerSheet& s);

}  // namespace holventa
