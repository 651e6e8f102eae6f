#include "console/number_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace holventa {

std::string FormatNumber(float value) {
  if (value == 0.0f) return " 0";  // also -0
  const double v = value;          // exact: every float is a double
  std::string out = v < 0 ? "-" : " ";
  // %.6e rounds the exact value of the float to 7 significant digits, to nearest; a value exactly
  // half-way between two 7-digit numbers goes to the even last digit (printf's rule).
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6e", std::fabs(v));
  std::string digits;
  digits.push_back(buf[0]);
  digits.append(buf + 2, 6);
  const int exponent = std::atoi(buf + 9);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int count = static_cast<int>(digits.size());

  // Plain form needs the point at 10^exponent: digits after the point are those below 10^0.
  const int afterPoint = count - 1 - exponent;
  if (exponent >= 7 || afterPoint > 7) {
    out += digits.substr(0, 1);
    if (count > 1) out += "." + digits.substr(1);
    char exp[16];
    std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return out + exp;
  }
  if (exponent < 0) {
    return out + "." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  }
  const size_t whole = static_cast<size_t>(exponent) + 1;
  if (digits.size() <= whole) return out + digits + std::string(whole - digits.size(), '0');
  return out + digits.substr(0, whole) + "." + digits.substr(whole);
}

}  // namespace holventa
