/*
 * Runs a program as a child process and plays its cell display over a socket pair. What the child
 * sends is read by pump(), which cuts it into lines, applies them to the mirror and answers the
 * end of the interview; the waiting methods call pump() until what they look for holds or their
 * time is up. Nothing is read between those calls, so the mirror shows the screen as of the last
 * wait. The child is reaped in waitForExit(), or killed and reaped by the destructor.
 */
#include "tests/e2e/cell_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace holventa::e2e {
namespace {

long long NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

CellSession::CellSession(const std::string& binary, const std::string& workdir,
                         const std::vector<std::string>& args,
                         const std::vector<std::pair<std::string, std::string>>& env,
                         const std::string& stderrFile) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    throw std::runtime_error("socketpair failed");
  }
  child_ = fork();
  if (child_ < 0) throw std::runtime_error("fork failed");
  if (child_ == 0) {
    // The display's socket is descriptor 3; no terminal anywhere.
    if (dup2(pair[1], 3) != 3) _exit(126);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    const int err =
        stderrFile.empty() ? null : open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(err < 0 ? null : err, 2);
    // A session of its own has no controlling terminal, so the program cannot reach the tests'
    // terminal through /dev/tty either.
    setsid();
    unsetenv("TERM");
    setenv("LC_ALL", "C.UTF-8", 1);
    // holquest's journal in a state folder of the session's own, never in the user's.
    setenv("XDG_STATE_HOME", stateHome_.path().c_str(), 1);
    // Set after the defaults above, so the caller's values win over them.
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    if (chdir(workdir.c_str()) != 0) _exit(126);
    std::vector<std::string> all{binary, "--display=cells:3"};
    all.insert(all.end(), args.begin(), args.end());
    // The pointers lead into the strings of `all`, which must not change from here to execv.
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  // With this copy left open, the parent would never read an end of file after the program is
  // gone.
  close(pair[1]);
  socket_ = pair[0];
}

CellSession::~CellSession() {
  // Once the child is reaped its number may belong to another process, so only an unreaped one is
  // killed.
  if (status_ < 0 && child_ > 0) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  if (socket_ >= 0) close(socket_);
}

void CellSession::send(std::string_view message) {
  const std::string line = std::string(message) + "\n";
  // The program may have gone: what it did not read is lost, as a closed page's keys are.
  (void)!::send(socket_, line.data(), line.size(), MSG_NOSIGNAL);
  // A `w` read before this message no longer counts: waitForPrompt() needs a new one.
  waiting_ = false;
}

void CellSession::closeDisplay() {
  // Only the sending half closes: the program reads an end of file, while its last messages can
  // still be read here.
  shutdown(socket_, SHUT_WR);
}

void CellSession::signal(int sig) {
  if (status_ < 0 && child_ > 0) kill(child_, sig);
}

void CellSession::type(std::string_view keys) {
  // "JO\rX" goes out as three messages: "s JO", "k enter", "s X".
  std::string text;
  for (const char ch : keys) {
    if (ch == '\r') {
      if (!text.empty()) send("s " + text);
      text.clear();
      send("k enter");
    } else {
      text += ch;
    }
  }
  if (!text.empty()) send("s " + text);
}

void CellSession::press(Key::Kind key) {
  send(KeyMessage(Key{key, 0}));
}

// One poll and at most one read. False means timeout, end of file or error alike; callers tell
// them apart by the clock. An unfinished line stays in `input_` for the next call.
bool CellSession::pump(int timeoutMs) {
  pollfd pfd{socket_, POLLIN, 0};
  if (poll(&pfd, 1, timeoutMs) <= 0) return false;
  char buf[8192];
  const ssize_t got = read(socket_, buf, sizeof buf);
  if (got <= 0) return false;
  input_.append(buf, static_cast<size_t>(got));
  size_t end;
  while ((end = input_.find('\n')) != std::string::npos) {
    const std::string line = input_.substr(0, end);
    input_.erase(0, end + 1);
    if (!mirror_.apply(line)) stray_.push_back(line);
    waiting_ = line == "w";
    if (line == "e" && endAnswer_ == EndAnswer::kAnswer) send("e");
    if (line == "e" && endAnswer_ == EndAnswer::kClose) closeDisplay();
  }
  return true;
}

bool CellSession::waitFor(std::string_view text, int timeoutMs) {
  const long long deadline = NowMs() + timeoutMs;
  for (;;) {
    if (screenText().find(text) != std::string::npos) return true;
    const long long left = deadline - NowMs();
    if (left <= 0) return false;
    if (!pump(static_cast<int>(left)) && NowMs() < deadline) {
      // The program ended or closed the socket: nothing more will come.
      return screenText().find(text) != std::string::npos;
    }
  }
}

bool CellSession::waitUntil(const std::function<bool()>& done, int timeoutMs) {
  const long long deadline = NowMs() + timeoutMs;
  for (;;) {
    if (done()) return true;
    const long long left = deadline - NowMs();
    if (left <= 0) return false;
    // A short read: what `done` looks at may be outside the program's messages.
    pump(static_cast<int>(std::min(left, 20LL)));
  }
}

// `beeps` counts from the program's start, so a caller adds to the count it has seen.
bool CellSession::waitForBeeps(int beeps, int timeoutMs) {
  const long long deadline = NowMs() + timeoutMs;
  while (mirror_.beeps() < beeps) {
    const long long left = deadline - NowMs();
    if (left <= 0 || !pump(static_cast<int>(left))) return mirror_.beeps() >= beeps;
  }
  return true;
}

bool CellSession::waitForPrompt(std::string_view text, int row, int col, int timeoutMs) {
  const long long deadline = NowMs() + timeoutMs;
  for (;;) {
    // The text may be drawn before the cursor is placed, so all three must hold at once.
    if (waiting_ && mirror_.cursorRow() == row && mirror_.cursorCol() == col &&
        screenText().find(text) != std::string::npos) {
      return true;
    }
    const long long left = deadline - NowMs();
    if (left <= 0) return false;
    if (!pump(static_cast<int>(left)) && NowMs() < deadline) return false;
  }
}

bool CellSession::waitForEnd(int timeoutMs) {
  const long long deadline = NowMs() + timeoutMs;
  while (!mirror_.sawEnd()) {
    const long long left = deadline - NowMs();
    if (left <= 0 || !pump(static_cast<int>(left))) return mirror_.sawEnd();
  }
  return true;
}

int CellSession::waitForExit(int timeoutMs) {
  const long long deadline = NowMs() + timeoutMs;
  while (status_ < 0) {
    int status = 0;
    const pid_t done = waitpid(child_, &status, WNOHANG);
    if (done == child_) {
      // A death by signal is told as shells do: SIGTERM, 15, gives 143.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (NowMs() >= deadline) return -1;
    // Reading on keeps the program from blocking on a full socket; after an end of file pump()
    // returns at once, and the sleep keeps this loop from spinning.
    if (!pump(20)) usleep(5000);
  }
  // Messages sent just before the exit may still be in the socket; they belong to the last screen.
  while (pump(0)) {
  }
  return status_;
}

std::string CellSession::screenText() const {
  std::string out;
  for (int r = 1; r <= 25; ++r) out += mirror_.row(r) + "\n";
  return out;
}

}  // namespace holventa::e2e
