/*
 * Counts down to the cued line and throws before storing it, so a failed line is missing from
 * lines().
 */
#include "testing/fake_printer_sink.h"

namespace holventa {

void FakePrinterSink::writeLine(std::string_view line) {
  if (failAt_ > 0) {
    if (--failAt_ == 0) {
      ++failures_;
      if (always_) failAt_ = 1;
      throw PrinterFault("printer not ready");
    }
  }
  lines_.emplace_back(line);
}

void FakePrinterSink::failAtLine(int n, bool always) {
  failAt_ = n;
  always_ = always;
}

}  // namespace holventa
