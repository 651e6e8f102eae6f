/*
 * Builds the messages as strings that end in a newline and leaves writing them to the caller.
 */
#include "quest/exit_lines.h"

namespace holventa {

std::string PrinterNotReadyLines(std::string_view printer, std::string_view lastFailure) {
  std::string out = "holquest: the printer ";
  out += printer;
  out += " was not ready: ";
  out += lastFailure;
  out += "\n";
  return out;
}

std::string DocumentNotPrintedLine(std::string_view title, int linesPrinted, std::string_view why) {
  std::string out = "holquest: the ";
  out += title;
  // Zero or less means that no line was printed. One has its own wording, to avoid "its first 1
  // lines".
  if (linesPrinted <= 0) {
    out += " was not printed";
  } else if (linesPrinted == 1) {
    out += " was printed only in part (its first line)";
  } else {
    out += " was printed only in part (its first " + std::to_string(linesPrinted) + " lines)";
  }
  if (!why.empty()) {
    out += ": ";
    out += why;
  }
  out += "\n";
  return out;
}

}  // namespace holventa
