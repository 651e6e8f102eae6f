// A program of ours in a pseudo-terminal, its output read back by a real terminal emulator
// (libvterm), so a test sees what a user's terminal would show: rows, colours, the cursor.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/e2e/state_home.h"

struct VTerm;
struct VTermScreen;

namespace holventa::e2e {

// A colour as the emulator holds it: a palette index (0-255), kDefault for the terminal's own
// colour, or Rgb(0xRRGGBB) for a direct colour.
constexpr int kDefault = -1;
constexpr int Rgb(std::uint32_t rgb) {
  return static_cast<int>(0x1000000 | rgb);
}

struct CellLook {
  int fg = kDefault;
  int bg = kDefault;
  bool bold = false;
  bool blink = false;
  bool underline = false;
  bool operator==(const CellLook&) const = default;
};
std::ostream& operator<<(std::ostream& out, const CellLook& look);

// What a program is started with besides its binary and its folder.
struct Launch {
  std::vector<std::string> args;                         // after the program's name
  std::vector<std::pair<std::string, std::string>> env;  // set in its environment
  std::string stderrFile;  // where its standard error goes; empty: the terminal
};

class PtySession {
 public:
  // Starts `binary` in `workdir` on an emulated terminal of rows x cols, with the locale and the
  // terminal type given.
  PtySession(const std::string& binary, const std::string& workdir, int rows = 25, int cols = 80,
             const std::string& locale = "C.UTF-8", const std::string& term = "xterm-256color");
  PtySession(const std::string& binary, const std::string& workdir, const Launch& launch,
             int rows = 25, int cols = 80, const std::string& locale = "C.UTF-8",
             const std::string& term = "xterm-256color");
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  void type(std::string_view bytes);
  // Reads the program's output until the screen shows `text` somewhere; false after the timeout.
  bool waitFor(std::string_view text, int timeoutMs = 10000);
  // Reads the program's output until `done` holds; false after the timeout.
  bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000);
  // The screen shows `text` and the cursor stands at row, col: the program waits for a key there.
  bool waitForPrompt(std::string_view text, int row, int col, int timeoutMs = 10000);
  // Reads until the program has written nothing for `quietMs` milliseconds (or `timeoutMs`
  // passed): everything it sends before it waits for a key.
  void drainUntilQuiet(int quietMs, int timeoutMs = 10000);
  // Waits for the program to end: its exit status, or -1 after the timeout.
  int waitForExit(int timeoutMs = 10000);
  void resize(int rows, int cols);
  void signal(int sig);
  // Closes the terminal's master side, as when the terminal window is closed.
  void hangUp();

  std::string row(int r) const;           // 1-based, UTF-8, trailing blanks kept
  std::string glyph(int r, int c) const;  // one cell, UTF-8
  std::string screenText() const;
  CellLook look(int r, int c) const;
  int cursorRow() const;
  int cursorCol() const;
  size_t bytesRead() const { return bytes_; }
  // Every byte the program has written to the terminal so far.
  const std::string& output() const { return output_; }
  pid_t pid() const { return child_; }
  // The program's peak resident memory (ru_maxrss, KiB) once waitForExit has seen it end; -1
  // before.
  long peakMemoryKb() const { return maxRssKb_; }
  // The processor time (user and system, milliseconds) the program used, once waitForExit has
  // seen it end; -1 before.
  double cpuTimeMs() const { return cpuMs_; }
  bool altScreen() const { return alt_; }
  // How many times the program rang the terminal's bell (a refused key).
  int bells() const { return bells_; }

 private:
  bool pump(int timeoutMs);

  int master_ = -1;
  pid_t child_ = -1;
  StateHome stateHome_;  // XDG_STATE_HOME of the program, unless the launch sets it
  int status_ = -1;
  bool exited_ = false;
  int rows_, cols_;
  size_t bytes_ = 0;
  std::string output_;
  long maxRssKb_ = -1;
  double cpuMs_ = -1;
  bool alt_ = false;
  int bells_ = 0;

 public:
  // What the emulator's callbacks update.
  struct Seen {
    bool* alt;
    int* bells;
  };

 private:
  Seen seen_{&alt_, &bells_};
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
};

}  // namespace holventa::e2e
