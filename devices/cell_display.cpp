#include "devices/cell_display.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string_view>

#include "console/cell_protocol.h"
#include "console/ends.h"
#include "devices/signals.h"
#include "devices/system_clock.h"

namespace holventa {
namespace {

// A key message is a few characters; a line longer than this is no message, and is dropped
// (one refused key) rather than kept growing.
constexpr size_t kLongestMessage = 4096;

}  // namespace

CellDisplay::CellDisplay(int fd) : fd_(fd) {
  send(std::string(kCellProtocolHello) + "\n");
}

void CellDisplay::send(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd pfd{fd_, POLLOUT, 0};
      poll(&pfd, 1, -1);
      continue;
    }
    if (n <= 0) throw BreakPressed{129};
    done += static_cast<size_t>(n);
  }
}

void CellDisplay::present(Screen& screen) {
  const std::string frame = CellFrame(screen);
  screen.clearMarks();
  send(frame);
}

void CellDisplay::show(Screen& screen) {
  present(screen);
}

void CellDisplay::beep() {
  send("b\n");
}

void CellDisplay::note(std::string_view sentence) {
  std::string message = "j ";
  for (const char c : sentence) message += c >= 32 && c < 127 ? c : '?';
  send(message + "\n");
}

bool CellDisplay::waitForInput(int timeoutMs) {
  pollfd pfd[2] = {{fd_, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
  const int n = poll(pfd, 2, timeoutMs);
  if (n < 0 && errno != EINTR) throw BreakPressed{129};
  if (n > 0 && pfd[0].revents != 0) {
    char buf[512];
    const ssize_t got = read(fd_, buf, sizeof buf);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (got <= 0) throw BreakPressed{129};  // the other side closed: a hang-up
    input_.append(buf, static_cast<size_t>(got));
    return true;
  }
  if (n > 0) AttendSignals();
  return n != 0;
}

// Reads what has come on the socket within `waitMs` (any key message is a key waiting, taken later
// by nextKey); signals are attended to as while waiting for a key.
bool CellDisplay::keyWaiting(int waitMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    if (next_ < keys_.size() || input_.find('\n') != std::string::npos) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (!waitForInput(static_cast<int>(std::max<long>(left.count(), 0)))) return false;
  }
}

// As on the terminal, keys that came together are all taken before the screen is sent again.
Key CellDisplay::nextKey(Screen& screen) {
  bool shown = false;
  for (;;) {
    if (next_ < keys_.size()) {
      const Key key = keys_[next_++];
      if (key.kind == Key::kBreak) throw BreakPressed{130};
      return key;
    }
    keys_.clear();
    next_ = 0;
    if (const size_t end = input_.find('\n'); end != std::string::npos) {
      keys_ = KeysOfMessage(std::string_view(input_).substr(0, end));
      input_.erase(0, end + 1);
      continue;
    }
    if (input_.size() > kLongestMessage) {
      input_.clear();
      keys_.push_back(Key{Key::kRefused, 0});
      continue;
    }
    if (!shown) {
      present(screen);
      send("w\n");
      shown = true;
    }
    waitForInput(-1);
  }
}

int RunOnCellsWith(const char* name, int fd,
                   const std::function<void(Screen&, Keyboard&, Clock&)>& program) {
  int type = 0;
  socklen_t length = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) {
    std::fprintf(stderr, "%s: descriptor %d is not a stream socket for the cell display\n", name,
                 fd);
    return 1;
  }
  InstallSignalHandlers(nullptr);
  std::unique_ptr<CellDisplay> display;
  try {
    display = std::make_unique<CellDisplay>(fd);
  } catch (const BreakPressed& end) {
    return end.exitStatus;
  }
  Screen screen;
  SystemClock clock;
  int status = 0;
  try {
    program(screen, *display, clock);
  } catch (const RunEnded&) {
    status = 0;
  } catch (const BreakPressed& end) {
    status = end.exitStatus;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: stopped by an error: %s\n", name, e.what());
    status = 1;
  }
  // The last screen stays, as on the terminal: what was typed before CONTROL + BREAK, the
  // closing screen. A display that has gone takes nothing more.
  try {
    display->show(screen);
  } catch (const BreakPressed&) {
  }
  return status;
}

bool ConfirmEndOnCells(int fd, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  try {
    EndIfSignalled();  // an ending signal that came with the outputs: the end is not told
    const std::string_view told = "e\n";
    for (size_t done = 0; done < told.size();) {
      const ssize_t n = ::send(fd, told.data() + done, told.size() - done, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) {
        if (!WaitReady(fd, POLLOUT, deadline)) return false;
        continue;
      }
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    std::string input;
    for (;;) {
      // Whole lines first: the answer, or keys typed after the end, which nothing takes now.
      for (size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1)) {
        if (std::string_view(input).substr(0, end) == "e") return true;
      }
      if (input.size() > kLongestMessage) input.clear();
      if (!WaitReady(fd, POLLIN, deadline)) return false;
      char buf[512];
      const ssize_t got = read(fd, buf, sizeof buf);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got <= 0) return false;  // the display has gone
      input.append(buf, static_cast<size_t>(got));
    }
  } catch (const BreakPressed&) {
    return false;  // an ending signal
  }
}

int RunOnCells(const char* name, int fd, Clock& clock,
               const std::function<void(Console&)>& program) {
  return RunOnCellsWith(name, fd, [&](Screen& screen, Keyboard& display, Clock&) {
    Console console(screen, display, clock);
    program(console);
  });
}

}  // namespace holventa
