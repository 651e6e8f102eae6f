/*
 * Writes clock readings as zero-padded text.
 */
#include "console/clock.h"

#include <cstdio>

namespace holventa {

std::string FormatDate(const ClockDate& d) {
  char text[16];
  // The remainders bound the width of each field, so the text fits in 16 bytes.
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", d.month % 100, d.day % 100, d.year % 10000);
  return text;
}

std::string FormatTime(const ClockTime& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hours % 100, t.minutes % 100,
                t.seconds % 100);
  return text;
}

}  // namespace holventa
