// Where keys come from: the real terminal, or a script in tests. The console asks for one key at
// a time and hands over the screen to show while it waits, so the terminal draws exactly once
// before each blocking read.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"

namespace holventa {

struct Key {
  enum Kind : std::uint8_t {
    kChar,  // `ch` holds a code page 437 character (32-126, 128-255)
    kEnter,
    kBackspace,
    kDelete,
    kLeft,
    kRight,
    kHome,
    kEnd,
    kEscape,
    kRefused,  // a key the line editor cannot take (a control character, or no code page 437 glyph)
    kBreak,    // CONTROL + BREAK (Ctrl+C): never reaches the line editor
  };
  Kind kind = kChar;
  std::uint8_t ch = 0;
  bool operator==(const Key&) const = default;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Shows `screen`, then waits for one key. Throws BreakPressed for CONTROL + BREAK, a hang-up
  // or the end of the input.
  virtual Key nextKey(const Screen& screen) = 0;
  // Shows `screen` without waiting for a key (before the program pauses on its own).
  virtual void show(const Screen& screen) = 0;
  virtual void beep() {}
};

// Keys typed from a script: each line ends with ENTER. When the script runs out the keyboard
// behaves as a closed input. It keeps a copy of the screen at the start of every line it types,
// so a test can look at each prompt as the user saw it.
class ScriptedKeyboard : public Keyboard {
 public:
  ScriptedKeyboard() = default;
  explicit ScriptedKeyboard(const std::vector<std::string>& lines);

  void type(std::string_view line);  // the characters, then ENTER
  void press(Key key);
  Key nextKey(const Screen& screen) override;
  void show(const Screen&) override {}
  void beep() override { ++beeps_; }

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
};

}  // namespace holventa
