// The laboratory's reader of personal data files. A file is read strictly by the layout that
// holquest writes it by (quest/order/data_file_layout.h): 202 lines, each ended by CR LF and
// nothing after the last; code page 437 text without control characters; each number in the
// number format with its blank after it, exactly as the writer puts it; the fixed lines as they
// stand. Every line that does not fit is told, with what was expected there and what stands
// there; a file cut short, damaged or of another kind is read as far as it goes and never
// stops the reader.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "quest/order/data_file_layout.h"
#include "quest/sheet/answer_sheet.h"

namespace holventa {

// The largest data file: 202 lines of the line editor's 255 characters, each with CR LF. Beyond
// it a file is no data file, and a reader need not hold more of it than this and a byte.
inline constexpr size_t kLargestDataFile = 202 * (255 + 2);

struct LineFault {
  int line = 0;          // 1 to 203 (203: what follows line 202)
  std::string expected;  // "age as a number in the number format (\" 45 \")"
  std::string found;     // what stands there, quoted, in UTF-8 with control bytes escaped
};

struct DataFileReading {
  // The lines read, without their line ends, in code page 437: all 202 when the file is good.
  std::vector<std::string> lines;
  std::vector<LineFault> faults;
  bool good() const { return faults.empty(); }
};

// Reads the bytes of one file. A file longer than kLargestDataFile is read up to there.
DataFileReading ReadDataFile(std::string_view bytes);

// The answer sheet that a good file carries: every field of the file as it stands there (a
// number as the value its text reads as), every other field at its start value.
AnswerSheet SheetOf(const DataFileReading& good);

// A number line of a good file (" 2E+07 ", " .35 ", "-1.5E-07 ") as a plain decimal
// ("20000000", "0.35", "-0.00000015").
std::string PlainDecimal(std::string_view numberLine);

// Code page 437 text as UTF-8, quoted, with control bytes shown as \xNN and at most `limit`
// characters of it followed by "...": how a line's bytes are shown in a fault.
std::string Shown(std::string_view cp437, size_t limit = 60);

}  // namespace holventa
