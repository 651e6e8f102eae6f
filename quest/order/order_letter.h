// The order of the complete report, after the summary report: the invitation, the disk and
// printer notes, the confirmation of the mailing address (with re-entry of the five fields), the
// tax-receipt question, the printer preparation and the printed order letter. The data-file step
// follows it; a printer failure is the summary report's to handle.
#pragma once

#include "console/console.h"
#include "console/printer.h"
#include "quest/sheet/answer_sheet.h"

namespace holventa {

// From the invitation to the last line of the printed letter. Throws PrinterFault.
void OrderCompleteReport(Console& c, AnswerSheet& s, Printer& printer);

// The order letter, 51 lines (two of them 80 characters long, each followed by an empty one).
void PrintOrderLetter(Printer& p, const AnswerSheet& s);

}  // namespace holventa
