// The lines holquest writes on standard error when it ends while its printer was not ready (the
// run ended at the printer message): what the last failure was. What became of the answers is
// the journal's line, below it (quest/kept_interview.h).
#pragma once

#include <string>
#include <string_view>

namespace holventa {

// "holquest: the printer cups:Office was not ready: the queue is stopped\n".
std::string PrinterNotReadyLines(std::string_view printer, std::string_view lastFailure);

}  // namespace holventa
