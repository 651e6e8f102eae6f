// The personal data file: the whole answer sheet, the counters and the order data, 202 lines in
// a fixed order, for the laboratory's program. Each line is code page 437 text ended by CR LF; a
// number is written in the number format with its blank after it. What each line holds is the
// layout's (data_file_layout.h), which the laboratory's reader shares. The screens that write the
// file are the data-file step's (data_file.h).
#pragma once

#include <string>

#include "console/clock.h"
#include "console/drive.h"
#include "quest/order/data_file_layout.h"
#include "quest/sheet/answer_sheet.h"

namespace holventa {

// Line n (from 1) of the data file as it is written now, without its line end. Line 4 reads the
// clock.
std::string DataFileLine(int n, const AnswerSheet& s, Clock& clock);

// Writes the file "A:\..." of `dataFileName` in one pass: create, the 202 lines each ended by
// CR LF, commit. Throws DiskFault.
void WriteDataFile(Drive& drive, const AnswerSheet& s, Clock& clock);

}  // namespace holventa
