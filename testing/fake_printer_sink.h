// A printer for tests: keeps the printed lines and fails on cue.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/printer.h"

namespace holventa {

// Keeps the printed lines and the titles of the documents; fails on cue.
class FakePrinterSink : public PrinterSink {
 public:
  void beginDocument(std::string_view title) override { open_ = title; }
  void writeLine(std::string_view line) override;
  void endDocument() override { documents_.push_back(open_); }
  void abandonDocument() override { abandoned_.push_back(open_); }
  // The n-th line written from now on (from 1) fails, once; with `always`, it and every later one.
  void failAtLine(int n, bool always = false);
  void failAlways() { failAtLine(1, true); }
  void stopFailing() {
    failAt_ = 0;
    always_ = false;
  }
  const std::vector<std::string>& lines() const { return lines_; }
  int failures() const { return failures_; }
  // The titles of the documents completed and of those dropped part-way, in order.
  const std::vector<std::string>& documents() const { return documents_; }
  const std::vector<std::string>& abandoned() const { return abandoned_; }

 private:
  std::vector<std::string> lines_;
  std::string open_;
  std::vector<std::string> documents_, abandoned_;
  int failAt_ = 0;
  bool always_ = false;
  int failures_ = 0;
};

}  // namespace holventa
