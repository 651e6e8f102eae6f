// holweb's wall clock: what a session's times are kept in, so that they still mean something to
// another holweb (the steady clock starts again with the machine), and what its waits for a key
// and its times to keep a session are counted on.
//
// For the tests alone, the clock can be moved on: holweb's hidden --test-clock=FILE names a file
// that holds a number of seconds added to the system's clock, read again while holweb runs, so
// that a test can have "the next day" come without waiting for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace holventa::web {

// The wall clock, in milliseconds and in seconds since the epoch.
std::int64_t WallNowMs();
std::int64_t WallNow();
// From now on the wall clock is the system's moved on by `seconds` (the test clock).
void ShiftWallClock(std::int64_t seconds);
// The seconds a test clock's file holds: a whole number, maybe negative, maybe with blanks and a
// line end around it; nothing for anything else.
std::optional<std::int64_t> ParseClockShift(std::string_view text);

}  // namespace holventa::web
