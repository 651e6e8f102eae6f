// The lines holquest writes on standard error when it ends while its printer was not ready (the
// run ended at the printer message): what the last failure was; and for a document that was not
// printed whole, what of it was. What became of the answers is the journal's line, below them
// (quest/kept_interview.h).
#pragma once

#include <string>
#include <string_view>

namespace holventa {

// "holquest: the printer cups:Office was not ready: the queue is stopped\n".
std::string PrinterNotReadyLines(std::string_view printer, std::string_view lastFailure);

// "holquest: the program order was printed only in part (its first 7 lines): printer
// PRINTER.TXT cannot be written: File too large\n", or "... was not printed: ..." when none of
// its lines was; `why` empty leaves the reason to the line that gives it.
std::string DocumentNotPrintedLine(std::string_view title, int linesPrinted, std::string_view why);

}  // namespace holventa
