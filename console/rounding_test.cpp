// The answer sheet's roundings give what the C library's floorf, round and nextafterf give, for
// the values where they could go wrong: signed zeros, halves, the edges of the whole numbers, the
// smallest and largest floats, infinities and NaN.
#include "console/rounding.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace holventa {
namespace {

using F = std::numeric_limits<float>;
using D = std::numeric_limits<double>;

// Equal bit for bit (-0 is not 0; any NaN is NaN).
testing::AssertionResult Same(double got, double want) {
  if ((std::isnan(got) && std::isnan(want)) ||
      std::bit_cast<std::uint64_t>(got) == std::bit_cast<std::uint64_t>(want)) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << got << " instead of " << want;
}

TEST(Rounding, AsTheCLibraryRoundsEveryKindOfValue) {
  const float floats[] = {0.0f, -0.0f, 0.3f, -0.3f, 0.5f, -0.5f, 0.7f, -0.7f, 1.0f, -1.0f, 1.5f,
                          -1.5f, 2.5f, -2.5f, 12.7f, -12.7f, 1500.0f, 1500.5f, 8388607.5f,
                          -8388607.5f, 8388608.0f, -8388609.0f, 16777216.0f, F::denorm_min(),
                          -F::denorm_min(), F::min(), F::max(), -F::max(), F::infinity(),
                          -F::infinity(), F::quiet_NaN()};
  for (const float x : floats) {
    SCOPED_TRACE(x);
    EXPECT_TRUE(Same(Floor(x), std::floor(x)));
    for (const float to : {F::infinity(), -F::infinity(), 0.0f, x}) {
      EXPECT_TRUE(Same(NextToward(x, to), std::nextafter(x, to))) << "toward " << to;
    }
  }
  // Every float near the whole numbers' edge and around small whole numbers.
  for (std::uint32_t bits = std::bit_cast<std::uint32_t>(8388000.0f);
       bits < std::bit_cast<std::uint32_t>(8389000.0f); ++bits) {
    const float x = std::bit_cast<float>(bits);
    ASSERT_TRUE(Same(Floor(x), std::floor(x)) && Same(Floor(-x), std::floor(-x))) << x;
  }
  for (int whole = -20; whole <= 20; ++whole) {  // the floats next to each whole and each half
    for (const float at : {static_cast<float>(whole), static_cast<float>(whole) + 0.5f}) {
      float x = at;
      for (int i = 0; i < 50; ++i) x = std::nextafter(x, -F::infinity());
      for (int i = 0; i < 100; ++i, x = std::nextafter(x, F::infinity())) {
        ASSERT_TRUE(Same(Floor(x), std::floor(x))) << x;
        ASSERT_TRUE(Same(RoundHalfAway(x), std::round(static_cast<double>(x)))) << x;
      }
    }
  }
  const double doubles[] = {0.0, -0.0, 0.3, -0.3, 0.5, -0.5, 0.49999999999999994, 1.5, -1.5, 2.5,
                            -2.5, 4503599627370495.5, -4503599627370495.5, 4503599627370496.0,
                            1e300, D::denorm_min(), -D::denorm_min(), D::infinity(),
                            -D::infinity(), D::quiet_NaN(), 123.45 * 40.0};
  for (const double x : doubles) {
    EXPECT_TRUE(Same(RoundHalfAway(x), std::round(x))) << x;
  }
}

}  // namespace
}  // namespace holventa
