// The end of the order path: the envelope checklist, the offer of a disk label, the label on the
// printer, and the closing screen. It runs under the data-file step's disk-error trap, which also
// takes a printer failure during the label.
#pragma once

#include "console/console.h"
#include "console/printer.h"
#include "quest/sheet/answer_sheet.h"

namespace holventa {

// The checklist and the label offer; "Q" ends at once, anything else prints the label first.
// Ends the run through closingScreen; throws PrinterFault while the label prints.
[[noreturn]] void EnvelopeChecklistAndLabel(Console& c, AnswerSheet& s, Printer& printer);

// The label, 11 lines, its sides at printer columns 6 and 50.
void PrintDiskLabel(Printer& p, const AnswerSheet& s);

}  // namespace holventa
