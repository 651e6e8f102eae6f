// The programs' waits under signals: the printer's stall limit (a printer file's, the print
// spooler's) and the notice's pause go on for their full time through a resize or a continue, and
// an ending signal ends them at once. Each case runs in a child process, since the handlers are
// the whole process's.
#include <cups/ipp.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "console/ends.h"
#include "console/printer.h"
#include "devices/cell_display.h"
#include "devices/file_printer.h"
#include "devices/folder_drive.h"
#include "devices/signals.h"
#include "devices/spooler_printer.h"
#include "devices/system_clock.h"
#include "testing/machine_needs.h"
#include "testing/private_spooler.h"
#include "testing/spooler_proxy.h"
#include "testing/test_files.h"

namespace holventa {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What a wait came to in the child: BreakPressed's status or one of these, and how long it took
// in hundredths of a second (up to 250).
constexpr int kNoEnd = 251;  // the wait ended without a fault or an end
constexpr int kOtherError = 252;

int Hundredths(Clock::time_point start) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  return static_cast<int>(std::min<long>(ms.count() / 10, 250));
}

struct Outcome {
  int exitStatus = 0;  // BreakPressed's status, 0 for none
  int hundredths = 0;  // how long the wait took, in hundredths of a second
};

// Runs `wait` in a child with the programs' handlers installed, sends `sig` to the child 100 ms
// after it starts (or, given `ready`, once ready() holds), and tells how the wait ended and when.
Outcome WaitWithSignal(int sig, const std::function<void()>& wait,
                       const std::function<bool()>& ready = nullptr) {
  int report[2];
  EXPECT_EQ(pipe(report), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    InstallSignalHandlers(nullptr);
    const pid_t self = getpid();
    if (!ready) {
      std::thread sender([&] {
        std::this_thread::sleep_for(100ms);
        kill(self, sig);
      });
      sender.detach();
    }
    const auto start = Clock::now();
    int status = kNoEnd;
    try {
      wait();
    } catch (const BreakPressed& end) {
      status = end.exitStatus;
    } catch (const PrinterFault&) {
      status = 0;
    } catch (...) {
      status = kOtherError;
    }
    const unsigned char out[2] = {static_cast<unsigned char>(status),
                                  static_cast<unsigned char>(Hundredths(start))};
    [[maybe_unused]] const ssize_t n = write(report[1], out, 2);
    _exit(0);
  }
  close(report[1]);
  if (ready) {
    for (int waited = 0; !ready() && waited < 10000; ++waited) std::this_thread::sleep_for(1ms);
    kill(child, sig);
  }
  unsigned char in[2] = {kOtherError, 0};
  const ssize_t got = read(report[0], in, 2);
  close(report[0]);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(got, 2);
  return {in[0], in[1]};
}

struct Row {
  const char* name;
  int sig;
  int exitStatus;  // 0: the wait runs its full time
};

constexpr Row kRows[] = {
    {"a resize", SIGWINCH, 0},     {"a continue", SIGCONT, 0}, {"Ctrl+C", SIGINT, 130},
    {"termination", SIGTERM, 143}, {"hang-up", SIGHUP, 129},
};

class Waits : public ::testing::Test {
 protected:
  TempFolder folder_;
  std::string dir_ = folder_.path.string();
};

// A printer whose reader goes away is a printer failure under the programs' signal set-up, not
// the end of the program (SIGPIPE).
TEST_F(Waits, APipeWhoseReaderWentAwayIsAPrinterFault) {
  const std::string spool = dir_ + "/spool";
  ASSERT_EQ(mkfifo(spool.c_str(), 0600), 0);
  const Outcome outcome = WaitWithSignal(SIGWINCH, [&] {
    const int reader = open(spool.c_str(), O_RDONLY | O_NONBLOCK);
    FilePrinterSink sink(spool, 600ms);
    sink.writeLine("read");
    close(reader);
    sink.writeLine("nobody reads this");
  });
  EXPECT_EQ(outcome.exitStatus, 0) << "no PrinterFault";
}

// A printer that takes nothing: a pipe whose reader reads nothing, with one page of room.
TEST_F(Waits, APrinterStallWaitsItsFullTimeUnlessTheProgramIsEnded) {
  const std::string spool = dir_ + "/spool";
  ASSERT_EQ(mkfifo(spool.c_str(), 0600), 0);
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    const Outcome outcome = WaitWithSignal(row.sig, [&] {
      const int reader = open(spool.c_str(), O_RDONLY | O_NONBLOCK);
      fcntl(reader, F_SETPIPE_SZ, 4096);
      FilePrinterSink sink(spool, 600ms);
      for (;;) sink.writeLine(std::string(78, 'x'));
    });
    EXPECT_EQ(outcome.exitStatus, row.exitStatus);
    if (row.exitStatus == 0) {
      EXPECT_GE(outcome.hundredths, 60) << "the stall limit was cut short";
    } else {
      EXPECT_LE(outcome.hundredths, 20) << "the end waited for the printer";
    }
  }
}

// A spooler that takes the connection and never answers: a socket that listens and accepts none
// (a new one for each case, so that the queue of connections never fills).
TEST_F(Waits, ASpoolerStallWaitsItsFullTimeUnlessTheProgramIsEnded) {
  int n = 0;
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    const std::string socketPath = dir_ + "/spooler" + std::to_string(++n);
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    const Outcome outcome = WaitWithSignal(row.sig, [&] {
      SpoolerPrinterSink sink("Office", "holquest", socketPath, 600ms);
      sink.beginDocument("summary report");
      sink.writeLine("SUMMARY REPORT");
      sink.endDocument();
    });
    close(listener);
    EXPECT_EQ(outcome.exitStatus, row.exitStatus);
    if (row.exitStatus == 0) {
      EXPECT_GE(outcome.hundredths, 60) << "the stall limit was cut short";
      EXPECT_LE(outcome.hundredths, 200) << "the stall limit was not kept";
    } else {
      EXPECT_LE(outcome.hundredths, 20) << "the end waited for the spooler";
    }
  }
}

// A spooler that takes the document whole and holds back its answer (testing/spooler_proxy.h):
// the wait for it goes on through a resize or a continue, and the job, asked for anew, is
// printed; an ending signal ends the wait at once.
TEST_F(Waits, ADocumentsAnswerHeldBackIsWaitedForUnlessTheProgramIsEnded) {
  PrivateSpooler spooler;
  if (!spooler.started()) return MachineCannot("no private cupsd: " + spooler.whyNot());
  ASSERT_TRUE(spooler.addQueue("Office"));
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    SpoolerProxy proxy(spooler.server(), IPP_OP_SEND_DOCUMENT, 1, SpoolerProxy::Fault::kStall);
    const Outcome outcome = WaitWithSignal(row.sig, [&] {
      SpoolerPrinterSink sink("Office", "holquest", proxy.server(), 600ms);
      sink.beginDocument("summary report");
      sink.writeLine("SUMMARY REPORT");
      sink.endDocument();
    }, [&] { return proxy.broke(); });
    EXPECT_TRUE(proxy.broke());
    if (row.exitStatus == 0) {
      EXPECT_EQ(outcome.exitStatus, kNoEnd) << "the job held whole was not taken";
      EXPECT_GE(outcome.hundredths, 60) << "the stall limit was cut short";
    } else {
      EXPECT_EQ(outcome.exitStatus, row.exitStatus);
      EXPECT_LE(outcome.hundredths, 20) << "the end waited for the spooler";
    }
  }
  // Each document reached the spooler whole before its answer was held back.
  EXPECT_TRUE(spooler.waitForPrinted("Office", std::size(kRows)));
  EXPECT_EQ(spooler.notCompleted("Office"), "");
}

TEST_F(Waits, ANoticeStandsItsFullTimeUnlessTheProgramIsEnded) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    const Outcome outcome = WaitWithSignal(row.sig, [] {
      SystemClock clock;
      clock.wait(0.6);
      throw PrinterFault("the notice has stood");  // tells the full time apart from an end
    });
    EXPECT_EQ(outcome.exitStatus, row.exitStatus);
    if (row.exitStatus == 0) {
      EXPECT_GE(outcome.hundredths, 60) << "the notice was cut short";
    } else {
      EXPECT_LE(outcome.hundredths, 20) << "the end waited for the notice";
    }
  }
}

// The cell display's break and its other side gone end the program wherever it waits or checks
// for an end as Ctrl+C and a hang-up do: a printer's stall, the clock's wait, drive A: between
// two lines. Keys typed meanwhile end nothing and are taken in order afterwards. Each case in a
// child, which tells the parent when its wait has begun; the parent then types.
struct DisplayRow {
  const char* name;
  const char* wait;   // "printer", "clock" or "drive"
  const char* typed;  // nullptr: the display closes the socket
  int exitStatus;     // 0: the wait runs to its end and the keys are taken after it
};

TEST_F(Waits, TheCellDisplaysBreakAndHangUpEndEveryWaitAsSignalsDo) {
  const std::string spool = dir_ + "/spool";
  ASSERT_EQ(mkfifo(spool.c_str(), 0600), 0);
  ASSERT_EQ(mkdir((dir_ + "/A").c_str(), 0700), 0);
  const DisplayRow rows[] = {
      {"a break while the printer stalls", "printer", "s AB\nk break\n", 130},
      {"the display gone while the printer stalls", "printer", nullptr, 129},
      {"a break while the clock waits", "clock", "k break\n", 130},
      {"a break while drive A: writes the data file", "drive", "k break\n", 130},
      {"keys typed while the printer stalls", "printer", "s AB\n", 0},
  };
  for (const DisplayRow& row : rows) {
    SCOPED_TRACE(row.name);
    int pair[2], report[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    ASSERT_EQ(pipe(report), 0);
    const std::string wait = row.wait;
    const pid_t child = fork();
    if (child == 0) {
      close(pair[0]);
      close(report[0]);
      InstallSignalHandlers(nullptr);
      // What the child tells: 'r' once its wait begins, then how it ended and, for keys, the keys.
      const auto tell = [&](const std::string& what) {
        [[maybe_unused]] const ssize_t n = write(report[1], what.data(), what.size());
      };
      std::string told = "?";
      try {
        CellDisplay display(pair[1]);
        if (wait == "printer") {
          const int reader = open(spool.c_str(), O_RDONLY | O_NONBLOCK);
          fcntl(reader, F_SETPIPE_SZ, 4096);
          // Long enough for the parent to type whatever the machine's load, short for the test.
          FilePrinterSink sink(spool, row.exitStatus == 0 ? 500ms : 60s);
          tell("r");
          try {
            for (;;) sink.writeLine(std::string(78, 'x'));
          } catch (const PrinterFault&) {
            // The stall limit came first: the keys typed meanwhile, or what ends the program.
            told = "fault ";
            try {
              Screen screen;
              told += static_cast<char>(display.nextKey(screen).ch);
              told += static_cast<char>(display.nextKey(screen).ch);
            } catch (const BreakPressed& end) {
              told += std::to_string(end.exitStatus);
            }
          }
        } else if (wait == "clock") {
          tell("r");
          SystemClock().wait(60);
          told = "waited";
        } else {
          FolderDrive drive(dir_ + "/A");
          const std::unique_ptr<DriveFile> file = drive.create("A:\\DATA.LRG");
          tell("r");
          for (int line = 0; line < 60000; ++line) {
            file->writeLine("a line of the data file");
            std::this_thread::sleep_for(1ms);
          }
          told = "written";
        }
      } catch (const BreakPressed& end) {
        told = std::to_string(end.exitStatus);
      } catch (...) {
        told = "error";
      }
      tell(told);
      _exit(0);
    }
    close(pair[1]);
    close(report[1]);
    char buf[64];
    ASSERT_EQ(read(report[0], buf, 1), 1);
    EXPECT_EQ(buf[0], 'r');
    char hello[32];
    EXPECT_GT(read(pair[0], hello, sizeof hello), 0);  // the protocol's first line
    if (row.typed != nullptr) {
      ASSERT_EQ(write(pair[0], row.typed, strlen(row.typed)),
                static_cast<ssize_t>(strlen(row.typed)));
    } else {
      close(pair[0]);
    }
    std::string told;
    for (ssize_t n; (n = read(report[0], buf, sizeof buf)) > 0;) {
      told.append(buf, static_cast<size_t>(n));
    }
    close(report[0]);
    if (row.typed != nullptr) close(pair[0]);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(told, row.exitStatus == 0 ? "fault AB" : std::to_string(row.exitStatus));
  }
}

// Ctrl+Backslash typed while the terminal has the shell's mode (the moment around a suspend, where
// the key sends SIGQUIT) is the key, refused, not the end of the program; SIGQUIT from another
// program still ends it with 131, and a second ending signal does not change the first one's
// status. In a child whose controlling terminal is a pseudo-terminal in the shell's mode.
TEST(Signals, CtrlBackslashFromTheTerminalIsAKeyAndSigquitFromElsewhereEnds) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    setsid();
    const int tty = open(slave.c_str(), O_RDWR);  // the session's controlling terminal
    termios mode{};
    tcgetattr(tty, &mode);
    mode.c_lflag |= ISIG;
    mode.c_cc[VQUIT] = 0x1c;
    tcsetattr(tty, TCSANOW, &mode);
    InstallSignalHandlers(nullptr);
    [[maybe_unused]] const ssize_t n = write(ready[1], "r", 1);
    const auto deadline = Clock::now() + 10s;
    try {
      while (!TakeTypedQuitKey()) {
        if (Clock::now() >= deadline) _exit(2);  // the key never came
        WaitReady(-1, 0, Clock::now() + 50ms);
      }
    } catch (const BreakPressed&) {
      _exit(3);  // the key ended the program
    }
    int status = 4;  // SIGQUIT from elsewhere did not end it
    try {
      kill(getpid(), SIGQUIT);
      kill(getpid(), SIGTERM);
      WaitReady(-1, 0, Clock::now() + 10s);
    } catch (const BreakPressed& end) {
      status = end.exitStatus;
    }
    _exit(status);
  }
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  ASSERT_EQ(write(master, "\x1c", 1), 1);
  int status = 0;
  waitpid(child, &status, 0);
  close(master);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 131);
}

}  // namespace
}  // namespace holventa
