// The screen as cells over a socket, for holweb (console/cell_protocol.h): the second display
// beside the terminal. Before each blocking read it sends what changed on the screen model and
// the cursor, then reads key messages. No terminal is touched: the program's standard input,
// output and error are left as they are.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "console/clock.h"
#include "console/console.h"
#include "console/keyboard.h"

namespace holventa {

class CellDisplay : public Keyboard {
 public:
  // Sends the protocol's first line on `fd`, which stays the caller's.
  explicit CellDisplay(int fd);

  Key nextKey(Screen& screen) override;
  void show(Screen& screen) override;
  void beep() override;
  // The protocol's `j`.
  void note(std::string_view sentence) override;
  bool keyWaiting(int waitMs) override;

 private:
  void present(Screen& screen);
  // Waits up to `timeoutMs` (-1: no limit) for the socket or a signal: what came is added to
  // `input_`, a signal attended to. False when the time ran out; the other side gone ends the
  // program as a hang-up does.
  bool waitForInput(int timeoutMs);
  // Writes all of `bytes`; the other side gone ends the program as a hang-up does.
  void send(const std::string& bytes);

  int fd_;
  std::string input_;      // bytes read and not yet a whole line
  std::vector<Key> keys_;  // keys read and not yet taken
  size_t next_ = 0;
};

// Runs a program on the cell display on `fd`, with `clock`: as RunOnTerminal, with the same exit
// statuses (129 when the other side closes the socket); 1 when `fd` is not a stream socket.
int RunOnCells(const char* name, int fd, Clock& clock,
               const std::function<void(Console&)>& program);
// The same, handing `program` the screen, the display's keyboard and the system clock to make its
// console of (holquest puts its journal between them), as RunOnTerminalWith.
int RunOnCellsWith(const char* name, int fd,
                   const std::function<void(Screen&, Keyboard&, Clock&)>& program);

// How long the program waits for the display to record the end of an interview.
inline constexpr int kEndRecordedWithinMs = 10000;

// The end of an interview whose outputs are in place, told to the display on `fd` (the
// protocol's `e`): true once the display answers `e`, within `timeoutMs`. Other lines before the
// answer (keys typed after the end) are passed over. False when the display has gone, does not
// answer in time, or an ending signal comes first (the exit status stays the caller's).
bool ConfirmEndOnCells(int fd, int timeoutMs);

}  // namespace holventa
