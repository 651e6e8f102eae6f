/*
 * Runs a program on a pseudo-terminal and feeds what it writes to a libvterm screen, which the
 * tests then query by row, cell and cursor. The constructor forks the child and sets up the
 * emulator; after that, output moves only when a waiting method calls pump, so the screen, the
 * bell count and the byte log stand still between waits. The emulator's callbacks reach the
 * session through seen_ and master_. waitForExit reaps the child and records its status and usage,
 * and the destructor kills a child not yet reaped.
 */
#include "tests/e2e/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "console/cp437.h"

namespace holventa::e2e {
namespace {

// Serves both typed keys and the emulator's own replies to the program. A write may take only part
// of the bytes, so it loops; on an error, such as a master already closed by hangUp, the rest is
// dropped silently.
extern "C" void WriteBack(const char* s, size_t len, void* user) {
  const int fd = *static_cast<int*>(user);
  while (len > 0) {
    const ssize_t n = write(fd, s, len);
    if (n <= 0) return;
    s += n;
    len -= static_cast<size_t>(n);
  }
}

extern "C" int SetTermProp(VTermProp prop, VTermValue* val, void* user) {
  if (prop == VTERM_PROP_ALTSCREEN) *static_cast<PtySession::Seen*>(user)->alt = val->boolean;
  return 1;
}

extern "C" int Bell(void* user) {
  ++*static_cast<PtySession::Seen*>(user)->bells;
  return 1;
}

// The steady clock keeps timeouts right when the system's time of day is changed.
long NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

PtySession::PtySession(const std::string& binary, const std::string& workdir, int rows, int cols,
                       const std::string& locale, const std::string& term)
    : PtySession(binary, workdir, Launch{}, rows, cols, locale, term) {}

PtySession::PtySession(const std::string& binary, const std::string& workdir, const Launch& launch,
                       int rows, int cols, const std::string& locale, const std::string& term)
    : rows_(rows), cols_(cols) {
  std::vector<std::string> args{binary};
  args.insert(args.end(), launch.args.begin(), launch.args.end());
  // These pointers borrow the strings in args, so args must be complete before the loop and stay
  // unchanged until execv.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  child_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (child_ < 0) throw std::runtime_error("forkpty failed");
  if (child_ == 0) {
    setenv("TERM", term.c_str(), 1);
    setenv("LC_ALL", locale.c_str(), 1);
    unsetenv("NO_COLOR");  // only where a test asks for it
    // holquest's journal in a state folder of the session's own, never in the user's.
    setenv("XDG_STATE_HOME", stateHome_.path().c_str(), 1);
    // Applied last, so a launch can override any setting above, NO_COLOR and XDG_STATE_HOME
    // included.
    for (const auto& [name, value] : launch.env) setenv(name.c_str(), value.c_str(), 1);
    // The folder changes before the opens below, so a relative stderrFile or binary path is
    // resolved against workdir. Setup failures end with 126 and a failed execv with 127, which
    // waitForExit reports; _exit skips the exit handlers and buffered output inherited from the
    // test process.
    if (chdir(workdir.c_str()) != 0) _exit(126);
    if (!launch.stderrFile.empty()) {
      const int fd = open(launch.stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(126);
      close(fd);
    }
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, WriteBack, &master_);
  screen_ = vterm_obtain_screen(vt_);
  // libvterm keeps the pointer to this table, so it must outlive the constructor. All sessions
  // share it; what differs per session travels in seen_.
  static VTermScreenCallbacks callbacks{};
  callbacks.settermprop = SetTermProp;
  callbacks.bell = Bell;
  vterm_screen_set_callbacks(screen_, &callbacks, &seen_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

PtySession::~PtySession() {
  // A reaped child's pid may already belong to another process, so only an unreaped one is killed.
  if (!exited_ && child_ > 0) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  if (vt_) vterm_free(vt_);
}

void PtySession::type(std::string_view bytes) {
  WriteBack(bytes.data(), bytes.size(), &master_);
}

// Does at most one read of up to 4096 bytes, and returns true only if bytes arrived.
bool PtySession::pump(int timeoutMs) {
  if (master_ < 0) {
    // After hangUp there is nothing to poll, so the time is slept away; otherwise the callers'
    // loops would spin.
    if (timeoutMs > 0) poll(nullptr, 0, timeoutMs);
    return false;
  }
  pollfd pfd{master_, POLLIN, 0};
  if (poll(&pfd, 1, timeoutMs) <= 0) return false;
  char buf[4096];
  const ssize_t n = read(master_, buf, sizeof buf);
  if (n <= 0) return false;
  bytes_ += static_cast<size_t>(n);
  output_.append(buf, static_cast<size_t>(n));
  vterm_input_write(vt_, buf, static_cast<size_t>(n));
  vterm_screen_flush_damage(screen_);
  return true;
}

bool PtySession::waitUntil(const std::function<bool()>& done, int timeoutMs) {
  const long end = NowMs() + timeoutMs;
  for (;;) {
    if (done()) return true;
    const long left = end - NowMs();
    if (left <= 0) return false;
    // Waits in slices of at most 50 ms, so a condition that depends on time or on /proc is checked
    // again even when no output comes. With 120 ms left and a silent program, the slices are about
    // 50, 50 and 20.
    pump(static_cast<int>(left < 50 ? left : 50));
  }
}

bool PtySession::waitFor(std::string_view text, int timeoutMs) {
  return waitUntil([&] { return screenText().find(text) != std::string::npos; }, timeoutMs);
}

bool PtySession::waitForPrompt(std::string_view text, int row, int col, int timeoutMs) {
  return waitUntil(
      [&] {
        return cursorRow() == row && cursorCol() == col &&
               screenText().find(text) != std::string::npos;
      },
      timeoutMs);
}

void PtySession::drainUntilQuiet(int quietMs, int timeoutMs) {
  const long end = NowMs() + timeoutMs;
  while (NowMs() < end && pump(quietMs)) {
  }
}

int PtySession::waitForExit(int timeoutMs) {
  const long end = NowMs() + timeoutMs;
  while (!exited_) {
    int st = 0;
    rusage usage{};
    if (wait4(child_, &st, WNOHANG, &usage) == child_) {
      exited_ = true;
      maxRssKb_ = usage.ru_maxrss;
      const long us = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000L +
                      usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
      cpuMs_ = static_cast<double>(us) / 1e3;
      // A death by signal is reported as a shell does: SIGKILL, 9, gives 137.
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      break;
    }
    if (NowMs() > end) return -1;
    // Output must be read during the wait: a program blocked on a full terminal buffer would never
    // end.
    pump(20);
  }
  // The last output may still be in the terminal after the child is reaped; it is read until a
  // pump brings nothing.
  while (pump(50)) {
  }
  return status_;
}

void PtySession::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  // The emulator is resized before the kernel tells the program, so the redraw that follows is
  // read at the new size.
  vterm_set_size(vt_, rows, cols);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ioctl(master_, TIOCSWINSZ, &ws);
}

void PtySession::signal(int sig) {
  kill(child_, sig);
}

void PtySession::hangUp() {
  close(master_);
  master_ = -1;
}

// Byte offsets into the result equal columns only while the cells before them hold ASCII, since
// other glyphs take several bytes.
std::string PtySession::row(int r) const {
  std::string out;
  for (int c = 1; c <= cols_; ++c) out += glyph(r, c);
  return out;
}

std::string PtySession::glyph(int r, int c) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{r - 1, c - 1}, &cell);
  if (cell.chars[0] == 0) return " ";
  std::string out;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i)
    AppendUtf8(out, cell.chars[i]);
  return out;
}

std::string PtySession::screenText() const {
  std::string out;
  for (int r = 1; r <= rows_; ++r) out += row(r) + "\n";
  return out;
}

namespace {

int ColourOf(const VTermColor& colour, bool isDefault) {
  // Tested first because a default colour still carries an index or RGB value, which would pass
  // for a chosen one.
  if (isDefault) return kDefault;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return Rgb(static_cast<std::uint32_t>(colour.rgb.red) << 16 |
             static_cast<std::uint32_t>(colour.rgb.green) << 8 | colour.rgb.blue);
}

std::string ColourName(int colour) {
  // kDefault is -1, with every bit set, so it must be ruled out before the direct-colour bit is
  // tested. Rgb(0xFF8800) is 0x1FF8800 and prints as #FF8800; palette entry 37 prints as 37.
  if (colour == kDefault) return "default";
  if (colour & 0x1000000) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%06X", colour & 0xFFFFFF);
    return hex;
  }
  return std::to_string(colour);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const CellLook& look) {
  out << ColourName(look.fg) << " on " << ColourName(look.bg);
  if (look.bold) out << ", bold";
  if (look.blink) out << ", blinking";
  if (look.underline) out << ", underlined";
  return out;
}

CellLook PtySession::look(int r, int c) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{r - 1, c - 1}, &cell);
  CellLook look;
  look.fg = ColourOf(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
  look.bg = ColourOf(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
  look.bold = cell.attrs.bold;
  look.blink = cell.attrs.blink;
  // libvterm stores an underline style here, not a flag, so any style counts as underlined.
  look.underline = cell.attrs.underline != 0;
  return look;
}

int PtySession::cursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  // libvterm counts from 0, while the tests count rows and columns from 1.
  return pos.row + 1;
}

int PtySession::cursorCol() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

}  // namespace holventa::e2e
