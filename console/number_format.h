// How a number is written on the screen, on paper and in the data file: a blank or a minus sign,
// at most seven significant digits, no zero before the point, exponent form when the plain form
// would not hold the value in seven digits (" 50", " .35", "-2", " 2E+07", " 1.5E-07"); and how
// the text of a typed number becomes a single-precision value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace holventa {

// The number as text, with no blank after it: the float's exact value taken to the nearest
// number of seven significant digits (half-way to the even digit). Infinity and NaN, which no
// answer can hold, are written " INF", "-INF" and " NAN".
std::string FormatNumber(float value);

// The value of a decimal number (blanks before it, as the number format writes one; optional sign,
// digits with an optional point, an optional exponent E or e with optional sign; at least one digit
// before the exponent). No value for any other text, and for a value beyond the largest
// single-precision number. A value is taken to the nearest single-precision number (one nearer to 0
// than to the smallest is 0), except that of the two numbers around it the one that the number
// format shows as the typed value in seven digits is taken where only that one does: so
// FormatNumber(ParseNumber(FormatNumber(x))) is FormatNumber(x) for every x, also where the nearest
// one lies across a power of ten and shows one digit more (1E+28, 1E-38).
std::optional<float> ParseNumber(std::string_view text);

}  // namespace holventa
