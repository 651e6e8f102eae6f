// holintro: the introduction screens, run before holquest. It ends with the note still on the
// screen; no closing screen is drawn.
#include "devices/terminal.h"
#include "intro/intro.h"

int main() {
  return holventa::RunOnTerminal("holintro", [](holventa::Console& c) { holventa::RunIntro(c); });
}
