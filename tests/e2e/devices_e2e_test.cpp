// holquest's devices named at run time: the default printer file and drive A: in an empty
// folder, the same outputs through --printer and --drive-a, the lines that tell where the
// outputs went, and the command line that is answered before any terminal is touched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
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
  EXPECT_TRUE(std::regex_match(RunWithoutATerminal(HOLQUEST_BINARY, {"--version"}).out,
                               std::regex("holquest \\(HOLVENTA\\) [0-9]+\\.[0-9]+\\.[0-9]+\n")));
}

}  // namespace
}  // namespace holventa::e2e
