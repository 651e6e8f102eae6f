// The real terminal, through ncursesw: draws the screen model before each blocking read, decodes
// keys, and restores the terminal on every way out with the last screen left visible. A present
// hands ncursesw only the cells the model marked as changed, and ncursesw's refresh sends only
// what differs from the terminal. The only code that links ncursesw.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>

#include "console/console.h"
#include "console/key_decoder.h"
#include "console/keyboard.h"
#include "devices/signals.h"

namespace holventa {

struct NotATerminal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Terminal : public Keyboard, private SignalListener, private DeviceWaitListener {
 public:
  Terminal();
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  Key nextKey(Screen& screen) override;
  void show(Screen& screen) override;
  void beep() override;
  // On the first row below the screen, where the terminal has one (a terminal of 80x25 has no
  // room for it: nothing is shown). A device's wait said there stands in its place while it lasts.
  void note(std::string_view sentence) override;
  // Polls the keyboard beside the signals until the time is up: a resize or a stop meanwhile is
  // attended and the wait goes on; an ending signal ends it (BreakPressed).
  bool keyWaiting(int waitMs) override;
  // Gives the terminal back with `last` visible on the normal screen and the cursor on the row
  // below it. Safe to call more than once.
  void restore(Screen& last);

 private:
  struct State;
  void suspend() override;
  void resized() override;
  void continued() override;
  // The screen drawn as it stands when a device keeps the program waiting, and the wait said on
  // the row below it (where there is one) until it is over.
  void deviceWaitBegins() override;
  void deviceStillWaiting(std::string_view sentence) override;
  void deviceWaitOver() override;
  // The row below the screen drawn again now, where the screen stands on the terminal.
  void drawNoteNow();
  // Draws what changed in the model and takes its marks; false when the terminal is too small for
  // it (a notice shows instead).
  bool present(Screen& screen);
  std::unique_ptr<State> state_;
};

// Runs a program on the terminal: sets it up, runs `program` on a fresh screen and console with
// the system clock, and restores the terminal however the program ends. Returns the exit status:
// 0 after the closing screen or the program's end, 130 for CONTROL + BREAK, 129 for a hang-up or
// the end of the input, 143 for a termination signal, 1 when standard input or output is not a
// terminal or an error stopped the program.
int RunOnTerminal(const char* name, const std::function<void(Console&)>& program);
// The same, handing `program` the screen, the terminal's keyboard and the system clock to make
// its console of (holquest puts its journal between them).
int RunOnTerminalWith(const char* name,
                      const std::function<void(Screen&, Keyboard&, Clock&)>& program);

}  // namespace holventa
