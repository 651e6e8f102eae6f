// One typed line -> one answer item, or "Redo from start". Pure code: the console asks again.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace holventa {

// The item of a line read by *ask*: leading blanks and tabs skipped; a double-quoted item runs to
// the next quote (commas and blanks inside kept, quotes dropped); any other item runs to the first
// comma or the end, trailing blanks dropped. Nothing (a comma or any other text) may follow it.
// No value means "Redo from start".
std::optional<std::string> ParseAskItem(std::string_view line);

// The item read into a number field: a decimal number with optional sign, point and exponent; the
// empty item is 0. Not a number, or beyond what a single-precision number holds: no value. The
// value as ParseNumber (number_format.h) takes it.
std::optional<float> ParseAskNumber(std::string_view line);

}  // namespace holventa
