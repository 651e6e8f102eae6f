// hollab, the laboratory's program: checks data files, imports them into the store, lists,
// shows, erases and exports what the store holds. RunHollab is the whole program over its
// arguments and two outputs; main (hollab_main.cpp) gives it the process's own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace holventa {

// Where the program writes: standard output or error, or a string in the tests.
class Output {
 public:
  virtual ~Output() = default;
  virtual void write(std::string_view bytes) = 0;
};

// The arguments after the program's name; the exit status (0, 1 for a bad file or a failure,
// 2 for a command line it does not take).
int RunHollab(const std::vector<std::string>& args, Output& out, Output& err);

}  // namespace holventa
