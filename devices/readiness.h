// Whether a device of the run (the printer, drive A:) can do its work, as the start-up checks
// and --check find it before anything is printed or written.
#pragma once

#include <string>

namespace holventa {

struct Readiness {
  enum class State {
    kReady,     // it works now
    kNotReady,  // not now, but it may become ready while the program runs (switched on,
                // mounted, enabled): the program's own message waits for it then
    kNever,     // it cannot become ready without starting the program again
  };
  State state = State::kReady;
  std::string reason;  // for the user: "the queue is stopped", "15.9 GB free"
  std::string hint;    // a command that helps, empty where none does: "lpstat -p lists the queues"

  // "the queue is stopped (cupsenable Office starts it)"
  std::string said() const { return hint.empty() ? reason : reason + " (" + hint + ")"; }
};

}  // namespace holventa
