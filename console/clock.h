// The system clock behind an interface: local time in the programs, a scripted clock in tests.
#pragma once

#include <deque>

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

class SystemClock : public Clock {
 public:
  ClockDate date() override;
  ClockTime time() override;
  void wait(double seconds) override;
};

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
