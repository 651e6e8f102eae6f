// A state folder (XDG_STATE_HOME) of a run of its own, so that holquest's journal never lands in
// the home of the user who runs the tests; removed with it, whatever the run left there.
#pragma once

#include <string>

namespace holventa::e2e {

class StateHome {
 public:
  StateHome();  // made under /tmp, open to every user: a program run as another keeps its journal there too
  ~StateHome();
  StateHome(const StateHome&) = delete;
  StateHome& operator=(const StateHome&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace holventa::e2e
