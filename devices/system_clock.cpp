#include "devices/system_clock.h"

#include <chrono>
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
  return ClockDate{now.tm_mon + 1, now.tm_mday, now.tm_year + 1900};
}

ClockTime SystemClock::time() {
  const std::tm now = Now();
  // A leap second reads as 59, so the seconds always fit 0 to 59.
  return ClockTime{now.tm_hour, now.tm_min, now.tm_sec > 59 ? 59 : now.tm_sec};
}

// A notice stands for its time through a resize or a stop; Ctrl+C ends the program at once.
void SystemClock::wait(double seconds) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(seconds));
  WaitReady(-1, 0, deadline);
}

}  // namespace holventa
