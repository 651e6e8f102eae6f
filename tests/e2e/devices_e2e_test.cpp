// holquest's devices named at run time: the default printer file and drive A: in an empty
// folder, the same outputs through --printer and --drive-a, the lines that tell where the
// outputs went, and the command line that is answered before any terminal is touched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "testing/test_files.h"
#include "tests/e2e/pty_session.h"
#include "tests/e2e/whole_run.h"

namespace holventa::e2e {
namespace {

namespace fs = std::filesystem;

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

using HolquestDevices = DeviceTest;

TEST_F(HolquestDevices, TheDefaultsServeInAnEmptyFolderAndTheOptionsGetTheSameBytes) {
  // The build's defaults: PRINTER.TXT and the folder A, made at start-up for the user alone.
  const std::string first = folder("first");
  PtySession byDefault(HOLQUEST_BINARY, first);
  const std::string name = AnswerUpToTheReport(byDefault);
  struct stat st {};
  ASSERT_EQ(stat((first + "/A").c_str(), &st), 0) << "drive A: was not made";
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  PrintTheReport(byDefault);
  OrderToTheEnd(byDefault);
  const std::string paper = ReadFile(first + "/PRINTER.TXT");
  const std::string file = ReadFile(first + "/A/" + name);
  ASSERT_NE(paper.find("cut with scissors"), std::string::npos) << "no label printed";
  ASSERT_EQ(std::count(file.begin(), file.end(), '\n'), 202);
  // Below the last screen, once the terminal is given back: where each output went.
  EXPECT_TRUE(
      EndsWith(byDefault.output(), "\r\nholquest: the printed pages went to " + first +
                                       "/PRINTER.TXT\r\nholquest: the personal data file is " +
                                       first + "/A/" + name + "\r\n"))
      << byDefault.output().substr(byDefault.output().size() - 300);

  // The same answers on devices named on the command line (both forms of an option).
  const std::string second = folder("second"), stick = folder("stick");
  folder("paper");
  PtySession named(HOLQUEST_BINARY, second,
                   Launch{{"--printer=" + dir_ + "/paper/out.txt", "--drive-a", stick}, {}});
  const std::string secondName = AnswerUpToTheReport(named);
  PrintTheReport(named);
  OrderToTheEnd(named);
  EXPECT_EQ(WithoutTheClock(ReadFile(dir_ + "/paper/out.txt")), WithoutTheClock(paper));
  EXPECT_EQ(WithoutTheClock(ReadFile(stick + "/" + secondName)), WithoutTheClock(file));
  EXPECT_EQ(fs::directory_iterator(second), fs::directory_iterator()) << "the folder got outputs";
  EXPECT_TRUE(
      EndsWith(named.output(), "\r\nholquest: the printed pages went to " + dir_ +
                                   "/paper/out.txt\r\nholquest: the personal data file is " +
                                   stick + "/" + secondName + "\r\n"))
      << named.output().substr(named.output().size() - 300);
}

// Nothing is told of an output the run did not produce.
TEST_F(HolquestDevices, TheLinesAtTheEndTellOnlyWhatWasProduced) {
  {
    PtySession s(HOLQUEST_BINARY, folder("nothing"));
    ASSERT_TRUE(s.waitFor("Enter your complete name"));
    s.type("\x03");
    EXPECT_EQ(s.waitForExit(), 130);
    EXPECT_EQ(s.output().find("holquest:"), std::string::npos);
  }
  const std::string printed = folder("printed");
  PtySession s(HOLQUEST_BINARY, printed);
  AnswerUpToTheReport(s);
  PrintTheReport(s);
  s.signal(SIGTERM);
  EXPECT_EQ(s.waitForExit(), 143);
  EXPECT_TRUE(EndsWith(s.output(), "\r\nholquest: the printed pages went to " + printed +
                                       "/PRINTER.TXT\r\nholquest: 98 answers are kept; holquest "
                                       "--resume goes on from \"You can abort by pressing "
                                       "CONTROL + BREAK at the same time!?\"\r\n"))
      << s.output().substr(s.output().size() - 300);
  EXPECT_EQ(s.output().find("data file is"), std::string::npos);
}

struct Ran {
  int status = -1;
  std::string out, err;
};

// What can never work in this run is refused at start, in one line, status 1, before a byte
// reaches the terminal: a default drive A: that others can write in, that another user owns
// (made for uid 65534 when the tests run as root), or that is a link; a pdf: target that is a
// device or a FIFO. A folder named with --drive-a is the user's choice and is used as it is.
TEST_F(HolquestDevices, WhatCanNeverWorkIsRefusedBeforeTheTerminal) {
  const std::string refusedA = "holquest: the folder A is not used as drive A: ";
  const std::string nameOne = "; name a folder of your own with --drive-a\n";
  struct Row {
    std::string name;
    std::function<void(const std::string& work)> make;
    std::vector<std::string> args;
    std::string said;  // empty: the run starts
  } rows[] = {
      {"A that others can write in",
       [](const std::string& work) {
         fs::create_directory(work + "/A");
         chmod((work + "/A").c_str(), 0777);
       },
       {},
       refusedA + "other users can write in it" + nameOne},
      {"A a link to a folder",
       [](const std::string& work) {
         fs::create_directory(work + "/mine");
         fs::create_directory_symlink(work + "/mine", work + "/A");
       },
       {},
       refusedA + "it is a symbolic link" + nameOne},
      {"the same A named with --drive-a",
       [](const std::string& work) {
         fs::create_directory(work + "/A");
         chmod((work + "/A").c_str(), 0777);
       },
       {"--drive-a=A"},
       ""},
      {"pdf: a device",
       [](const std::string&) {},
       {"--printer=pdf:/dev/null"},
       "holquest: pdf:/dev/null is a character device, not a file for the pages\n"},
      {"pdf: a FIFO",
       [](const std::string& work) { mkfifo((work + "/run.pdf").c_str(), 0600); },
       {"--printer=pdf:run.pdf"},
       "holquest: pdf:run.pdf is a named pipe, not a file for the pages\n"},
  };
  std::vector<Row> table(std::begin(rows), std::end(rows));
  if (geteuid() == 0) {
    table.push_back({"A of another user that others can write in",
                     [](const std::string& work) {
                       fs::create_directory(work + "/A");
                       chmod((work + "/A").c_str(), 0777);
                       ASSERT_EQ(chown((work + "/A").c_str(), 65534, 65534), 0);
                     },
                     {},
                     refusedA + "it belongs to another user (uid 65534)" + nameOne});
  }
  for (const Row& row : table) {
    SCOPED_TRACE(row.name);
    const std::string work = folder(row.name);
    row.make(work);
    const bool hadA = fs::exists(fs::symlink_status(work + "/A"));
    Launch launch{row.args, {}};
    launch.stderrFile = dir_ + "/" + row.name + ".stderr";
    PtySession s(HOLQUEST_BINARY, work, launch);
    if (!row.said.empty()) {
      EXPECT_EQ(s.waitForExit(), 1);
      EXPECT_EQ(s.output(), "");
      EXPECT_EQ(ReadFile(launch.stderrFile), row.said);
      EXPECT_EQ(fs::exists(fs::symlink_status(work + "/A")), hadA);
    } else {
      EXPECT_TRUE(s.waitForPrompt("Enter your complete name", 10, 44)) << s.screenText();
      s.type("\x03");
      EXPECT_EQ(s.waitForExit(), 130);
    }
  }
}

// Runs `binary` with no terminal at all: standard input /dev/null, the outputs into pipes.
Ran RunWithoutATerminal(const std::string& binary, const std::vector<std::string>& args) {
  int out[2], err[2];
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  Ran ran;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) ran.out.append(buf, size_t(n));
  for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) ran.err.append(buf, size_t(n));
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ran;
}

// --help or --version that cannot be written (a full disk): status 1 and a line saying so.
TEST(ProgramCommandLine, AnAnswerThatCannotBeWrittenEndsWith1) {
  for (const auto& [binary, option] :
       {std::pair{HOLQUEST_BINARY, "--help"}, std::pair{HOLINTRO_BINARY, "--version"}}) {
    SCOPED_TRACE(std::string(binary) + " " + option);
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(open("/dev/full", O_WRONLY), 1);
      dup2(err[1], 2);
      execl(binary, binary, option, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(err[1]);
    std::string said;
    char buf[512];
    for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) said.append(buf, size_t(n));
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    const std::string name = fs::path(binary).filename().string();
    EXPECT_EQ(said, name + ": cannot write to standard output: No space left on device\n");
  }
}

// Answered without the terminal: a program that touched it would end with status 1 here.
TEST(ProgramCommandLine, HelpVersionAndAWrongCommandLineNeedNoTerminal) {
  struct Row {
    const char* binary;
    std::vector<std::string> args;
    int status;
    std::string outStart, err;
  } rows[] = {
      {HOLQUEST_BINARY, {"--help"}, 0, "Usage: holquest [--printer=TARGET] [--drive-a=DIR] [--journal=FILE]\n", ""},
      {HOLINTRO_BINARY, {"--help"}, 0, "Usage: holintro\n", ""},
      {HOLQUEST_BINARY, {"--version"}, 0, "holquest (HOLVENTA) ", ""},
      {HOLINTRO_BINARY, {"--version"}, 0, "holintro (HOLVENTA) ", ""},
      {HOLQUEST_BINARY,
       {"--drive-a"},
       2,
       "",
       "holquest: option '--drive-a' requires an argument\nTry 'holquest --help'.\n"},
      {HOLQUEST_BINARY,
       {"--printer=cups:", "--help"},
       0,
       "Usage: holquest",
       ""},  // --help comes before the target is looked at
      {HOLQUEST_BINARY,
       {"--printer=cups:"},
       2,
       "",
       "holquest: --printer: 'cups:' names no queue (write 'cups' for the default "
       "destination)\nTry 'holquest --help'.\n"},
      {HOLINTRO_BINARY,
       {"--printer=PRINTER.TXT"},
       2,
       "",
       "holintro: unrecognized option '--printer=PRINTER.TXT'\nTry 'holintro --help'.\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.binary) + " " + row.args[0]);
    const Ran ran = RunWithoutATerminal(row.binary, row.args);
    EXPECT_EQ(ran.status, row.status);
    EXPECT_EQ(ran.out.substr(0, row.outStart.size()), row.outStart);
    if (row.outStart.empty()) {
      EXPECT_EQ(ran.out, "");
    }
    EXPECT_EQ(ran.err, row.err);
  }
  // The version, the laboratory of this build (the tests' own), the copyright and the licence.
  EXPECT_TRUE(std::regex_match(
      RunWithoutATerminal(HOLQUEST_BINARY, {"--version"}).out,
      std::regex("holquest \\(HOLVENTA\\) [0-9]+\\.[0-9]+\\.[0-9]+\n"
                 "The order letter goes to:\n  HOLVENTA LABORATORIES\n  ORDER DEPARTMENT\n"
                 "  P\\.O\\. BOX 1000\n  MONTREAL, QUEBEC\n  CANADA  H3C 3J7\n"
                 "Copyright \\(C\\) [0-9]{4} HOLVENTA\nLicense MIT: .*\n(.*\n){2}")));
}

}  // namespace
}  // namespace holventa::e2e
