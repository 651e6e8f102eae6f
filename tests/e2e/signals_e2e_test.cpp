// holquest under signals on a real terminal: a resize while a slow printer takes the report, Ctrl+C
// while the printer stalls and while the order's notice stands, Ctrl+Z and `fg` from a shell.
// The printer is a named pipe, PRINTER.TXT in the working folder, with one page of room, that the
// test reads as slowly as it likes.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "tests/e2e/interview_answers.h"
#include "tests/e2e/pty_session.h"
#include "tests/e2e/whole_run.h"
#include "testing/test_files.h"

namespace holventa::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// The program holds `name` in the working folder open, and sleeps in poll: it waits on it (after
// the ENTER and before the next key, the printer's wait is the program's only poll; asleep in
// anything else, a write to the terminal say, it has not come to the printer yet).
bool WaitsOn(pid_t pid, const std::string& path) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  bool open = false;
  if (DIR* d = opendir(fds.c_str())) {
    while (const dirent* e = readdir(d)) {
      char target[4096];
      const ssize_t n = readlink((fds + "/" + e->d_name).c_str(), target, sizeof target - 1);
      if (n > 0 && std::string(target, static_cast<size_t>(n)) == path) open = true;
    }
    closedir(d);
  }
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t close = line.rfind(')');
  std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  syscall >> number;
  const bool polls = number == SYS_poll || number == SYS_ppoll;
  return open && polls && close != std::string::npos && line.substr(close + 2, 1) == "S";
}

class HolquestSignals : public ::testing::Test {
 protected:
  void TearDown() override {
    if (reader_ >= 0) close(reader_);
    if (writer_ >= 0) close(writer_);
  }

  // The printer: a pipe of one page, already full with the test's own bytes, so that the
  // report's first line waits for the reader.
  void slowPrinter() {
    const std::string path = printerPath();
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    reader_ = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader_, 0);
    writer_ = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer_, 0);
    ASSERT_EQ(fcntl(reader_, F_SETPIPE_SZ, 4096), 4096);
    const std::string fill(4096, '#');
    ASSERT_EQ(write(writer_, fill.data(), fill.size()), 4096);
    close(writer_);
    writer_ = -1;
  }
  // What the reader takes now, at most `most` bytes, without the test's own.
  void read(size_t most) {
    char buf[4096];
    const ssize_t n = ::read(reader_, buf, std::min(most, sizeof buf));
    if (n <= 0) return;
    for (ssize_t i = 0; i < n; ++i) {
      if (skipped_ < 4096) {
        ++skipped_;
      } else {
        paper_.push_back(buf[i]);
      }
    }
  }
  std::string printerPath() const { return dir_ + "/PRINTER.TXT"; }

  void answerTheQuestions(PtySession& s) {
    ASSERT_TRUE(s.waitFor("Enter your complete name"));
    s.type(AllAnswers());
    ASSERT_TRUE(s.waitForPrompt(" Press the enter key ......? ", 11, 30)) << s.screenText();
  }

  TempFolder folder_;
  std::string dir_ = folder_.path.string();
  int reader_ = -1, writer_ = -1;
  size_t skipped_ = 0;
  std::string paper_;
};

TEST_F(HolquestSignals, AResizeWhileASlowPrinterTakesTheReportIsNoPrinterFailure) {
  slowPrinter();
  PtySession s(HOLQUEST_BINARY, dir_);
  answerTheQuestions(s);
  s.type("\r");
  // The reader takes 1 kB every 250 ms; the terminal is resized at 250 ms and at 750 ms, while
  // the printer waits for room.
  const auto start = Clock::now();
  int reads = 0;
  bool seenError = false;
  const bool ordered = s.waitUntil(
      [&] {
        const long ms = MsSince(start);
        if (ms >= 250L * (reads + 1)) {
          ++reads;
          if (reads == 1) s.resize(30, 100);
          if (reads == 3) s.resize(25, 80);
          read(1024);
        }
        seenError = seenError || s.screenText().find("SERIOUS ERROR") != std::string::npos;
        return s.screenText().find("Now, if you want to order a complete report") !=
               std::string::npos;
      },
      20000);
  EXPECT_TRUE(ordered) << s.screenText();
  EXPECT_FALSE(seenError) << s.screenText();
  EXPECT_GE(reads, 3) << "the printer did not wait through the resizes";
  s.type("\x03");
  EXPECT_EQ(s.waitForExit(), 130);
  for (int i = 0; i < 16; ++i) read(4096);
  // The report arrived once, whole.
  EXPECT_EQ(paper_.substr(0, 2 + 29 + 16), "\r\n" + std::string(29, ' ') + "SUMMARY REPORT\r\n");
  EXPECT_EQ(paper_.find("SUMMARY REPORT", 40), std::string::npos);
  ASSERT_GE(paper_.size(), 78u);
  EXPECT_EQ(paper_.substr(paper_.size() - 78), std::string(76, '-') + "\r\n");
}

TEST_F(HolquestSignals, CtrlCWhileThePrinterStallsEndsAtOnceWithTheLastScreen) {
  slowPrinter();
  PtySession s(HOLQUEST_BINARY, dir_);
  answerTheQuestions(s);
  s.type("\r");
  ASSERT_TRUE(s.waitUntil([&] { return WaitsOn(s.pid(), printerPath()); }));
  const auto start = Clock::now();
  s.type("\x03");
  EXPECT_EQ(s.waitForExit(), 130);
  EXPECT_LE(MsSince(start), kEndWithinMs);
  // The last screen stands above the lines that say the report was not printed and the answers
  // are kept.
  EXPECT_TRUE(ShowsTheReportsScreen(s)) << s.screenText();
  EXPECT_EQ(s.screenText().find("SERIOUS ERROR"), std::string::npos);
  // Ended in the printer's call: while it waited, or, when the key came as the call began and
  // before its first wait, while it printed.
  EXPECT_NE(s.output().find("\r\nholquest: the summary report was not printed: the run was ended "
                            "while it "),
            std::string::npos)
      << s.output().substr(s.output().size() - 300);
}

TEST_F(HolquestSignals, CtrlCWhileTheOrderNoticeStandsEndsAtOnce) {
  PtySession s(HOLQUEST_BINARY, dir_);
  answerTheQuestions(s);
  s.type("\r");
  ASSERT_TRUE(s.waitFor("Now, if you want to order a complete report")) << s.screenText();
  s.type("\r");
  ASSERT_TRUE(s.waitFor("Press the ENTER key to continue!")) << s.screenText();
  s.type("\r");
  ASSERT_TRUE(s.waitFor("You've now reached the step for ordering")) << s.screenText();
  const auto start = Clock::now();
  s.type("\x03");
  EXPECT_EQ(s.waitForExit(), 130);
  EXPECT_LE(MsSince(start), kEndWithinMs);
  EXPECT_NE(s.screenText().find("You've now reached the step for ordering"), std::string::npos);
}

size_t Count(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// The process has a handler for SIGTSTP (its SigCgt mask in /proc).
bool CatchesTstp(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigCgt:", 0) == 0) {
      return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTSTP - 1) & 1) != 0;
    }
  }
  return false;
}

// The program's process: the shell's only child.
pid_t ChildOf(pid_t shell) {
  std::ifstream children("/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) +
                         "/children");
  pid_t pid = -1;
  children >> pid;
  return pid;
}

TEST_F(HolquestSignals, CtrlZAndTstpSuspendAndFgBringsTheScreenBack) {
  PtySession shell("/bin/bash", dir_, Launch{{"--norc", "--noprofile", "-i"}, {}});
  shell.type(std::string("PS1='$ '; ") + HOLQUEST_BINARY + "\r");
  ASSERT_TRUE(shell.waitForPrompt("Enter your complete name", 10, 44)) << shell.screenText();
  shell.type("JO");
  ASSERT_TRUE(shell.waitForPrompt("? JO", 10, 46)) << shell.screenText();
  const pid_t program = ChildOf(shell.pid());
  ASSERT_GT(program, 0);
  size_t stops = 0;
  for (const char* how : {"Ctrl+Z", "SIGTSTP"}) {
    SCOPED_TRACE(how);
    // The program takes SIGTSTP again once it has drawn its screen after a stop.
    ASSERT_TRUE(shell.waitUntil([&] { return CatchesTstp(program); }));
    if (std::string(how) == "Ctrl+Z") {
      shell.type("\x1a");
    } else {
      kill(program, SIGTSTP);
    }
    // The shell has the terminal again: its own screen, and the job stopped.
    ++stops;
    ASSERT_TRUE(shell.waitUntil([&] {
      return !shell.altScreen() && Count(shell.screenText(), "Stopped") == stops;
    })) << shell.screenText();
    EXPECT_EQ(shell.screenText().find("ENVIRONMENTAL QUESTIONNAIRE"), std::string::npos);
    shell.type("fg\r");
    ASSERT_TRUE(shell.waitForPrompt("? JO", 10, 46)) << shell.screenText();
    EXPECT_TRUE(shell.altScreen());
    EXPECT_NE(shell.row(1).find("ENVIRONMENTAL QUESTIONNAIRE"), std::string::npos);
    EXPECT_EQ(shell.screenText().find("Stopped"), std::string::npos);
    shell.type("HN");  // typing goes on where it stopped
    ASSERT_TRUE(shell.waitForPrompt("? JOHN", 10, 48)) << shell.screenText();
    shell.type("\b\b");
    ASSERT_TRUE(shell.waitForPrompt("? JO  ", 10, 46)) << shell.screenText();
  }
  shell.type("\x03");
  ASSERT_TRUE(shell.waitUntil([&] { return ChildOf(shell.pid()) <= 0; }));
  shell.type("echo status=$?\r");
  EXPECT_TRUE(shell.waitFor("status=130")) << shell.screenText();
  shell.type("exit\r");
  EXPECT_EQ(shell.waitForExit(), 0);
}

// Started as the leader of its own session (as `xterm -e` starts it), the program's process group
// is orphaned and the system would drop its stop: Ctrl+Z leaves the program running with its
// screen, the terminal never given back in between (one rmcup: the one at the end), and the key
// Ctrl+Backslash right after it is a refused key, not SIGQUIT.
TEST_F(HolquestSignals, ASuspendThatTheSystemWouldDropKeepsTheScreen) {
  PtySession s(HOLQUEST_BINARY, dir_);
  ASSERT_TRUE(s.waitForPrompt("Enter your complete name", 10, 44)) << s.screenText();
  s.type("JO");
  ASSERT_TRUE(s.waitForPrompt("? JO", 10, 46)) << s.screenText();
  const size_t before = s.output().size();
  const int bells = s.bells();
  s.type("\x1a");
  s.type("\x1c");
  ASSERT_TRUE(s.waitUntil([&] { return s.bells() > bells; })) << "Ctrl+\\ was not refused";
  s.type("HN");
  ASSERT_TRUE(s.waitForPrompt("? JOHN", 10, 48)) << s.screenText();
  EXPECT_TRUE(s.altScreen());
  s.type("\x03");
  EXPECT_EQ(s.waitForExit(), 130);
  EXPECT_EQ(Count(s.output().substr(before), "\x1b[?1049l"), 1u);
  EXPECT_NE(s.screenText().find("? JOHN"), std::string::npos) << s.screenText();
}

}  // namespace
}  // namespace holventa::e2e
