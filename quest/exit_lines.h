// The lines holquest writes on standard error when it ends while its printer was not ready (the
// run ended at the printer message): what the last failure was, and what became of the answers.
#pragma once

#include <string>
#include <string_view>

namespace holventa {

// "holquest: the printer cups:Office was not ready: the queue is stopped\n" and the line on the
// answers, each ended by a line feed.
std::string PrinterNotReadyLines(std::string_view printer, std::string_view lastFailure);

}  // namespace holventa
