// The screen as cells over a socket, for holweb (console/cell_protocol.h): the second display
// beside the terminal. Before each blocking read it sends what changed on the screen model and
// the cursor, then reads key messages. No terminal is touched: the program's standard input,
// output and error are left as they are. While the program waits on anything but a key (a printer
// that stalls, drive A:), the socket is the program's ending input (devices/signals.h): a break
// or the other side gone ends it at once, as Ctrl+C or a hang-up does on the terminal; and a
// device that keeps it waiting is said beside the screen (`d`).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "console/clock.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "devices/signals.h"

namespace holventa {

class CellDisplay : public Keyboard, private EndingInput, private DeviceWaitListener {
 public:
  // Sends the protocol's first line on `fd`, which stays the caller's.
  explicit CellDisplay(int fd);
  ~CellDisplay() override;
  CellDisplay(const CellDisplay&) = delete;
  CellDisplay& operator=(const CellDisplay&) = delete;

  Key nextKey(Screen& screen) override;
  void show(Screen& screen) override;
  void beep() override;
  // The protocol's `j`.
  void note(std::string_view sentence) override;
  bool keyWaiting(int waitMs) override;

 private:
  // Sends what changed and the cursor, and `after` in the same send.
  void present(Screen& screen, std::string_view after = {});
  int endingFd() const override;
  int endingSignal() noexcept override;
  void deviceWaitBegins() override;
  void deviceStillWaiting(std::string_view sentence) override;
  void deviceWaitOver() override;
  // The key loop reads the socket itself for as long as this stands.
  struct ReadingKeys;
  // Waits up to `timeoutMs` (-1: no limit) for the socket or a signal: what came is added to
  // `input_`, a signal attended to. False when the time ran out; the other side gone ends the
  // program as a hang-up does.
  bool waitForInput(int timeoutMs);
  // Writes all of `bytes`; the other side gone ends the program as a hang-up does.
  void send(const std::string& bytes);

  int fd_;
  std::string input_;      // bytes read and not yet taken as keys
  std::vector<Key> keys_;  // keys read and not yet taken
  size_t next_ = 0;
  size_t scanned_ = 0;             // the whole lines of input_ before it hold no break
  bool readingKeys_ = false;       // the key loop has the socket
  bool gone_ = false;              // the other side closed it, seen outside the key loop
  Screen* screen_ = nullptr;       // the screen last sent
  int sentRow_ = 0, sentCol_ = 0;  // the cursor last sent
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
