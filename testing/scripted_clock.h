// A clock for tests.
#pragma once

#include <deque>
#include <initializer_list>

#include "console/clock.h"

namespace holventa {

// Gives the readings it was told, in order, then the last one again; waits take no time and are
// counted.
class ScriptedClock : public Clock {
 public:
  explicit ScriptedClock(int seconds = 1) { times_.push_back(ClockTime{12, 0, seconds}); }
  void setDate(ClockDate d) { date_ = d; }
  // The seconds of the next readings, one per reading.
  void setSeconds(std::initializer_list<int> readings);
  ClockDate date() override { return date_; }
  ClockTime time() override;
  void wait(double seconds) override { waited_ += seconds; }
  double waited() const { return waited_; }
  int readings() const { return readings_; }

 private:
  ClockDate date_{10, 5, 1991};
  std::deque<ClockTime> times_;
  double waited_ = 0;
  int readings_ = 0;
};

}  // namespace holventa
