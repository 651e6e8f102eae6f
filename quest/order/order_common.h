// What the order steps and the printed documents share: the laboratory's address, the pause and
// the printer's error message.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "build_settings.h"
#include "console/console.h"
#include "console/cp437.h"
#include "quest/sheet/answer_sheet.h"

namespace holventa {

// `labAddressLines[1..5]`: the laboratory's name and postal address, as set when the program was
// built ([0] unused). The settings are UTF-8 source text; inside the program they are code page
// 437.
inline const std::array<std::string, 6>& LabAddressLines() {
  static const std::array<std::string, 6> lines = {
      "",
      Cp437(settings::kLabAddressLines[0]),
      Cp437(settings::kLabAddressLines[1]),
      Cp437(settings::kLabAddressLines[2]),
      Cp437(settings::kLabAddressLines[3]),
      Cp437(settings::kLabAddressLines[4]),
  };
  return lines;
}

// A pause: the text, "? ", any line (a comma gives "Redo from start"), kept in `pauseReply`.
inline void Pause(Console& c, AnswerSheet& s, std::string_view text = {}) {
  s.pauseReply = c.ask(text);
}

// The printer's error message under the screen as it stands, and its pause: what the printer
// trap shows for the summary report, the order letter and the disk label, and what the order for
// another country shows under its letter.
inline void PrinterErrorPause(Console& c, AnswerSheet& s) {
  c.line("SERIOUS ERROR: HAVE YOUR PRINTER READY TO START");
  c.line(Indented(2, "press ENTER key to continue..."));
  s.pauseReply = c.ask("");
}

}  // namespace holventa
