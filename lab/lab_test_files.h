// Data files for hollab's tests: a random answer sheet as the interview could leave it, and the
// bytes holquest's writer makes of a sheet.
#pragma once

#include <random>
#include <string>

#include "quest/sheet/answer_sheet.h"

namespace holventa {

// Every field the data file carries filled at random: texts of code page 437's printable
// characters (0 to 255 of them), numbers that the number format holds (of every size from
// 1E-38 to 3E+38, whole ones and zero among them); the file's name and date in their shape.
AnswerSheet RandomSheet(std::mt19937& random);

// The file holquest writes of `s`, with the clock at 12:00:07.
std::string DataFileBytes(const AnswerSheet& s);

}  // namespace holventa
