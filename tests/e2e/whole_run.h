// One run of holquest through the pseudo-terminal, in the steps the device tests share: the
// interview up to the report's pause, and the order path from there to the closing screen
// (report, letter with a corrected address, data file, label). The answers are those of the
// scripted whole run (interview_answers.h), with a population of 1234567. And the fixture of the
// device tests: the runs' working folders in one temporary folder, and copies of holquest.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "testing/test_files.h"
#include "tests/e2e/interview_answers.h"
#include "tests/e2e/pty_session.h"

namespace holventa::e2e {

// Ctrl+C ends the program within this time wherever it waits (a sanitizer build leaves more
// slowly).
#ifdef HOLVENTA_SANITIZED
inline constexpr long kEndWithinMs = 400;
#else
inline constexpr long kEndWithinMs = 100;
#endif

inline long MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

// The folder where holquest's file at `binary` looks for its printer modules.
inline std::filesystem::path ModuleFolder(const std::filesystem::path& binary) {
  return (binary.parent_path() / HOLVENTA_MODULE_DIR_FROM_BIN).lexically_normal();
}

class DeviceTest : public ::testing::Test {
 protected:
  // A new folder `name` in the test's temporary folder: its path.
  std::string folder(const std::string& name) {
    std::filesystem::create_directory(dir_ + "/" + name);
    return dir_ + "/" + name;
  }
  // A copy of the built holquest in folder(name)/bin, with copies of its printer modules where it
  // looks for them (unless `withModules` is false), as an installation holds them: its path.
  std::string holquestCopy(const std::string& name, bool withModules = true) {
    namespace fs = std::filesystem;
    const fs::path binary = fs::path(folder(name)) / "bin" / "holquest";
    fs::create_directory(binary.parent_path());
    fs::copy_file(HOLQUEST_BINARY, binary);
    if (withModules) {
      fs::create_directories(ModuleFolder(binary));
      for (const auto& module : fs::directory_iterator(ModuleFolder(HOLQUEST_BINARY))) {
        fs::copy_file(module.path(), ModuleFolder(binary) / module.path().filename());
      }
    }
    return binary.string();
  }
  // The program that starts holquest with `launch` as the programs' users run it: as root (who
  // writes through permission bits) setpriv, starting as the ordinary user "nobody" a copy (with
  // its modules) that user can reach, `launch` changed to do so; as any other user holquest
  // itself. The test's folder is opened to everyone for it.
  std::string asAnOrdinaryUser(Launch& launch) {
    if (geteuid() != 0) return HOLQUEST_BINARY;
    chmod(dir_.c_str(), 0777);
    if (nobodysCopy_.empty()) nobodysCopy_ = holquestCopy("nobody's program");
    // The sanitizers' suppressions are read at start-up, by "nobody" too: from a copy it can
    // reach (the checkout may stand in a folder only root can enter).
    if (std::getenv("LSAN_OPTIONS") != nullptr) {
      const std::string copy = dir_ + "/lsan.supp";
      std::filesystem::copy_file(std::string(HOLVENTA_SOURCE_DIR) + "/scripts/lsan.supp", copy,
                                 std::filesystem::copy_options::overwrite_existing);
      chmod(copy.c_str(), 0644);
      launch.env.push_back({"LSAN_OPTIONS", "suppressions=" + copy});
    }
    launch.args.insert(launch.args.begin(),
                       {"--reuid=65534", "--regid=65534", "--clear-groups", nobodysCopy_});
    return "/usr/bin/setpriv";
  }
  TempFolder folder_;
  std::string dir_ = folder_.path.string();
  std::string nobodysCopy_;
};

// Answers every question; the report's screen then waits at its pause. Returns the data file's
// name as the screen told it. Each step takes a session on the terminal (PtySession) or on the
// cell display (CellSession).
template <typename Session>
std::string AnswerUpToTheReport(Session& s) {
  EXPECT_TRUE(s.waitFor("Enter your complete name")) << s.screenText();
  s.type("JOHN SMITH\r12 MAIN STREET\rMONTREAL\r");
  EXPECT_TRUE(s.waitFor("Enter your state")) << s.screenText();
  const std::string name = s.row(7).substr(23, 12);
  s.type("QUEBEC\rH3C 3J7\rC\rN\r1234567\rM\r" + kProfileToHouseAnswers + HeatingToHabits("N"));
  EXPECT_TRUE(s.waitForPrompt(" Press the enter key ......? ", 11, 30)) << s.screenText();
  return name;
}

// From the report's pause: the report prints and the order invitation shows.
template <typename Session>
void PrintTheReport(Session& s) {
  s.type("\r");
  EXPECT_TRUE(s.waitFor("Now, if you want to order a complete report")) << s.screenText();
}

// From the order invitation to the label's last prompt: the letter, the data file, the label.
// The address is corrected to `corrected` (name, street, city, state, postal code, each ended by
// ENTER).
template <typename Session>
void OrderToTheLabel(
    Session& s, const std::string& corrected = "JANE DOE\r1 RUE X\rQUEBEC\rQC\rG1A 0A1\r") {
  s.type("\r\rY\r" + corrected + "N\rY\r\r");
  EXPECT_TRUE(s.waitForPrompt("disk inserted, press ENTER...", 19, 41)) << s.screenText();
  s.type("\r");
  EXPECT_TRUE(s.waitForPrompt("press ENTER to continue...", 17, 45)) << s.screenText();
  s.type("\r");
  EXPECT_TRUE(s.waitForPrompt("Your envelope must include", 16, 43)) << s.screenText();
  s.type("\r");
  EXPECT_TRUE(s.waitForPrompt("or Q + ENTER to quit...", 13, 56)) << s.screenText();
}

// From the order invitation to the closing screen, as OrderToTheLabel, and the program's end.
template <typename Session>
void OrderToTheEnd(
    Session& s, const std::string& corrected = "JANE DOE\r1 RUE X\rQUEBEC\rQC\rG1A 0A1\r") {
  OrderToTheLabel(s, corrected);
  s.type("\r");
  EXPECT_EQ(s.waitForExit(), 0);
}

// The report's screen stands whole, its heading above its first line, wherever the lines after
// the end of the run left it.
template <typename Session>
bool ShowsTheReportsScreen(const Session& s) {
  for (int r = 1; r < 25; ++r) {
    if (s.row(r).substr(0, 30) == std::string(16, ' ') + "SUMMARY REPORT" &&
        s.row(r + 1).starts_with(
            "The summary report must be printed. You need a working printer")) {
      return true;
    }
  }
  return false;
}

// `bytes` with what the clock decides (the data file's name, dates, times) written the same in
// every run.
inline std::string WithoutTheClock(const std::string& bytes) {
  std::string out = std::regex_replace(bytes, std::regex("JOM[0-9]{5}\\.LRG"), "JOMnnnnn.LRG");
  out = std::regex_replace(out, std::regex("[01][0-9]-[0-3][0-9]-[0-9]{4}"), "mm-dd-yyyy");
  return std::regex_replace(out, std::regex("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]"), "hh:mm:ss");
}

}  // namespace holventa::e2e
