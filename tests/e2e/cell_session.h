// holquest on its cell display (--display=cells:3), read back through the protocol's mirror: a
// test sees what holweb's page would draw, rows, colours and the cursor, with no browser and no
// terminal, and the session answers the end of the interview as holweb does. Its standard input
// is /dev/null, its standard error a file or /dev/null.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/cell_protocol.h"
#include "console/keyboard.h"
#include "tests/e2e/state_home.h"

namespace holventa::e2e {

class CellSession {
 public:
  // What the session does when the program tells the end of the interview (`e`): answers that
  // the end is recorded, as holweb does; closes the way to the program; or says nothing.
  enum class EndAnswer { kAnswer, kClose, kNone };

  CellSession(const std::string& binary, const std::string& workdir,
              const std::vector<std::string>& args,
              const std::vector<std::pair<std::string, std::string>>& env = {},
              const std::string& stderrFile = "");
  ~CellSession();
  CellSession(const CellSession&) = delete;
  CellSession& operator=(const CellSession&) = delete;

  // Types `keys` as the page would send them: each character a key, CR as ENTER.
  void type(std::string_view keys);
  void press(Key::Kind key);
  // Sends one message as it stands (ended by LF).
  void send(std::string_view message);
  // Closes the way to the program, as holweb does when the visitor leaves.
  void closeDisplay();
  // What to do at the program's `e` (kAnswer unless told).
  void answerEnd(EndAnswer how) { endAnswer_ = how; }
  // Sends the program `sig`.
  void signal(int sig);
  pid_t pid() const { return child_; }
  // Reads the program's messages until the screen shows `text` somewhere; false after the
  // timeout.
  bool waitFor(std::string_view text, int timeoutMs = 10000);
  // Reads the program's messages until `done` holds; false after the timeout.
  bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000);
  // The screen shows `text`, the cursor stands at row, col and the program waits for a key.
  bool waitForPrompt(std::string_view text, int row, int col, int timeoutMs = 10000);
  // Reads the program's messages until it has beeped `beeps` times in all; false after the
  // timeout.
  bool waitForBeeps(int beeps, int timeoutMs = 10000);
  // Reads the program's messages until it tells the end of the interview (`e`); false after the
  // timeout.
  bool waitForEnd(int timeoutMs = 10000);
  // Waits for the program to end: its exit status, or -1 after the timeout.
  int waitForExit(int timeoutMs = 10000);

  const CellMirror& mirror() const { return mirror_; }
  std::string row(int r) const { return mirror_.row(r); }
  std::string screenText() const;
  // Every line the program sent that is not a message of the protocol.
  const std::vector<std::string>& strayLines() const { return stray_; }
  bool waiting() const { return waiting_; }

  // The program's XDG_STATE_HOME, unless `env` sets it: a folder of the session's own.
  const std::string& stateHome() const { return stateHome_.path(); }

 private:
  StateHome stateHome_;
  bool pump(int timeoutMs);

  int socket_ = -1;
  pid_t child_ = -1;
  int status_ = -1;
  std::string input_;
  CellMirror mirror_;
  bool waiting_ = false;  // the last message was `w`
  EndAnswer endAnswer_ = EndAnswer::kAnswer;
  std::vector<std::string> stray_;
};

}  // namespace holventa::e2e
