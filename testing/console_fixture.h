// A console on a scripted keyboard and clock, for tests: type lines, run a screen, read the model.
#pragma once

#include <string>
#include <vector>

#include "console/clock.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "testing/scripted_clock.h"
#include "testing/scripted_keyboard.h"

namespace holventa {

struct ConsoleFixture {
  Screen screen;
  ScriptedKeyboard keys;
  ScriptedClock clock;
  Console console{screen, keys, clock};

  void type(const std::vector<std::string>& lines) {
    for (const std::string& l : lines) keys.type(l);
  }
  // Rows top..bottom of a screen, trailing blanks dropped (for readable expectations).
  static std::vector<std::string> Rows(const Screen& s, int top, int bottom) {
    std::vector<std::string> out;
    for (int r = top; r <= bottom; ++r) {
      std::string t = s.rowText(r);
      t.erase(t.find_last_not_of(' ') + 1);
      out.push_back(t);
    }
    return out;
  }
  std::vector<std::string> rows(int top, int bottom) const { return Rows(screen, top, bottom); }
  // The question window as the user saw it when the n-th typed line (from 0) began.
  std::vector<std::string> windowAtLine(size_t n) const {
    return Rows(keys.screenAtLine(n), 6, 20);
  }
};

}  // namespace holventa
