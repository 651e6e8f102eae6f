/*
 * Adds one process-wide shift to the system clock, so that both readings move together, and parses
 * such a shift from text.
 */
#include "web/wall_clock.h"

#include <chrono>

namespace holventa::web {
namespace {

std::int64_t shiftMs = 0;

}  // namespace

std::int64_t WallNowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() + shiftMs;
}

std::int64_t WallNow() {
  const std::int64_t ms = WallNowMs();
  // Rounds down below zero too: -1 ms gives -(1000 / 1000) = -1, where plain division would give
  // 0.
  return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

void ShiftWallClock(std::int64_t seconds) {
  shiftMs = seconds * 1000;
}

std::optional<std::int64_t> ParseClockShift(std::string_view text) {
  const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  // At most a few thousand years either way.
  if (text.empty() || text.size() > 12) return std::nullopt;
  // With 12 digits at most, neither n nor its milliseconds in ShiftWallClock can overflow.
  std::int64_t n = 0;
  for (const char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    n = n * 10 + (ch - '0');
  }
  return negative ? -n : n;
}

}  // namespace holventa::web
