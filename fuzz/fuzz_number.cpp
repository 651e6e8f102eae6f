// The number format and its reading. Every float that is a number shows as at most 13
// characters that read back as a value shown the same way; Infinity and NaN show as their own
// words, which read as no number. Any text that reads as a number gives a value that round-trips
// so too. The first four bytes are a float; the whole input is also read as text.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "console/line_input.h"
#include "console/number_format.h"
#include "fuzz/fuzz_check.h"

using holventa::FormatNumber;
using holventa::ParseNumber;

namespace {

void CheckRoundTrip(float x) {
  const std::string shown = FormatNumber(x);
  if (!std::isfinite(x)) {
    FUZZ_CHECK(shown == " INF" || shown == "-INF" || shown == " NAN");
    FUZZ_CHECK(!ParseNumber(shown));
    return;
  }
  FUZZ_CHECK(shown.size() >= 2 && shown.size() <= 13);
  FUZZ_CHECK(shown[0] == ' ' || shown[0] == '-');
  const std::optional<float> back = ParseNumber(shown);
  FUZZ_CHECK(back.has_value());
  FUZZ_CHECK(FormatNumber(*back) == shown);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size >= 4) {
    std::uint32_t bits;
    std::memcpy(&bits, data, 4);
    CheckRoundTrip(std::bit_cast<float>(bits));
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (const std::optional<float> value = ParseNumber(text)) {
    FUZZ_CHECK(std::isfinite(*value));
    CheckRoundTrip(*value);
  }
  if (const std::optional<float> value = holventa::ParseAskNumber(text)) {
    FUZZ_CHECK(std::isfinite(*value));
  }
  return 0;
}
