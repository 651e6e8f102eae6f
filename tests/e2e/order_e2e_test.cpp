// holquest's order path on the real devices: drive A: is the folder A and the printer the file
// PRINTER.TXT in the working folder. One run from the first question to the closing screen, and
// one where the disk (a folder named with --drive-a) is put in only after the first error.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "testing/rows.h"
#include "testing/test_files.h"
#include "tests/e2e/interview_answers.h"
#include "tests/e2e/pty_session.h"

namespace holventa::e2e {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The temporary files of the program's own pattern in `folder`.
int TemporaryFiles(const fs::path& folder) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(folder)) {
    n += std::regex_match(e.path().filename().string(), std::regex("HV[0-9A-F]{6}\\.TMP"));
  }
  return n;
}

class HolquestOrder : public ::testing::Test {
 protected:
  TempFolder folder_;
  std::string dir_ = folder_.path.string();

  // The interview and the report (as the scripted whole run answers them, with a population of
  // 1234567); the data file's name as the screen told it.
  std::string answerUpToTheOrder(PtySession& s) {
    EXPECT_TRUE(s.waitFor("Enter your complete name"));
    s.type("JOHN SMITH\r12 MAIN STREET\rMONTREAL\r");
    EXPECT_TRUE(s.waitFor("Enter your state")) << s.screenText();
    const std::string name = s.row(7).substr(23, 12);
    s.type("QUEBEC\rH3C 3J7\rC\rN\r1234567\rM\r" + kProfileToHouseAnswers + HeatingToHabits("N"));
    EXPECT_TRUE(s.waitForPrompt(" Press the enter key ......? ", 11, 30)) << s.screenText();
    s.type("\r");
    EXPECT_TRUE(s.waitFor("Now, if you want to order a complete report")) << s.screenText();
    return name;
  }
  void orderWithACorrectedAddress(PtySession& s) {
    s.type("\r\rY\rJANE DOE\r1 RUE X\rQUEBEC\rQC\rG1A 0A1\rN\rY\r\r");
    ASSERT_TRUE(s.waitForPrompt("disk inserted, press ENTER...", 19, 41)) << s.screenText();
  }
  int killWhileWriting(const fs::path& work, int runs, unsigned seed);
};

TEST_F(HolquestOrder, AWholeRunWritesTheFileAndPrintsLetterAndLabel) {
  fs::create_directory(dir_ + "/A");
  PtySession s(HOLQUEST_BINARY, dir_);
  const std::string name = answerUpToTheOrder(s);
  ASSERT_TRUE(std::regex_match(name, std::regex("JOM[0-9]{5}\\.LRG"))) << name;
  orderWithACorrectedAddress(s);
  s.type("\r");
  ASSERT_TRUE(s.waitForPrompt("press ENTER to continue...", 17, 45)) << s.screenText();
  EXPECT_EQ(s.row(12).substr(0, 15), "A:\\" + name);
  EXPECT_EQ(s.row(14).substr(0, 4), "A:\\ ");
  EXPECT_EQ(s.row(15).substr(0, 18), name + "      ");
  EXPECT_NE(s.row(16).find(" Bytes free"), std::string::npos) << s.row(16);
  s.type("\r");
  ASSERT_TRUE(s.waitForPrompt("Your envelope must include", 16, 43)) << s.screenText();
  EXPECT_EQ(s.row(11).substr(0, 64),
            "     -   the disk with your personal data file (A:\\" + name + ")");
  s.type("\r");
  ASSERT_TRUE(s.waitForPrompt("or Q + ENTER to quit...", 13, 56)) << s.screenText();
  s.type("\r");
  EXPECT_EQ(s.waitForExit(), 0);
  EXPECT_NE(s.screenText().find("PROGRAM HOLVENTA version 1.0"), std::string::npos);

  // The file: as the scripted run of the same answers writes it, but for the lines the clock
  // gives (the name, the date and the time of day).
  EXPECT_EQ(fs::directory_iterator(dir_ + "/A")->path().filename(), name);
  const Lines file = FileLines(ReadFile(dir_ + "/A/" + name));
  const Lines golden =
      FileLines(ReadFile(std::string(HOLVENTA_SOURCE_DIR) + "/quest/order/testdata/whole_run.LRG"));
  ASSERT_EQ(file.size(), 202u);
  ASSERT_EQ(golden.size(), 202u);
  EXPECT_EQ(file[1], "A:\\" + name);
  EXPECT_TRUE(std::regex_match(file[2], std::regex("[01][0-9]-[0-3][0-9]-[0-9]{4}"))) << file[2];
  EXPECT_TRUE(std::regex_match(file[3], std::regex("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]"))) << file[3];
  for (size_t i = 0; i < 202; ++i) {
    if (i < 1 || i > 3) {
      EXPECT_EQ(file[i], golden[i]) << "line " << i + 1;
    }
  }

  // The paper: the report, the letter (the corrected address, the name without its drive), the
  // label (the name with it).
  const Lines paper = FileLines(ReadFile(dir_ + "/PRINTER.TXT"));
  const auto letter =
      std::find(paper.begin(), paper.end(), std::string(23, ' ') + "COMPLETE REPORT ORDER");
  ASSERT_NE(letter, paper.end());
  ASSERT_EQ(paper.end() - letter, 1 + 52 + 11 - 1);
  EXPECT_EQ(*(letter + 6), "from:JANE DOE");
  EXPECT_EQ(*(letter + 20), std::string(16, ' ') + "**   " + name + "   **");
  EXPECT_EQ(*(letter + 23), "   c) My personal check for the amount of  $46 dollars Can. ");
  EXPECT_EQ(*(letter + 36),
            "          Date of the signature..........................................19.....");
  EXPECT_EQ(*(letter + 37), "");
  EXPECT_EQ(
      Lines(paper.end() - 11, paper.end()),
      (Lines{"  cut with scissors and stick on your disk with tape ", "",
             std::string(5, ' ') + std::string(45, '_'), Sided("     l  A:\\" + name),
             Sided("     l  JANE DOE"), Sided("     l  1 RUE X"), Sided("     l  QUEBEC,  Canada"),
             Sided("     l  G1A 0A1" + std::string(22, ' ') + file[2]),
             std::string(5, ' ') + std::string(45, '_'), "", std::string(22, ' ')}));
}

// The step notice stands its two seconds for a user who reads it. Keys typed ahead end it at once
// and are not lost: the first answers the address question that follows.
TEST_F(HolquestOrder, TheStepNoticeStandsUnlessKeysAreTypedAhead) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kNotice = std::chrono::seconds(2);
  for (const bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "keys typed ahead" : "no key");
    PtySession s(HOLQUEST_BINARY, dir_);
    answerUpToTheOrder(s);
    s.type("\r");
    ASSERT_TRUE(s.waitForPrompt("Press the ENTER key to continue!     ? ", 19, 55)) << s.screenText();
    const auto start = Clock::now();
    s.type(ahead ? "\rN" : "\r");
    if (!ahead) {
      ASSERT_TRUE(s.waitFor("You've now reached the step")) << s.screenText();
    }
    ASSERT_TRUE(s.waitForPrompt(ahead ? "Do you want to correct these data (Y/N)" : "", 19,
                                ahead ? 4 : 3))
        << s.screenText();
    const auto took = Clock::now() - start;
    EXPECT_EQ(s.row(18).substr(0, 39), "Do you want to correct these data (Y/N)");
    EXPECT_EQ(s.row(19).substr(0, 4), ahead ? "? N " : "?   ");
    if (ahead) {
      EXPECT_LT(took, kNotice);
    } else {
      EXPECT_GE(took, kNotice);
    }
  }
}

// A drive named on the command line is never made: a stick not yet mounted is a drive with no disk.
TEST_F(HolquestOrder, NoDiskUntilAfterTheFirstErrorThenTheFileIsWritten) {
  PtySession s(HOLQUEST_BINARY, dir_, Launch{{"--drive-a=" + dir_ + "/A"}, {}});
  const std::string name = answerUpToTheOrder(s);
  orderWithACorrectedAddress(s);
  s.type("\r");
  // The message stands at the cursor, on the window's last row: the window moves up by one.
  ASSERT_TRUE(s.waitForPrompt(" to continue press enter...? ", 20, 30)) << s.screenText();
  EXPECT_EQ(s.row(19).substr(0, 62),
            "SERIOUS ERROR: PLACE AN UNPROTECTED FORMATTED DISK IN DRIVE A:");
  fs::create_directory(dir_ + "/A");
  s.type("\r");
  ASSERT_TRUE(s.waitForPrompt("disk inserted, press ENTER...", 19, 41)) << s.screenText();
  EXPECT_EQ(s.screenText().find("SERIOUS ERROR"), std::string::npos);
  s.type("\r");
  ASSERT_TRUE(s.waitForPrompt("press ENTER to continue...", 17, 45)) << s.screenText();
  EXPECT_EQ(s.row(12).substr(0, 16), "A:\\" + name + " ");
  s.type("\r\rQ\r");
  EXPECT_EQ(s.waitForExit(), 0);
  const Lines file = FileLines(ReadFile(dir_ + "/A/" + name));
  ASSERT_EQ(file.size(), 202u);
  EXPECT_EQ(file[1], "A:\\" + name);
  EXPECT_EQ(file[4], "JANE DOE");
  // "Q": no label after the letter.
  const std::string paper = ReadFile(dir_ + "/PRINTER.TXT");
  EXPECT_EQ(paper.find("cut with scissors"), std::string::npos);
  EXPECT_NE(paper.find("from:JANE DOE\r\n"), std::string::npos);
}

// Kills holquest at a random point of writing the data file, `runs` times, each run from the
// first question in `work` (its drive A: is work/A). The disk must hold the file that stood there
// or the whole new one, never a torn one, and at most the temporary file of the pass just killed:
// the one a killed pass left is gone after the next pass. Every other run is ended by Ctrl+C
// instead, after which no temporary file is left at all. The points are events of the folder (the
// temporary file created, written, closed, renamed), after which the program is ended at once.
// Returns how many kills left a temporary file.
int HolquestOrder::killWhileWriting(const fs::path& work, int runs, unsigned seed) {
  const fs::path driveA = work / "A";
  fs::create_directory(driveA);
  std::mt19937 random(seed);
  int leftATemporaryFile = 0;
  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", run " + std::to_string(run));
    PtySession s(HOLQUEST_BINARY, work.string());
    const std::string name = answerUpToTheOrder(s);
    orderWithACorrectedAddress(s);
    const std::string old = "the file of an earlier run " + std::to_string(run) + "\r\n";
    WriteFile(driveA / name, old);

    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(inotify_add_watch(watch, driveA.c_str(),
                                IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO),
              0);
    const int killAt = std::uniform_int_distribution<int>(0, 8)(random);
    s.type("\r");
    int events = 0;
    bool renamed = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (events < killAt && !renamed && std::chrono::steady_clock::now() < end) {
      pollfd pfd{watch, POLLIN, 0};
      if (poll(&pfd, 1, 100) <= 0) continue;
      alignas(inotify_event) char buf[4096];
      const ssize_t got = read(watch, buf, sizeof buf);
      for (ssize_t at = 0; at < got;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        ++events;
        renamed = renamed || (e->mask & IN_MOVED_TO) != 0;
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
    // Every other run is ended by Ctrl+C instead, which lets the program drop its temporary file.
    const bool ctrlC = run % 2 == 1;
    if (ctrlC) {
      s.type("\x03");
    } else {
      s.signal(SIGKILL);
    }
    EXPECT_EQ(s.waitForExit(), ctrlC ? 130 : 128 + SIGKILL);
    close(watch);

    const std::string now = ReadFile(driveA / name);
    if (now != old) {
      const Lines file = FileLines(now);
      EXPECT_EQ(file.size(), 202u) << "a torn file";
      if (file.size() == 202u) {
        EXPECT_EQ(file[1], "A:\\" + name);
        EXPECT_EQ(file[201], "finalement");
      }
    }
    const int temporary = TemporaryFiles(driveA);
    EXPECT_LE(temporary, ctrlC ? 0 : 1) << "an earlier pass's temporary file is still there";
    leftATemporaryFile += temporary;
  }
  return leftATemporaryFile;
}

// Two dozen runs ended while the file is written, two in each of twelve folders at once (a run
// waits through the order's notice, so more lanes, not more runs in a lane, keep the test short).
// Each lane is a process of its own, forked before any other is started, since a process with
// threads cannot safely fork a program's session.
TEST_F(HolquestOrder, AKillWhileTheFileIsWrittenLeavesTheOldFileOrTheWholeNewOne) {
  const unsigned seed = std::random_device{}();
  std::vector<pid_t> lanes;
  for (unsigned lane = 0; lane < 12; ++lane) {
    const std::string work = dir_ + "/" + std::to_string(lane);
    fs::create_directory(work);
    const pid_t pid = fork();
    if (pid == 0) {
      const int left = killWhileWriting(work, 2, seed + lane);
      _exit(::testing::Test::HasFailure() ? 255 : std::min(left, 100));
    }
    lanes.push_back(pid);
  }
  int leftATemporaryFile = 0;
  for (const pid_t pid : lanes) {
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 255) << "a lane failed (above)";
    if (WEXITSTATUS(status) != 255) leftATemporaryFile += WEXITSTATUS(status);
  }
  EXPECT_GT(leftATemporaryFile, 0) << "no kill came while the file was written";

  // A pass that completes leaves only real files on the disk.
  const fs::path work = dir_ + "/0";
  PtySession s(HOLQUEST_BINARY, work.string());
  answerUpToTheOrder(s);
  orderWithACorrectedAddress(s);
  s.type("\r");
  ASSERT_TRUE(s.waitForPrompt("press ENTER to continue...", 17, 45)) << s.screenText();
  EXPECT_EQ(TemporaryFiles(work / "A"), 0);
  for (const auto& e : fs::directory_iterator(work / "A")) {
    EXPECT_TRUE(
        std::regex_match(e.path().filename().string(), std::regex("[A-Z]{3}[0-9]{5}\\.LRG")))
        << e.path();
  }
  s.type("\x03");
  EXPECT_EQ(s.waitForExit(), 130);
}

}  // namespace
}  // namespace holventa::e2e
