// holquest's one straight path: the frame, the question sections in order, the evaluation, the
// summary report and the order path, and the end.
#pragma once

#include "console/console.h"
#include "console/drive.h"
#include "console/printer.h"
#include "quest/sheet/answer_sheet.h"

namespace holventa {

// The devices a run uses besides the screen, the keyboard and the clock.
struct Devices {
  PrinterSink& printer;
  Drive& drive;
};

// Runs the interview on `c` to its end; ends by throwing RunEnded (through closingScreen) or
// BreakPressed.
[[noreturn]] void RunInterview(Console& c, AnswerSheet& sheet, const Devices& devices);

// What follows the last question: the evaluation, then the summary report and the order letter
// under the printer trap, which starts the report over after every printer failure.
void EvaluateReportAndOrderLetter(Console& c, AnswerSheet& sheet, Printer& printer);

// The order path from the data-file step to the end, under the disk-error trap.
[[noreturn]] void DataFileAndLabel(Console& c, AnswerSheet& sheet, Printer& printer, Drive& drive);

}  // namespace holventa
