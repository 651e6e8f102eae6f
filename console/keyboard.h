// Where keys come from: the real terminal (devices/terminal.h), or a script in tests
// (testing/scripted_keyboard.h). The console asks for one key at a time and hands over the screen
// to show while it waits, so the terminal draws exactly once before each blocking read; showing
// it takes the screen's change marks.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>
#include <thread>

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
  virtual Key nextKey(Screen& screen) = 0;
  // Shows `screen` without waiting for a key (before the program pauses on its own).
  virtual void show(Screen& screen) = 0;
  virtual void beep() {}
  // A sentence on the state of the program for a line beside the screen, never on it (the
  // journal's: answers no longer kept, or kept again), shown at once where the display has room
  // for it; the next one takes its place. A keyboard that wraps another forwards it.
  virtual void note(std::string_view) {}
  // Waits up to `waitMs` milliseconds for a key and tells whether one is waiting; the key is not
  // taken (the next nextKey returns it), and 0 only looks. A notice that stands a while ends with
  // it, so keys typed ahead are not held up. Throws BreakPressed as nextKey does. A keyboard that
  // wraps another forwards it; one that cannot tell keeps this default: it waits the whole time
  // and says no.
  virtual bool keyWaiting(int waitMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    return false;
  }
};

}  // namespace holventa
