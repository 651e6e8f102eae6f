/*
 * Reads the machine's local time afresh for each date or time asked for, waits against a deadline,
 * and builds the clock with a fixed reading from an environment variable.
 */
#include "devices/system_clock.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "devices/signals.h"

namespace holventa {
namespace {

std::tm Now() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

}  // namespace

ClockDate SystemClock::date() {
  const std::tm now = Now();
  // The C library counts months from 0 and years from 1900: March 2024 arrives as 2 and 124.
  return ClockDate{now.tm_mon + 1, now.tm_mday, now.tm_year + 1900};
}

ClockTime SystemClock::time() {
  const std::tm now = Now();
  // A leap second reads as 59, so the seconds always fit 0 to 59.
  return ClockTime{now.tm_hour, now.tm_min, now.tm_sec > 59 ? 59 : now.tm_sec};
}

// A notice stands for its time through a resize or a stop; Ctrl+C ends the program at once.
void SystemClock::wait(double seconds) {
  // The steady clock keeps the wait's length when the system time is set meanwhile.
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(seconds));
  WaitReady(-1, 0, deadline);
}

std::unique_ptr<FixedClock> FixedClockFromEnvironment() {
  const char* value = std::getenv(kFixedClockVariable);
  if (value == nullptr) return nullptr;
  ClockDate d;
  ClockTime t;
  char end = 0;
  const bool read = std::sscanf(value, "%4d-%2d-%2d %2d:%2d:%2d%c", &d.year, &d.month, &d.day,
                                &t.hours, &t.minutes, &t.seconds, &end) == 6;
  // The scan also takes shorter fields, so the length is checked too: "2024-1-5 9:05:00" yields
  // six numbers but has 16 characters. It reads "-1" as an hour as well, hence the lower bounds.
  if (!read || std::strlen(value) != 19 || d.year < 1980 || d.year > 2099 || d.month < 1 ||
      d.month > 12 || d.day < 1 || d.day > 31 || t.hours > 23 || t.minutes > 59 ||
      t.seconds > 59 || t.hours < 0 || t.minutes < 0 || t.seconds < 0) {
    throw BadFixedClock(std::string(kFixedClockVariable) + ": '" + value +
                        "' is not a date and time YYYY-MM-DD HH:MM:SS");
  }
  return std::make_unique<FixedClock>(d, t);
}

}  // namespace holventa
