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

// What stands where the laboratory's address would, in a build without one: lines that say so
// plainly, so that no one mails an order or a check to an address the build made up. Five lines,
// none wider than a real address line, so the letters keep their layout; line 1 also stands as
// the check's payee.
inline constexpr const char* kNoLabAddressLines[5] = {
    "NO LABORATORY ADDRESS WAS SET",  "This build of the program has",
    "no laboratory's address: do not", "mail this letter or a check;",
    "ask the program's supplier.",
};

// The address lines as set when the program was built, or the lines above when all five are
// empty (no address was set): [0] unused, [1..5] UTF-8 source text.
inline bool LabAddressIsSet(const char* const (&lines)[5] = settings::kLabAddressLines) {
  for (const char* line : lines) {
    if (*line != '\0') return true;
  }
  return false;
}

inline std::array<std::string, 6> LabAddressFrom(const char* const (&lines)[5]) {
  const bool set = LabAddressIsSet(lines);
  std::array<std::string, 6> address;
  for (int i = 0; i < 5; ++i) address[i + 1] = set ? lines[i] : kNoLabAddressLines[i];
  return address;
}

// `labAddressLines[1..5]`: the laboratory's name and postal address, as set when the program was
// built ([0] unused). The settings are UTF-8 source text; inside the program they are code page
// 437.
inline const std::array<std::string, 6>& LabAddressLines() {
  static const std::array<std::string, 6> lines = [] {
    std::array<std::string, 6> address = LabAddressFrom(settings::kLabAddressLines);
    for (int i = 1; i <= 5; ++i) address[i] = Cp437(address[i]);
    return address;
  }();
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
