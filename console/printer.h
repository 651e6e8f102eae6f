// The 80-column line printer. Text goes to the current line; a line that reaches column 80 gets
// its line end at once (so a line of exactly 80 characters is followed by an empty one); a tab
// writes blanks up to its column, ending the line first when it is already past it. Finished
// lines go to a sink, which may fail: every failure is a PrinterFault.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace holventa {

struct PrinterFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class PrinterSink {
 public:
  virtual ~PrinterSink() = default;
  // One finished line, code page 437, without its line end. Throws PrinterFault.
  virtual void writeLine(std::string_view line) = 0;
};

class Printer {
 public:
  static constexpr int kColumns = 80;

  explicit Printer(PrinterSink& sink) : sink_(sink) {}

  void text(std::string_view t);
  void line(std::string_view t = {});
  // The number format with one blank after it.
  void number(float x);
  void tab(int column);
  // Drops a line in progress (the output of a failed attempt is abandoned).
  void abandon() { current_.clear(); }

 private:
  void endLine();

  PrinterSink& sink_;
  std::string current_;
};

}  // namespace holventa
