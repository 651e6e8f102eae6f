// The data-file step of the order: the explanation and its pause, the personal data file written
// on drive A: (its format is data_file_format.h), the proof listing and its pause; and the message
// of the disk-error trap that starts the step over.
#pragma once

#include "console/console.h"
#include "console/drive.h"
#include "quest/sheet/answer_sheet.h"

namespace holventa {

// The explanation and its pause, the drive prefix (once), the file, the proof listing and its
// pause. Throws DiskFault; the caller's disk-error trap handles it.
void DataFileStep(Console& c, AnswerSheet& s, Drive& drive);

// The disk-error trap's message and pause, at the cursor; from now on the prefix is not added
// again.
void DiskErrorPause(Console& c, AnswerSheet& s);

}  // namespace holventa
