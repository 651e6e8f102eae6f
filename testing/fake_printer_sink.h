// A printer for tests: keeps the printed lines and fails on cue.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/printer.h"

namespace holventa {

// Keeps the printed lines; fails on cue, for tests.
class FakePrinterSink : public PrinterSink {
 public:
  void writeLine(std::string_view line) override;
  // The n-th line written from now on (from 1) fails, once; with `always`, it and every later one.
  void failAtLine(int n, bool always = false);
  void failAlways() { failAtLine(1, true); }
  void stopFailing() {
    failAt_ = 0;
    always_ = false;
  }
  const std::vector<std::string>& lines() const { return lines_; }
  int failures() const { return failures_; }

 private:
  std::vector<std::string> lines_;
  int failAt_ = 0;
  bool always_ = false;
  int failures_ = 0;
};

}  // namespace holventa
