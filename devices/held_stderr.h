// Standard error, held while the screen is up: libraries write their messages there (fontconfig's
// "Fontconfig error: ..."), and on the terminal they would stand on the screen. From take() until
// giveBack() whatever is written to standard error goes into a file of memory (no folder, no name
// on any disk); giveBack() puts the program's own standard error back, and show() then writes what
// was held, once, where the program writes its last lines.
#pragma once

#include <string>

namespace holventa {

class HeldStderr {
 public:
  HeldStderr() = default;
  ~HeldStderr();  // gives standard error back, and shows what is held
  HeldStderr(const HeldStderr&) = delete;
  HeldStderr& operator=(const HeldStderr&) = delete;

  // False when standard error could not be taken (it stays as it was).
  bool take();
  void giveBack();
  // Writes what was held to standard error (after giveBack()), once.
  void show();

 private:
  int saved_ = -1;  // the program's own standard error while it is held
  int held_ = -1;   // the file of memory
};

}  // namespace holventa
