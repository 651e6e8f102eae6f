// The first section: who and where the user is, and the name of the personal data file, formed
// from the name, the city and the clock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "quest/sheet/answer_sheet.h"

namespace holventa {

// The 24-bit linear congruential generator of the data-file name. It starts at 50000 hex with
// every run and is never reseeded, so the name's digits depend on the clock's seconds alone.
class RandomGenerator {
 public:
  float draw();

 private:
  std::uint32_t state_ = 0x50000;
};

// A name taken from typed text with each character that a disk name cannot hold (control
// characters and " * + , . / : ; < = > ? [ \ ] |) made "_". Blanks and letters stay as typed.
std::string DiskNameCharacters(std::string_view typed);

enum class Location { kServedCountry, kOtherCountry };

// Asks the identity and location questions. kOtherCountry: `country` holds the typed line and
// nothing after it was asked.
Location AskIdentity(Console& c, AnswerSheet& sheet, RandomGenerator& random);

}  // namespace holventa
