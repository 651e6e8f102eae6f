// Keys typed from a script, for tests.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard.h"

namespace holventa {

// Keys typed from a script: each line ends with ENTER. When the script runs out the keyboard
// behaves as a closed input. It keeps a copy of the screen at the start of every line it types,
// so a test can look at each prompt as the user saw it. Each line is typed when its prompt asks
// for it, so a notice's wait sees no key (the wait takes no time and is counted), unless the
// script is typed ahead.
class ScriptedKeyboard : public Keyboard {
 public:
  ScriptedKeyboard() = default;
  explicit ScriptedKeyboard(const std::vector<std::string>& lines);

  void type(std::string_view line);  // the characters, then ENTER
  void press(Key key);
  Key nextKey(Screen& screen) override;
  void show(Screen&) override {}
  void beep() override { ++beeps_; }
  bool keyWaiting(int waitMs) override;
  // The keys of the script were typed ahead: a notice's wait sees them waiting.
  void typeAhead() { typedAhead_ = true; }
  // The milliseconds that notices waited for a key that did not come.
  int waitedMs() const { return waitedMs_; }

  // The screen as it was when the n-th line (from 0) began to be read.
  const Screen& screenAtLine(size_t n) const { return screens_.at(n); }
  size_t linesRead() const { return screens_.size(); }
  bool finished() const { return keys_.empty(); }
  int beeps() const { return beeps_; }

 private:
  std::deque<Key> keys_;
  std::vector<Screen> screens_;
  bool atLineStart_ = true;
  int beeps_ = 0;
  bool typedAhead_ = false;
  int waitedMs_ = 0;
};

}  // namespace holventa
