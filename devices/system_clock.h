// The machine's clock: local time.
#pragma once

#include "console/clock.h"

namespace holventa {

class SystemClock : public Clock {
 public:
  ClockDate date() override;
  ClockTime time() override;
  void wait(double seconds) override;
};

}  // namespace holventa
