/*
 * Replays queued readings; time() leaves the last one in the queue, so setSeconds() needs at least
 * one reading.
 */
#include "testing/scripted_clock.h"

namespace holventa {

void ScriptedClock::setSeconds(std::initializer_list<int> readings) {
  times_.clear();
  for (int s : readings) times_.push_back(ClockTime{12, 0, s});
}

ClockTime ScriptedClock::time() {
  ++readings_;
  const ClockTime t = times_.front();
  if (times_.size() > 1) times_.pop_front();
  return t;
}

}  // namespace holventa
