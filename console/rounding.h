// The roundings of the answer sheet's numbers, exact for every value as the C library's floorf,
// round and nextafterf give them (signed zeros, infinities and NaN included), written out so that
// a program that needs nothing else of the maths library (libm) does not load it at all: that is
// a library fewer to map and bind at every start.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace holventa {

// The largest whole number not above `x`: floorf.
inline float Floor(float x) {
  if (!(std::fabs(x) < 8388608.0f)) return x;  // 2^23 and above are whole; NaN stays
  const float t = static_cast<float>(static_cast<std::int32_t>(x));  // toward zero, exact
  if (t == x) return x;                                              // whole, -0 kept
  return t > x ? t - 1.0f : t;
}

// The nearest whole number, half-way away from zero: round.
inline double RoundHalfAway(double x) {
  if (!(std::fabs(x) < 4503599627370496.0)) return x;  // 2^52 and above are whole; NaN stays
  const double t = static_cast<double>(static_cast<std::int64_t>(x));  // toward zero, exact
  const double rest = x - t;                                           // exact
  if (rest >= 0.5) return t + 1.0;
  if (rest <= -0.5) return t - 1.0;
  return std::copysign(t, x);  // -0.3 is -0
}

// The float next to `x` toward `to`: nextafterf.
inline float NextToward(float x, float to) {
  if (std::isnan(x) || std::isnan(to)) return x + to;
  if (x == to) return to;
  if (x == 0.0f) {
    return std::copysign(std::numeric_limits<float>::denorm_min(), to);
  }
  const auto bits = std::bit_cast<std::uint32_t>(x);
  return std::bit_cast<float>((x < to) == (x > 0.0f) ? bits + 1 : bits - 1);
}

}  // namespace holventa
