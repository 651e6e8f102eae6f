// The system clock behind an interface: local time in the programs (devices/system_clock.h), a
// scripted clock in tests (testing/scripted_clock.h).
#pragma once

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
  // Lets a notice stand on the screen for a while. Throws BreakPressed when the program is ended
  // meanwhile.
  virtual void wait(double seconds) = 0;
};

}  // namespace holventa
