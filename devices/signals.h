// The signals the programs answer, in one place. A handler only notes its signal and writes a
// byte to a wake-up pipe. Every wait of the programs (the key loop, the printer's waits, the
// clock's wait) polls that pipe beside what it waits for and, on waking, attends the signals: an
// ending signal ends the program there and then, a resize or a suspend goes to the terminal, and
// the wait goes on for the rest of its time. So a signal that comes just before a wait still wakes
// it, and no signal that leaves the program running cuts a wait short.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace holventa {

// What the terminal does for the signals that do not end the program.
class SignalListener {
 public:
  // Ctrl+Z or SIGTSTP: give the terminal back, stop until continued (`fg`), take the terminal
  // again and draw the screen anew.
  virtual void suspend() = 0;
  // The terminal's size changed.
  virtual void resized() = 0;
  // The program goes on after a stop it did not ask for (SIGSTOP, then SIGCONT).
  virtual void continued() = 0;

 protected:
  ~SignalListener() = default;
};

// Installs the handlers and the wake-up pipe; called again, it only changes the listener (none:
// resizes and suspends are noted and dropped). SIGINT, SIGTERM, SIGHUP and SIGQUIT end the
// program (the first of them tells the exit status); SIGTSTP, SIGWINCH and SIGCONT go to the
// listener. A signal that the program was started ignoring stays ignored (a shell without job
// control ignores SIGTSTP). SIGPIPE and SIGXFSZ are ignored (IgnoreBrokenPipes,
// IgnoreFileSizeLimit).
void InstallSignalHandlers(SignalListener* listener);

// A pipe whose reader has gone, or a spooler that drops the connection, is a printer that failed
// (the write fails with EPIPE), not the end of the program: SIGPIPE is ignored unless the program
// was given a handler for it.
void IgnoreBrokenPipes();

// A write past the file-size limit (ulimit -f) fails with EFBIG, a full disk to the journal, the
// printer and drive A:, instead of ending the program by SIGXFSZ: SIGXFSZ is ignored unless the program was
// given a handler for it.
void IgnoreFileSizeLimit();

// The end of the wake-up pipe to poll for reading; -1 before the handlers are installed.
int SignalWakeFd();

// Empties the wake-up pipe and acts on what came: throws BreakPressed with the exit status of an
// ending signal (130 SIGINT, 129 SIGHUP, 131 SIGQUIT, 143 SIGTERM), or calls the listener.
void AttendSignals();

// Throws BreakPressed when an ending signal has come, and does nothing else: for work that must
// not stop for a redraw (the data file being written) but must end at once.
void EndIfSignalled();

// A flag that turns nonzero when an ending signal comes, for a library that takes one to cancel
// its wait and reads it each time its wait wakes (libcups' httpConnect2: a signal interrupts its
// poll). It only turns nonzero; EndIfSignalled acts on it once the library has returned.
int* EndSignalCancelFlag();

// A socket that an ending signal shuts down, both ways (-1: none): a library's wait on it that
// goes on through the signal (libcups waits up to a second so for a first answer) then ends at
// once, and the library returns with an error.
void ShutOnEndSignal(int socketFd);

// Waits until `fd` is ready for `events` (poll's POLLIN, POLLOUT) or `deadline` has passed,
// attending every signal meanwhile; fd -1 waits for the deadline alone. True when `fd` is ready
// (or has an error or a hang-up, which the next read or write reports); false at the deadline.
// The ending input is watched beside it, and a device call is told how long it waits.
bool WaitReady(int fd, short events, std::chrono::steady_clock::time_point deadline);

// A display's input that ends the program as an ending signal does, wherever it waits: the cell
// display's CONTROL + BREAK and its other side gone come on its socket, which the display reads
// only while it waits for a key. While the program waits on anything else (a printer that stalls,
// the spooler, the clock) or works between two checks (drive A: between two lines), the waits and
// the checks above ask the input, as they attend the signals: a break is then SIGINT (130) and the
// other side gone SIGHUP (129), taken at once with everything a signal does.
class EndingInput {
 public:
  // The descriptor to poll beside the wake-up pipe, -1 for none now (the display reads it
  // itself, or holds as much as it keeps).
  virtual int endingFd() const = 0;
  // Takes what has come, without waiting: SIGINT for a break, SIGHUP for the other side gone, 0
  // for neither (the keys are kept for the display to take in order).
  virtual int endingSignal() noexcept = 0;

 protected:
  ~EndingInput() = default;
};

// The input asked from now on; nullptr: none.
void WatchEndingInput(EndingInput* input);

// What the display does while the program waits on a device.
class DeviceWaitListener {
 public:
  // The program begins to wait on a device: the screen is drawn as it stands, so that what came
  // before (the ENTER's echo, a letter drawn before it prints) shows while it waits.
  virtual void deviceWaitBegins() = 0;
  // The device has kept the program waiting kSayDeviceWaitAfter: `sentence` says so beside the
  // screen, never on it.
  virtual void deviceStillWaiting(std::string_view sentence) = 0;
  // The wait said so is over (the device took it, failed, or the program ends).
  virtual void deviceWaitOver() = 0;

 protected:
  ~DeviceWaitListener() = default;
};

// The listener from now on; nullptr: none.
void ListenToDeviceWaits(DeviceWaitListener* listener);

// How long a device keeps the program waiting before the display says so: a printer's own
// pauses (a page fed, a buffer emptied) pass within it.
inline constexpr std::chrono::milliseconds kSayDeviceWaitAfter{3000};

// One call to a device that may wait (a printed line, a document handed to the spooler), named
// by the sentence the display shows once it has kept the program waiting. Each time the call
// waits (WaitReady, or a library's wait that attends the signals) the listener is told: when it
// first waits, and kSayDeviceWaitAfter later; when the call returns, that the wait is over. A
// call made inside another stands for it until it returns.
class DeviceCall {
 public:
  explicit DeviceCall(std::string sentence);
  ~DeviceCall();
  DeviceCall(const DeviceCall&) = delete;
  DeviceCall& operator=(const DeviceCall&) = delete;

  // The call has waited on its device.
  bool hasWaited() const { return waiting_; }
  // How long the call has waited: from its first wait until now; zero when it has not waited.
  std::chrono::milliseconds waited() const;
  // The display has been told that the call keeps the program waiting.
  bool said() const { return said_; }

 private:
  friend void TendDeviceCall();  // the waits' part (signals.cpp)
  std::string sentence_;
  std::chrono::steady_clock::time_point began_{};
  bool waiting_ = false;
  bool said_ = false;
  DeviceCall* outer_;
};

// Ctrl+\ came as SIGQUIT from the terminal (in the shell's mode, around a suspend) since the last
// call: the key, to be refused as in the program's own mode. SIGQUIT from another program still
// ends the program (131).
bool TakeTypedQuitKey();

// The system would drop a stop of this process: its process group is orphaned (no member has a
// parent in another group of the session, such as a shell with job control: a program started
// by `xterm -e`), so no shell could continue it.
bool StopWouldBeDropped();

// Stops the program as the default action of SIGTSTP does, until it is continued. A process
// group that no shell could continue is not stopped (the system drops the signal).
void StopUntilContinued();

// The terminal's keys that send signals: Ctrl+C SIGINT, Ctrl+Z SIGTSTP (where the program takes
// it), no key SIGQUIT, and nothing typed or written is dropped when one is pressed. The rest of
// the terminal's mode is left as it is.
void KeyboardSignals(int terminalFd);

}  // namespace holventa
