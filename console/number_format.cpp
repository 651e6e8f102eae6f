#include "console/number_format.h"

#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "console/rounding.h"

namespace holventa {
namespace {

// A number of at most seven significant digits: d.ddddddE`exponent`, `digits` without trailing
// zeros ("0" for zero).
struct SevenDigits {
  bool negative = false;
  std::string digits = "0";
  int exponent = 0;
};

// The C locale, whatever locale the program runs in: numbers are read and written with the
// point as the decimal point.
locale_t CLocale() {
  static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
  return c;
}

// The nearest seven-digit number to a float's exact value. A float converts to double exactly,
// and the C library's conversion rounds the double's exact value once, to nearest, half-way to
// even (as std::to_chars does; its tables would add some 170 KiB to every program).
SevenDigits Nearest(float value) {
  SevenDigits n;
  n.negative = std::signbit(value);
  if (value == 0.0f) return n;
  char buf[32];
  const locale_t before = uselocale(CLocale());
  const int size = std::snprintf(buf, sizeof buf, "%.6e", std::fabs(static_cast<double>(value)));
  uselocale(before);
  // buf holds d.dddddde+XX
  n.digits.assign(1, buf[0]).append(buf + 2, 6);
  std::from_chars(buf + 10, buf + size, n.exponent);
  if (buf[9] == '-') n.exponent = -n.exponent;
  while (n.digits.size() > 1 && n.digits.back() == '0') n.digits.pop_back();
  return n;
}

std::string Layout(const SevenDigits& n) {
  if (n.digits == "0") return " 0";  // also -0
  std::string out = n.negative ? "-" : " ";
  const std::string& digits = n.digits;
  const int exponent = n.exponent;
  const int count = static_cast<int>(digits.size());
  // Plain form needs the point at 10^exponent: digits after the point are those below 10^0.
  const int afterPoint = count - 1 - exponent;
  // Built by appending to `out`: g++ 12 takes `"." + digits.substr(1)` and its kin for
  // overlapping copies (-Wrestrict) once they are inlined.
  if (exponent >= 7 || afterPoint > 7) {
    out += digits[0];
    if (count > 1) out.append(1, '.').append(digits, 1);
    const int size = std::abs(exponent);
    out += exponent < 0 ? "E-" : "E+";
    if (size < 10) out += '0';
    return out += std::to_string(size);
  }
  if (exponent < 0) {
    out += '.';
    out.append(static_cast<size_t>(-exponent - 1), '0');
    return out += digits;
  }
  const size_t whole = static_cast<size_t>(exponent) + 1;
  if (digits.size() <= whole) return out.append(digits).append(whole - digits.size(), '0');
  return out.append(digits, 0, whole).append(1, '.').append(digits, whole);
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsDecimalNumber(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == s.size();
}

// The typed value (checked by IsDecimalNumber) taken exactly to seven significant digits, half-way
// to the even digit, as decimal arithmetic on its digits.
SevenDigits TypedInSevenDigits(std::string_view s) {
  SevenDigits n;
  size_t i = 0;
  if (s[i] == '+' || s[i] == '-') n.negative = s[i++] == '-';
  std::string digits;
  long beforePoint = 0;  // digits kept so far that stand before the point
  bool pointSeen = false;
  for (; i < s.size() && (IsDigit(s[i]) || s[i] == '.'); ++i) {
    if (s[i] == '.') {
      pointSeen = true;
      continue;
    }
    if (digits.empty() && s[i] == '0') {
      if (pointSeen) --beforePoint;  // a leading zero after the point moves the first digit down
      continue;
    }
    digits.push_back(s[i]);
    if (!pointSeen) ++beforePoint;
  }
  long exponent = 0;
  if (i < s.size()) {  // E or e
    ++i;
    const bool down = s[i] == '-';
    if (s[i] == '+' || s[i] == '-') ++i;
    for (; i < s.size(); ++i) {
      if (exponent < 100000000) exponent = exponent * 10 + (s[i] - '0');
    }
    if (down) exponent = -exponent;
  }
  if (digits.empty()) return SevenDigits{};
  long first = beforePoint - 1 + exponent;  // the power of ten of the first digit
  if (digits.size() > 7) {
    const bool rest = digits.find_first_not_of('0', 8) != std::string::npos;
    const char cut = digits[7];
    digits.resize(7);
    if (cut > '5' || (cut == '5' && (rest || (digits.back() - '0') % 2 == 1))) {
      size_t k = digits.size();
      while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
      if (k == 0) {
        digits.assign(1, '1');
        ++first;
      } else {
        ++digits[k - 1];
      }
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  n.digits = digits;
  n.exponent = static_cast<int>(first < -1000000 ? -1000000 : first > 1000000 ? 1000000 : first);
  return n;
}

// Numbers are read the same in every locale: the point is always the decimal point.
float ToFloat(std::string_view s) {
  const std::string text(s);
  return strtof_l(text.c_str(), nullptr, CLocale());
}

}  // namespace

std::string FormatNumber(float value) {
  if (std::isnan(value)) return " NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : " INF";
  return Layout(Nearest(value));
}

std::optional<float> ParseNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);  // the format's own blank
  if (!IsDecimalNumber(text)) return std::nullopt;
  // Rounded to the nearest single-precision value, half-way to even.
  const float nearest = ToFloat(text);
  if (std::isinf(nearest)) return std::nullopt;
  const std::string typed = Layout(TypedInSevenDigits(text));
  if (FormatNumber(nearest) == typed) return nearest;
  for (const float neighbour :
       {NextToward(nearest, INFINITY), NextToward(nearest, -INFINITY)}) {
    if (!std::isinf(neighbour) && FormatNumber(neighbour) == typed) return neighbour;
  }
  return nearest;
}

}  // namespace holventa
