// The system clock behind an interface: local time in the programs (devices/system_clock.h), a
// scripted clock in tests (testing/scripted_clock.h).
#pragma once

#include <string>

namespace holventa {

struct ClockDate {
  int month = 1, day = 1, year = 1990;
};

struct ClockTime {
  int hours = 0, minutes = 0, seconds = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual ClockDate date() = 0;
  // Every call is a fresh reading: a second may pass between two of them.
  virtual ClockTime time() = 0;
  // Lets a notice stand on the screen for a while.
  virtual void wait(double seconds) = 0;
};

// The date as the programs write it, mm-dd-yyyy ("10-05-1991").
std::string FormatDate(const ClockDate& d);
// The time of day as the programs write it, hh:mm:ss ("12:00:07").
std::string FormatTime(const ClockTime& t);

}  // namespace holventa
