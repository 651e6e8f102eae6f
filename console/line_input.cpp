/*
 * Cuts the single item out of a typed line and, for number fields, passes it on to ParseNumber.
 * Both entry points share Item, whose `quoted` flag matters only to the number reader. No value
 * means the line is refused, while an empty string is a valid item.
 */
#include "console/line_input.h"

#include "console/number_format.h"

namespace holventa {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Splits the line into its item; `quoted` tells whether the item stood between quotes.
std::optional<std::string> Item(std::string_view line, bool* quoted) {
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  if (i < line.size() && line[i] == '"') {
    *quoted = true;
    const size_t close = line.find('"', i + 1);
    if (close == std::string_view::npos) return std::string(line.substr(i + 1));
    for (size_t k = close + 1; k < line.size(); ++k) {
      if (!IsBlank(line[k])) return std::nullopt;
    }
    return std::string(line.substr(i + 1, close - i - 1));
  }
  *quoted = false;
  const size_t comma = line.find(',', i);
  if (comma != std::string_view::npos) return std::nullopt;
  // On a blank line `i` is already at the end, so the item is empty.
  size_t end = line.size();
  while (end > i && IsBlank(line[end - 1])) --end;
  return std::string(line.substr(i, end - i));
}

}  // namespace

std::optional<std::string> ParseAskItem(std::string_view line) {
  bool quoted = false;
  return Item(line, &quoted);
}

std::optional<float> ParseAskNumber(std::string_view line) {
  bool quoted = false;
  std::optional<std::string> item = Item(line, &quoted);
  if (!item || quoted) return std::nullopt;
  // ParseNumber gives no value for empty text, so a blank line must become 0 before that call.
  if (item->empty()) return 0.0f;
  return ParseNumber(*item);
}

}  // namespace holventa
