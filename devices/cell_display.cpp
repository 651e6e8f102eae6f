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
#include <new>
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
// What is read of the socket while the program waits on a device, at most: the keys typed
// meanwhile (holweb lets a few hundred through in a wait), taken in order once it reads keys
// again. Past it the socket is left until then.
constexpr size_t kHeldWhileBusy = 64 * 1024;

}  // namespace

struct CellDisplay::ReadingKeys {
  explicit ReadingKeys(CellDisplay& d) : display(d) { display.readingKeys_ = true; }
  ~ReadingKeys() { display.readingKeys_ = false; }
  CellDisplay& display;
};

CellDisplay::CellDisplay(int fd) : fd_(fd) {
  send(std::string(kCellProtocolHello) + "\n");
  WatchEndingInput(this);
  ListenToDeviceWaits(this);
}

CellDisplay::~CellDisplay() {
  WatchEndingInput(nullptr);
  ListenToDeviceWaits(nullptr);
}

int CellDisplay::endingFd() const {
  return readingKeys_ || gone_ || input_.size() >= kHeldWhileBusy ? -1 : fd_;
}

// Outside the key loop: what came is read and kept, and its whole lines are looked through for
// a break, in order; the key loop takes them all later (if nothing ended the program first).
int CellDisplay::endingSignal() noexcept {
  if (readingKeys_) return 0;
  try {
    while (!gone_ && input_.size() < kHeldWhileBusy) {
      char buf[512];
      const ssize_t got = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (got > 0) {
        input_.append(buf, static_cast<size_t>(got));
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) gone_ = true;
      break;
    }
    for (size_t end; (end = input_.find('\n', scanned_)) != std::string::npos; scanned_ = end + 1) {
      for (const Key& key :
           KeysOfMessage(std::string_view(input_).substr(scanned_, end - scanned_))) {
        if (key.kind == Key::kBreak) return SIGINT;
      }
    }
  } catch (const std::bad_alloc&) {
    return 0;  // the key loop reads the rest
  }
  return gone_ ? SIGHUP : 0;
}

// The screen as it stands when the program begins to wait on a device; nothing is sent when it
// has not changed since it was last sent (a slow printer waits at many of its lines).
void CellDisplay::deviceWaitBegins() {
  if (screen_ == nullptr || readingKeys_) return;
  bool changed = screen_->cursorRow() != sentRow_ || screen_->cursorCol() != sentCol_;
  for (int r = 1; r <= Screen::kRows && !changed; ++r) changed = !screen_->changed(r).empty();
  if (changed) present(*screen_);
}

void CellDisplay::deviceStillWaiting(std::string_view sentence) {
  std::string message = "d ";
  for (const char c : sentence) message += c >= 32 && c < 127 ? c : '?';
  send(message + "\n");
}

void CellDisplay::deviceWaitOver() {
  send("d\n");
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

void CellDisplay::present(Screen& screen, std::string_view after) {
  screen_ = &screen;
  std::string frame = CellFrame(screen);
  screen.clearMarks();
  sentRow_ = screen.cursorRow();
  sentCol_ = screen.cursorCol();
  frame += after;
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
  const ReadingKeys reading(*this);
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
  const ReadingKeys reading(*this);
  if (gone_) throw BreakPressed{129};  // seen while the program did something else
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
      scanned_ = scanned_ > end ? scanned_ - (end + 1) : 0;
      continue;
    }
    if (input_.size() > kLongestMessage) {
      input_.clear();
      scanned_ = 0;
      keys_.push_back(Key{Key::kRefused, 0});
      continue;
    }
    if (!shown) {
      // The frame and the wait in one send: one system call a key, and the display reads them
      // together.
      present(screen, "w\n");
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
