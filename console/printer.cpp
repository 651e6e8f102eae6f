#include "console/printer.h"

#include "console/number_format.h"

namespace holventa {

void Printer::text(std::string_view t) {
  for (char c : t) {
    current_.push_back(c);
    if (current_.size() == kColumns) endLine();
  }
}

// A text that fills column 80 has had its line end already, so the one asked for after it gives
// the empty line that follows every 80-character line.
void Printer::line(std::string_view t) {
  text(t);
  endLine();
}

void Printer::number(float x) {
  text(FormatNumber(x) + " ");
}

void Printer::tab(int column) {
  if (static_cast<int>(current_.size()) >= column) endLine();
  current_.append(static_cast<size_t>(column - 1) - current_.size(), ' ');
}

void Printer::endLine() {
  std::string done;
  done.swap(current_);
  sink_.writeLine(done);
}

}  // namespace holventa
