/*
 * Joins both arguments unchanged into one line of text that carries its own newline.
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

}  // namespace holventa
