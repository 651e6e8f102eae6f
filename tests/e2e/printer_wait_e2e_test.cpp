// A printer that keeps holquest waiting, on the terminal and on the cell display alike: the screen
// as it stands is drawn when the wait begins (the ENTER's echo), the wait is said beside the
// screen after a moment (the terminal's row below it, the cell display's `d`), and the cell
// display's break and hang-up end the wait at once, as Ctrl+C and a hang-up do on the terminal,
// with the same lines at the end. And a printer that fails part-way through the order for another
// country, which has no printer message to wait at: the lines at the end say what of the letter
// was printed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "testing/test_files.h"
#include "tests/e2e/cell_session.h"
#include "tests/e2e/pty_session.h"
#include "tests/e2e/whole_run.h"

namespace holventa::e2e {
namespace {

const std::string kWaitSaid =
    "The printer is not taking what is printed: waiting for it (is it on-line?)";

// PRINTER.TXT of `dir` is a named pipe, full already, that nothing reads: the report's first line
// waits for it.
class StalledPrinter {
 public:
  explicit StalledPrinter(const std::string& dir) : path_(dir + "/PRINTER.TXT") {
    ok_ = mkfifo(path_.c_str(), 0600) == 0 &&
          (reader_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) >= 0 &&
          fcntl(reader_, F_SETPIPE_SZ, 4096) == 4096;
    const int writer = ok_ ? open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    const std::string fill(4096, '#');
    ok_ = ok_ && writer >= 0 && write(writer, fill.data(), fill.size()) == 4096;
    if (writer >= 0) close(writer);
  }
  ~StalledPrinter() {
    if (reader_ >= 0) close(reader_);
  }
  bool ok() const { return ok_; }

 private:
  std::string path_;
  int reader_ = -1;
  bool ok_ = false;
};

// The two displays, as a test drives them. The terminal has a row below the screen, where the
// wait is said.
struct OnTerminal {
  static constexpr const char* kName = "terminal";
  PtySession s;
  OnTerminal(const std::string& dir, const std::string& err, std::vector<std::string> args = {},
             std::vector<std::pair<std::string, std::string>> env = {})
      : s(HOLQUEST_BINARY, dir, Launch{std::move(args), std::move(env), err}, 26, 80) {}
  void end(bool hangUp) { hangUp ? s.hangUp() : s.type("\x03"); }
  bool echoDrawn() const { return s.cursorRow() == 12 && s.cursorCol() == 1; }
  bool saysTheWait() const { return s.row(26).substr(0, kWaitSaid.size()) == kWaitSaid; }
  bool saysNoWait() const { return s.row(26) == std::string(80, ' '); }
};
struct OnCells {
  static constexpr const char* kName = "cells";
  CellSession s;
  OnCells(const std::string& dir, const std::string& err, std::vector<std::string> args = {},
          std::vector<std::pair<std::string, std::string>> env = {})
      : s(HOLQUEST_BINARY, dir, args, env, err) {}
  void end(bool hangUp) { hangUp ? s.closeDisplay() : s.press(Key::kBreak); }
  bool echoDrawn() const { return s.mirror().cursorRow() == 12 && s.mirror().cursorCol() == 1; }
  bool saysTheWait() const { return s.mirror().deviceWait() == kWaitSaid; }
  bool saysNoWait() const { return s.mirror().deviceWait().empty(); }
};

// The lines at the end with the seconds a wait took written the same in every run.
std::string WithoutTheSeconds(const std::string& lines) {
  return std::regex_replace(lines, std::regex("\\([0-9]+ seconds?\\)"), "(N seconds)");
}

struct StallRow {
  const char* name;
  bool hangUp;     // else Ctrl+C, the cell display's break
  bool afterSaid;  // the end comes once the wait is said (else as soon as the echo is drawn)
  int status;
};

class HolquestPrinterWait : public DeviceTest {
 protected:
  // One run to the report's pause, the report's ENTER into a printer that stalls, and the end
  // the row gives: the lines at the end.
  template <typename Display>
  std::string stallAndEnd(const StallRow& row) {
    const std::string dir = folder(std::string(row.name) + " on " + Display::kName);
    const std::string err = dir_ + "/" + row.name + " on " + Display::kName + ".err";
    StalledPrinter printer(dir);
    EXPECT_TRUE(printer.ok());
    Display d(dir, err);
    AnswerUpToTheReport(d.s);
    d.s.type("\r");
    // The ENTER's echo is drawn before the wait: the cursor on the row below the pause.
    EXPECT_TRUE(d.s.waitUntil([&] { return d.echoDrawn(); })) << d.s.screenText();
    if (row.afterSaid) {
      EXPECT_TRUE(d.s.waitUntil([&] { return d.saysTheWait(); }, 30000)) << d.s.screenText();
      // The questionnaire's screen is left as it is.
      EXPECT_TRUE(ShowsTheReportsScreen(d.s)) << d.s.screenText();
    }
    d.end(row.hangUp);
    // A stall limit waited out would show the printer message before the end: it is not waited.
    EXPECT_EQ(d.s.waitForExit(60000), row.status);
    EXPECT_EQ(d.s.screenText().find("SERIOUS ERROR"), std::string::npos) << d.s.screenText();
    if (!row.hangUp) {
      EXPECT_TRUE(d.saysNoWait()) << "the wait is still said after its end";
    }
    return ReadFile(err);
  }
};

TEST_F(HolquestPrinterWait, APrinterThatStallsIsSaidAndTheDisplaysEndComesAtOnce) {
  const StallRow rows[] = {
      {"break once the wait is said", false, true, 130},
      {"hang-up once the wait is said", true, true, 129},
      {"break at once", false, false, 130},
      {"hang-up at once", true, false, 129},
  };
  for (const StallRow& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string onTerminal = stallAndEnd<OnTerminal>(row);
    const std::string onCells = stallAndEnd<OnCells>(row);
    EXPECT_NE(onTerminal.find("holquest: the summary report was not printed: the run was ended "
                              "while it waited for the printer"),
              std::string::npos)
        << onTerminal;
    if (row.afterSaid) {
      EXPECT_NE(WithoutTheSeconds(onTerminal).find("waited for the printer (N seconds)\n"),
                std::string::npos)
          << onTerminal;
    }
    EXPECT_NE(onTerminal.find(" answers are kept; holquest --resume goes on from "),
              std::string::npos)
        << onTerminal;
    // The same lines at the end, whichever display ended the run.
    EXPECT_EQ(WithoutTheSeconds(onCells), WithoutTheSeconds(onTerminal));
  }
}

// The order for another country prints its letter of 19 lines with no printer message to wait
// at: a printer file that fails at the letter's line N (the user's file-size limit reached there)
// leaves its first N - 1 lines, the run goes on to its closing screen, and the lines at the end
// say what of the letter was printed.
class HolquestLetterInPart : public DeviceTest {
 protected:
  const std::vector<std::pair<std::string, std::string>> kClock{
      {"HOLVENTA_FIXED_CLOCK", "2026-03-14 09:26:53"}};

  // From the first question to the pause before the letter prints.
  template <typename Session>
  static void UpToTheLetter(Session& s) {
    ASSERT_TRUE(s.waitFor("Enter your complete name")) << s.screenText();
    s.type("JOHN SMITH\r12 MAIN STREET\rMONTREAL\rQUEBEC\rH3C 3J7\rO\rNarnia\rY\rE\rY\r");
    ASSERT_TRUE(s.waitFor("When you are ready, press ENTER key")) << s.screenText();
  }
  // From the letter's pause to the closing screen.
  template <typename Session>
  static void ToTheEnd(Session& s) {
    ASSERT_TRUE(s.waitFor("to continue, press the ENTER key")) << s.screenText();
    s.type("\r");
    ASSERT_TRUE(s.waitFor("Send a copy of this letter to our address.")) << s.screenText();
    s.type("\r");
    EXPECT_EQ(s.waitForExit(), 0) << s.screenText();
  }

  // The letter as a printer file gets it whole.
  std::string wholeLetter() {
    const std::string dir = folder("whole");
    PtySession s(HOLQUEST_BINARY, dir, Launch{{}, kClock, dir_ + "/whole.err"});
    UpToTheLetter(s);
    s.type("\r");
    ToTheEnd(s);
    return ReadFile(dir + "/PRINTER.TXT");
  }

  // The same run with the printer file failing at the letter's line `failAt`: what the file got
  // and the lines at the end.
  template <typename Display>
  std::pair<std::string, std::string> failingAt(int failAt, size_t bytesBefore) {
    const std::string name = "line " + std::to_string(failAt) + " on " + Display::kName;
    const std::string dir = folder(name), err = dir_ + "/" + name + ".err";
    Display d(dir, err, {}, kClock);
    UpToTheLetter(d.s);
    const rlimit full{static_cast<rlim_t>(bytesBefore), RLIM_INFINITY};
    EXPECT_EQ(prlimit(d.s.pid(), RLIMIT_FSIZE, &full, nullptr), 0);
    d.s.type("\r");
    EXPECT_TRUE(d.s.waitFor("SERIOUS ERROR: HAVE YOUR PRINTER READY TO START")) << d.s.screenText();
    const rlimit any{RLIM_INFINITY, RLIM_INFINITY};
    EXPECT_EQ(prlimit(d.s.pid(), RLIMIT_FSIZE, &any, nullptr), 0);
    d.s.type("\r");
    ToTheEnd(d.s);
    return {ReadFile(dir + "/PRINTER.TXT"), ReadFile(err)};
  }
};

TEST_F(HolquestLetterInPart, ALetterPrintedInPartIsSaidAtTheEnd) {
  const std::string letter = wholeLetter();
  std::vector<size_t> starts;  // where each line of the letter begins in the file
  for (size_t at = 0; at < letter.size(); at = letter.find("\r\n", at) + 2) starts.push_back(at);
  ASSERT_EQ(starts.size(), 19u) << letter;
  const std::string failure = "printer PRINTER.TXT cannot be written: File too large";
  const struct Row {
    int failAt;
    std::string lines;  // what the run says at its end ("%s": the printer file's path)
  } rows[] = {
      {1, "holquest: the program order was not printed: " + failure + "\n"},
      {2,
       "holquest: the printed pages went to %s\n"
       "holquest: the program order was printed only in part (its first line): " +
           failure + "\n"},
      {8,
       "holquest: the printed pages went to %s\n"
       "holquest: the program order was printed only in part (its first 7 lines): " +
           failure + "\n"},
      {19,
       "holquest: the printed pages went to %s\n"
       "holquest: the program order was printed only in part (its first 18 lines): " +
           failure + "\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("failing at line " + std::to_string(row.failAt));
    const size_t before = starts[static_cast<size_t>(row.failAt - 1)];
    const auto check = [&](const std::pair<std::string, std::string>& got, const char* display) {
      SCOPED_TRACE(display);
      EXPECT_EQ(got.first, letter.substr(0, before));
      const std::string file =
          dir_ + "/line " + std::to_string(row.failAt) + " on " + display + "/PRINTER.TXT";
      std::string lines = row.lines;
      if (const size_t at = lines.find("%s"); at != std::string::npos) lines.replace(at, 2, file);
      EXPECT_EQ(got.second, lines);
    };
    check(failingAt<OnTerminal>(row.failAt, before), OnTerminal::kName);
    check(failingAt<OnCells>(row.failAt, before), OnCells::kName);
  }
}

}  // namespace
}  // namespace holventa::e2e
