// The machine's clock: local time.
#pragma once

#include <memory>
#include <stdexcept>

#include "console/clock.h"

namespace holventa {

class SystemClock : public Clock {
 public:
  ClockDate date() override;
  ClockTime time() override;
  void wait(double seconds) override;
};

// A clock whose every reading is the same date and time, for runs whose outputs must be the same
// byte for byte (the tests that compare a browser's run with a terminal's); its waits are real.
class FixedClock : public SystemClock {
 public:
  FixedClock(ClockDate date, ClockTime time) : date_(date), time_(time) {}
  ClockDate date() override { return date_; }
  ClockTime time() override { return time_; }

 private:
  ClockDate date_;
  ClockTime time_;
};

// The environment variable that fixes the clock of a run: "YYYY-MM-DD HH:MM:SS".
inline constexpr const char* kFixedClockVariable = "HOLVENTA_FIXED_CLOCK";

// The clock that HOLVENTA_FIXED_CLOCK names: nothing when it is not set, an error for a value
// that is not a date and time.
struct BadFixedClock : std::runtime_error {
  using std::runtime_error::runtime_error;
};
std::unique_ptr<FixedClock> FixedClockFromEnvironment();

}  // namespace holventa
