// How a number is written on the screen, on paper and in the data file: a blank or a minus sign,
// at most seven significant digits, no zero before the point, exponent form when the plain form
// would not hold the value in seven digits (" 50", " .35", "-2", " 2E+07", " 1.5E-07").
#pragma once

#include <string>

namespace holventa {

// The number as text, with no blank after it.
std::string FormatNumber(float value);

}  // namespace holventa
