#include "console/number_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace holventa {
namespace {

TEST(NumberFormat, WritesSevenSignificantDigitsInTheShortestForm) {
  struct Row {
    float value;
    const char* text;
  } rows[] = {
      {50, " 50"},
      {.35f, " .35"},
      {-2, "-2"},
      {0, " 0"},
      {1234567, " 1234567"},
      {12345678, " 1.234568E+07"},
      {20000000, " 2E+07"},
      {1E-07f, " .0000001"},
      {1E-08f, " 1E-08"},
      {1.5E-07f, " 1.5E-07"},
      {2.0f / 3.0f, " .6666667"},
      {5E+28f, " 5E+28"},
      {70554.75f, " 70554.75"},
      {58676.64f, " 58676.64"},
      {2242.823f, " 2242.823"},
      {101, " 101"},
      {1.5f, " 1.5"},
      {.125f, " .125"},
      {-.5f, "-.5"},
      {9999999, " 9999999"},
      {1E+08f, " 1E+08"},
      {-12345678, "-1.234568E+07"},
      {0.1f, " .1"},
      {100.9f, " 100.9"},
      // Exactly half-way between two seven-digit numbers: the even digit.
      {10000005, " 1E+07"},
      {10000015, " 1.000002E+07"},
      {12345665, " 1.234566E+07"},
      {12345675, " 1.234568E+07"},
      {.5000000596f, " .5000001"},
      // The edges of single precision.
      {std::numeric_limits<float>::max(), " 3.402823E+38"},
      {std::numeric_limits<float>::min(), " 1.175494E-38"},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
      {-std::numeric_limits<float>::denorm_min(), "-1.401298E-45"},
      {std::bit_cast<float>(0x6E013F39u), " 9.999999E+27"},  // the float nearest 1E+28
      {std::bit_cast<float>(0x6E013F3Au), " 1E+28"},
      {std::numeric_limits<float>::infinity(), " INF"},
      {-std::numeric_limits<float>::infinity(), "-INF"},
      {std::numeric_limits<float>::quiet_NaN(), " NAN"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(FormatNumber(row.value), row.text);
  }
}

TEST(ParseNumber, TakesTheNearestSinglePrecisionValue) {
  struct Row {
    const char* text;
    std::optional<float> value;
  } rows[] = {
      {"12.2", 12.2f},
      {"-0.1", -0.1f},
      {"+7", 7.0f},
      {"2.5e-1", 0.25f},
      {"1E-45", std::numeric_limits<float>::denorm_min()},
      // Nearer to 0 than to the smallest single-precision value: 0, as every value is taken to
      // its nearest.
      {"1E-50", 0.0f},
      {"-1E-50", -0.0f},
      {"3.402823E+38", 3.402823E+38f},
      {"3.5E+38", std::nullopt},
      {"1E99", std::nullopt},
      {"1E-99999999999999999999", 0.0f},
      {"1E+99999999999999999999", std::nullopt},
      {"12,5", std::nullopt},
      {"1.2.3", std::nullopt},
      {"", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"0x10", std::nullopt},
      // The nearest float to these lies below the power of ten and shows as 9.999999E+27 and
      // 9.999999E-39: the one above it, which shows as typed, is taken.
      {"1E+28", std::bit_cast<float>(0x6E013F3Au)},
      {"1E-38", std::nextafter(1E-38f, 1.0f)},
      {"10000000000000000000000000000", std::bit_cast<float>(0x6E013F3Au)},
      // Nine digits are first taken to seven: 1.0000000E+28 too.
      {"1.00000002E+28", std::bit_cast<float>(0x6E013F3Au)},
      {"9.9999994E+27", std::bit_cast<float>(0x6E013F39u)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const std::optional<float> got = ParseNumber(row.text);
    ASSERT_EQ(got.has_value(), row.value.has_value());
    if (got) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(*got), std::bit_cast<std::uint32_t>(*row.value));
    }
  }
}

// Checks that `x` is shown as the nearest seven-digit number and that the text reads back as a
// value shown the same way.
void ExpectShownNearestAndReadBack(float x) {
  const std::string shown = FormatNumber(x);
  const std::optional<float> back = ParseNumber(shown);
  ASSERT_TRUE(back) << shown;
  EXPECT_EQ(FormatNumber(*back), shown) << std::hexfloat << x;

  // Nearest: no seven-digit number next to the shown one lies nearer to x.
  if (x == 0.0f) return;
  const long double exact = std::fabs(static_cast<long double>(x));
  const long double value = std::fabs(std::strtold(shown.c_str(), nullptr));
  const int power = static_cast<int>(std::floor(std::log10(value) + 1e-12L));
  const long double unit = std::pow(10.0L, static_cast<long double>(power - 6));
  const bool lowest =
      std::fabs(value - std::pow(10.0L, static_cast<long double>(power))) < unit / 4;
  const long double below = value - (lowest ? unit / 10 : unit);
  const long double above = value + unit;
  const long double off = std::fabs(exact - value);
  const long double slack = value * 1e-15L;
  EXPECT_LE(off, std::fabs(exact - below) + slack) << shown << " " << std::hexfloat << x;
  EXPECT_LE(off, std::fabs(exact - above) + slack) << shown << " " << std::hexfloat << x;
}

TEST(NumberFormat, EveryValueIsShownToTheNearestSevenDigitsAndReadsBackAsShown) {
  // Every binary exponent, subnormal numbers included, with a dense sample of mantissas...
  std::uint32_t mix = 12345;
  for (std::uint32_t exponent = 0; exponent < 255; ++exponent) {
    for (std::uint32_t k = 0; k < 1024; ++k) {
      mix = mix * 1664525u + 1013904223u;
      const std::uint32_t mantissa = k < 4 ? k : k < 8 ? 0x7FFFFFu - (k - 4) : mix >> 9;
      const float x = std::bit_cast<float>(exponent << 23 | mantissa);
      ExpectShownNearestAndReadBack(x);
      ExpectShownNearestAndReadBack(-x);
      if (::testing::Test::HasFailure()) return;
    }
  }
  // ...and every float within 16 units of each power of ten.
  for (int power = -45; power <= 38; ++power) {
    const float near = std::strtof(("1E" + std::to_string(power)).c_str(), nullptr);
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(near);
    for (std::uint32_t b = bits < 16 ? 0 : bits - 16; b <= bits + 16 && b < 0x7F800000u; ++b) {
      ExpectShownNearestAndReadBack(std::bit_cast<float>(b));
      ExpectShownNearestAndReadBack(-std::bit_cast<float>(b));
    }
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
}  // namespace holventa
