// The summary report: the screen that asks for the printer, then the report on paper, block by
// block, from the counters of the evaluation. A printer failure surfaces as PrinterFault; the
// printer trap of the interview catches it, shows PrinterErrorPause (order_common.h) and starts
// the report over.
#pragma once

#include "console/console.h"
#include "console/printer.h"
#include "quest/sheet/answer_sheet.h"

namespace holventa {

// The report screen and its pause, then the printed report, then the clear and blank line that
// lead to the order steps. Adds 1 to `reportLineCount` for each counted block it prints.
void SummaryReport(Console& c, AnswerSheet& sheet, Printer& printer);

// A count times a single-precision factor (0.7f, 0.9f), the product taken exactly and brought to
// the nearest whole number: 5 x 0.7f is 3.49999994 and prints 3.
float Scaled(float count, float factor);

}  // namespace holventa
