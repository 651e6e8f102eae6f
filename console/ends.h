// The ways a run ends, as exceptions that `main` catches: `closingScreen` throws RunEnded after it
// drew the closing screen; CONTROL + BREAK, a hang-up, a closed input or a termination signal
// throw BreakPressed with the exit status the program leaves with.
#pragma once

namespace holventa {

struct RunEnded {};

struct BreakPressed {
  int exitStatus = 130;
};

}  // namespace holventa
