#include "devices/signals.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/ends.h"

namespace holventa {
namespace {

// Set by the handlers, read and cleared by AttendSignals.
volatile sig_atomic_t gEndSignal = 0;
volatile sig_atomic_t gSuspend = 0;
volatile sig_atomic_t gResized = 0;
volatile sig_atomic_t gContinued = 0;
volatile sig_atomic_t gQuitKey = 0;
// The same, as the plain int a library's cancel argument points to: it is read after a system
// call of that library returns, so the store in the handler is seen.
int gEndCancel = 0;
volatile sig_atomic_t gShutFd = -1;
int gWakePipe[2] = {-1, -1};
SignalListener* gListener = nullptr;
EndingInput* gEndingInput = nullptr;
DeviceWaitListener* gDeviceWaitListener = nullptr;
DeviceCall* gDeviceCall = nullptr;

void Wake() {
  const int saved = errno;
  if (gWakePipe[1] >= 0) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = write(gWakePipe[1], &byte, 1);
  }
  errno = saved;
}

extern "C" void OnEndSignal(int sig) {
  if (gEndSignal) return;  // the first ending signal tells the status
  gEndSignal = sig;
  gEndCancel = 1;
  const int saved = errno;
  if (gShutFd >= 0) shutdown(gShutFd, SHUT_RDWR);
  errno = saved;
  Wake();
}

// A break or a hang-up on the display's input is that signal come now.
void TakeEndingInput() {
  if (gEndingInput == nullptr || gEndSignal) return;
  if (const int sig = gEndingInput->endingSignal(); sig != 0) OnEndSignal(sig);
}
// SIGQUIT that the terminal sent for Ctrl+\ (the kernel's, not another program's): the key came
// while the terminal had the shell's mode, in the moment around a suspend, where the key sends
// SIGQUIT. In the program's own mode the key is a byte, refused like any control key: so it is
// here too, never the end of the program.
extern "C" void OnQuit(int sig, siginfo_t* info, void*) {
  if (info != nullptr && info->si_code == SI_KERNEL) {
    gQuitKey = 1;
    Wake();
    return;
  }
  OnEndSignal(sig);
}
extern "C" void OnSuspend(int) {
  gSuspend = 1;
  Wake();
}
extern "C" void OnResize(int) {
  gResized = 1;
  Wake();
}
extern "C" void OnContinue(int) {
  gContinued = 1;
  Wake();
}

bool Ignored(int sig) {
  struct sigaction old {};
  return sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

// SA_RESTART: a signal never makes another call of the program fail with EINTR (a write to the
// terminal, a write on the disk); the waits see it through the pipe.
void Install(int sig, void (*handler)(int)) {
  if (Ignored(sig)) return;
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, nullptr);
}

void InstallQuit() {
  if (Ignored(SIGQUIT)) return;
  struct sigaction sa {};
  sa.sa_sigaction = OnQuit;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART | SA_SIGINFO;
  sigaction(SIGQUIT, &sa, nullptr);
}

// The fields of /proc/PID/stat after the command's name: the parent, the process group, the
// session. False when the process is not there.
bool ProcessIds(pid_t pid, pid_t* parent, pid_t* group, pid_t* session) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[512];
  const ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return false;
  buf[n] = '\0';
  const char* afterName = std::strrchr(buf, ')');  // the name may hold blanks and parentheses
  int p = 0, g = 0, s = 0;
  if (afterName == nullptr || std::sscanf(afterName + 1, " %*c %d %d %d", &p, &g, &s) != 3) {
    return false;
  }
  *parent = p;
  *group = g;
  *session = s;
  return true;
}

// A member of the process group whose parent is in another group of the same session (a shell
// with job control) can continue it: the group is not orphaned.
bool ContinuedFromOutside(pid_t parent, pid_t group, pid_t session) {
  pid_t pp = 0, pg = 0, ps = 0;
  return ProcessIds(parent, &pp, &pg, &ps) && pg != group && ps == session;
}

int EndStatus(int sig) {
  return sig == SIGHUP ? 129 : sig == SIGINT ? 130 : 128 + sig;
}

}  // namespace

void InstallSignalHandlers(SignalListener* listener) {
  static bool installed = false;
  gListener = listener;
  if (installed) return;
  installed = true;
  // Without a pipe the waits still wake through EINTR, only a signal just before one is late.
  if (pipe2(gWakePipe, O_NONBLOCK | O_CLOEXEC) != 0) gWakePipe[0] = gWakePipe[1] = -1;
  Install(SIGINT, OnEndSignal);
  Install(SIGTERM, OnEndSignal);
  Install(SIGHUP, OnEndSignal);
  InstallQuit();
  Install(SIGWINCH, OnResize);
  Install(SIGCONT, OnContinue);
  Install(SIGTSTP, OnSuspend);
  IgnoreBrokenPipes();
  IgnoreFileSizeLimit();
}

void IgnoreBrokenPipes() {
  struct sigaction old {};
  if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) signal(SIGPIPE, SIG_IGN);
}

void IgnoreFileSizeLimit() {
  struct sigaction old {};
  if (sigaction(SIGXFSZ, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) signal(SIGXFSZ, SIG_IGN);
}

int SignalWakeFd() {
  return gWakePipe[0];
}

void TendDeviceCall() {
  DeviceCall* call = gDeviceCall;
  if (call == nullptr || call->said_) return;
  const auto now = std::chrono::steady_clock::now();
  if (!call->waiting_) {
    call->waiting_ = true;
    call->began_ = now;
    if (gDeviceWaitListener) gDeviceWaitListener->deviceWaitBegins();
  } else if (now - call->began_ >= kSayDeviceWaitAfter) {
    call->said_ = true;
    if (gDeviceWaitListener) gDeviceWaitListener->deviceStillWaiting(call->sentence_);
  }
}

DeviceCall::DeviceCall(std::string sentence) : sentence_(std::move(sentence)), outer_(gDeviceCall) {
  gDeviceCall = this;
}

DeviceCall::~DeviceCall() {
  gDeviceCall = outer_;
  if (!said_ || gDeviceWaitListener == nullptr) return;
  try {
    gDeviceWaitListener->deviceWaitOver();
  } catch (...) {
    // A display that has gone takes nothing more; what ends the program is already on its way.
  }
}

std::chrono::milliseconds DeviceCall::waited() const {
  if (!waiting_) return std::chrono::milliseconds(0);
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               began_);
}

void WatchEndingInput(EndingInput* input) {
  gEndingInput = input;
}

void ListenToDeviceWaits(DeviceWaitListener* listener) {
  gDeviceWaitListener = listener;
}

void AttendSignals() {
  if (gWakePipe[0] >= 0) {
    char drained[64];
    while (read(gWakePipe[0], drained, sizeof drained) > 0) {
    }
  }
  EndIfSignalled();
  TendDeviceCall();
  if (gSuspend) {
    gSuspend = 0;
    if (gListener) {
      gListener->suspend();
    } else {
      StopUntilContinued();
    }
    gContinued = 0;  // the suspend has drawn the screen again
  }
  if (gContinued) {
    gContinued = 0;
    if (gListener) gListener->continued();
  }
  if (gResized) {
    gResized = 0;
    if (gListener) gListener->resized();
  }
}

bool TakeTypedQuitKey() {
  if (!gQuitKey) return false;
  gQuitKey = 0;
  return true;
}

bool StopWouldBeDropped() {
  const pid_t group = getpgrp(), session = getsid(0);
  if (ContinuedFromOutside(getppid(), group, session)) return false;
  // Another member of the group may have such a parent.
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return false;  // not known: the stop is tried
  bool dropped = true;
  while (const dirent* e = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (end == e->d_name || *end != '\0') continue;
    pid_t parent = 0, g = 0, s = 0;
    if (ProcessIds(static_cast<pid_t>(pid), &parent, &g, &s) && g == group &&
        ContinuedFromOutside(parent, group, session)) {
      dropped = false;
      break;
    }
  }
  closedir(proc);
  return dropped;
}

void EndIfSignalled() {
  TakeEndingInput();
  if (gEndSignal) throw BreakPressed{EndStatus(gEndSignal)};
}

int* EndSignalCancelFlag() {
  return &gEndCancel;
}

void ShutOnEndSignal(int socketFd) {
  gShutFd = socketFd;
  if (socketFd >= 0 && gEndSignal) shutdown(socketFd, SHUT_RDWR);
}

bool WaitReady(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  using namespace std::chrono;
  for (;;) {
    AttendSignals();
    int timeout = -1;
    if (deadline != steady_clock::time_point::max()) {
      const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()) + 1ms;
      if (deadline <= steady_clock::now()) return false;
      timeout = static_cast<int>(std::min<milliseconds::rep>(left.count(), 60000));
    }
    // A device call that has not said so yet wakes when it is time to.
    if (const DeviceCall* call = gDeviceCall; call != nullptr && !call->said()) {
      const auto say = duration_cast<milliseconds>(kSayDeviceWaitAfter - call->waited()) + 1ms;
      const int until = static_cast<int>(std::max<milliseconds::rep>(say.count(), 0));
      if (timeout < 0 || until < timeout) timeout = until;
    }
    pollfd pfd[3] = {{fd, events, 0},
                     {gWakePipe[0], POLLIN, 0},
                     {gEndingInput ? gEndingInput->endingFd() : -1, POLLIN, 0}};
    const int n = poll(pfd, 3, timeout);
    if (n < 0 && errno != EINTR) return true;  // the read or write after it tells what is wrong
    if (n > 0 && pfd[0].revents != 0) return true;
  }
}

void StopUntilContinued() {
  struct sigaction dfl {
  }, ours{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &ours);
  raise(SIGTSTP);  // stopped here; `fg` goes on
  sigaction(SIGTSTP, &ours, nullptr);
}

void KeyboardSignals(int terminalFd) {
  termios mode{};
  if (tcgetattr(terminalFd, &mode) != 0) return;
  mode.c_lflag |= ISIG | NOFLSH;
  // A key whose signal the program was started ignoring stays a byte: Ctrl+C then reaches the
  // key loop as CONTROL + BREAK, Ctrl+Z as a key the line editor refuses.
  mode.c_cc[VINTR] = Ignored(SIGINT) ? _POSIX_VDISABLE : 3;    // Ctrl+C
  mode.c_cc[VSUSP] = Ignored(SIGTSTP) ? _POSIX_VDISABLE : 26;  // Ctrl+Z
  mode.c_cc[VQUIT] = _POSIX_VDISABLE;  // Ctrl+\ stays a key the line editor refuses
  tcsetattr(terminalFd, TCSANOW, &mode);
}

}  // namespace holventa
