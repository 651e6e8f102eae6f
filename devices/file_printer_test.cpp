#include "devices/file_printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "devices/signals.h"
#include "testing/test_files.h"

namespace holventa {
namespace {

namespace fs = std::filesystem;

class FilePrinter : public ::testing::Test {
 protected:
  TempFolder folder_;
  std::string dir_ = folder_.path.string();
};

TEST_F(FilePrinter, AppendsEachLineInUtf8WithCrLf) {
  const std::string path = dir_ + "/PRINTER.TXT";
  std::ofstream(path, std::ios::binary) << "earlier\r\n";
  {
    FilePrinterSink sink(path);
    sink.writeLine("SUMMARY REPORT");
    sink.writeLine("");
    sink.writeLine(
        "71\xF8"
        "F caf\x82 \xDB");  // code page 437: degree sign, e acute, full block
    // Written through at once: the file holds the lines before the sink is gone.
    EXPECT_EQ(ReadFile(path), "earlier\r\nSUMMARY REPORT\r\n\r\n71\u00B0F caf\u00E9 \u2588\r\n");
  }
  FilePrinterSink next(path);
  next.writeLine("next run");
  EXPECT_EQ(ReadFile(path),
            "earlier\r\nSUMMARY REPORT\r\n\r\n71\u00B0F caf\u00E9 \u2588\r\nnext run\r\n");
}

// For the line that tells the user where the pages went once the program has ended.
TEST_F(FilePrinter, TellsItsPathOnceALineHasGoneThere) {
  const std::string path = dir_ + "/missing/../missing/PRINTER.TXT";
  FilePrinterSink sink(path);
  EXPECT_THROW(sink.writeLine("one"), PrinterFault);
  EXPECT_EQ(sink.pagesWentTo(), "");
  fs::create_directory(dir_ + "/missing");
  sink.writeLine("two");
  EXPECT_EQ(sink.pagesWentTo(), dir_ + "/missing/PRINTER.TXT");
}

// The report is the user's health data: a new file is the user's alone whatever the umask, one
// that is there keeps its mode, and a link in the file's place (perhaps to another user's file)
// is a printer that cannot be printed on, its target untouched.
TEST_F(FilePrinter, TheFileIsTheUsersAloneAndALinkAtItsNameIsNotFollowed) {
  const ScopedUmask usual(022);
  const std::string made = dir_ + "/PRINTER.TXT", there = dir_ + "/THERE.TXT";
  FilePrinterSink(made).writeLine("new");
  EXPECT_EQ(ModeOf(made), 0600);
  WriteFile(there, "earlier\r\n");
  fs::permissions(there, fs::perms(0640));
  FilePrinterSink(there).writeLine("appended");
  EXPECT_EQ(ModeOf(there), 0640);
  EXPECT_EQ(ReadFile(there), "earlier\r\nappended\r\n");

  const std::string link = dir_ + "/LINK.TXT", target = dir_ + "/others.txt";
  WriteFile(target, "another user's");
  fs::create_symlink(target, link);
  FilePrinterSink linked(link);
  EXPECT_THROW(linked.writeLine("report"), PrinterFault);
  EXPECT_EQ(ReadFile(target), "another user's");
  EXPECT_TRUE(fs::is_symlink(link));
  fs::remove(link);
  fs::create_symlink(dir_ + "/nothing-yet.txt", link);  // a dangling link is not made either
  EXPECT_THROW(linked.writeLine("report"), PrinterFault);
  EXPECT_FALSE(fs::exists(dir_ + "/nothing-yet.txt"));
}

TEST_F(FilePrinter, AMissingFolderFailsUntilItIsThere) {
  const std::string path = dir_ + "/missing/PRINTER.TXT";
  FilePrinterSink sink(path);
  EXPECT_THROW(sink.writeLine("one"), PrinterFault);
  EXPECT_THROW(sink.writeLine("two"), PrinterFault);
  fs::create_directory(dir_ + "/missing");  // the printer is switched on again
  sink.writeLine("three");
  EXPECT_EQ(ReadFile(path), "three\r\n");
}

TEST_F(FilePrinter, AFullDiskFails) {
  FilePrinterSink sink("/dev/full");
  EXPECT_THROW(sink.writeLine("SUMMARY REPORT"), PrinterFault);
  EXPECT_THROW(sink.writeLine("SUMMARY REPORT"), PrinterFault);
}

TEST_F(FilePrinter, AFolderCannotBePrintedOn) {
  FilePrinterSink folder(dir_);
  EXPECT_THROW(folder.writeLine("x"), PrinterFault);
}

// Root writes through permission bits, so as root the check runs in a child that has dropped to an
// ordinary user ("nobody"), as the programs' users are.
TEST_F(FilePrinter, AFileWithoutWritePermissionCannotBePrintedOn) {
  const std::string path = dir_ + "/READONLY.TXT";
  std::ofstream(path) << "";
  chmod(path.c_str(), 0444);
  chmod(dir_.c_str(), 0755);
  auto refused = [&] {
    FilePrinterSink sink(path);
    try {
      sink.writeLine("x");
    } catch (const PrinterFault&) {
      return true;
    }
    return false;
  };
  if (geteuid() != 0) {
    EXPECT_TRUE(refused());
    return;
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(77);
    _exit(refused() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 77) << "could not become an ordinary user";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a read-only file took a printer line";
  std::ifstream in(path);
  EXPECT_EQ(in.peek(), std::ifstream::traits_type::eof());
}

// A character device is written to as it is: here the far end of a pseudo-terminal in raw mode.
TEST_F(FilePrinter, ACharacterDeviceGetsTheLines) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string device = ptsname(master);
  const int keep = open(device.c_str(), O_RDWR | O_NOCTTY);  // keeps the raw mode set below
  ASSERT_GE(keep, 0);
  termios raw{};
  tcgetattr(keep, &raw);
  cfmakeraw(&raw);
  tcsetattr(keep, TCSANOW, &raw);
  {
    FilePrinterSink sink(device);
    sink.writeLine("on paper \xDB");
  }
  char buf[64];
  const ssize_t got = ::read(master, buf, sizeof buf);
  EXPECT_EQ(std::string(buf, got > 0 ? static_cast<size_t>(got) : 0), "on paper \u2588\r\n");
  close(keep);
  close(master);
}

// A named pipe is how a spooler can take the lines: without its reader the printer is off.
TEST_F(FilePrinter, APipeWithoutItsReaderFailsAndOneThatStallsFailsToo) {
  const std::string path = dir_ + "/spool";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  FilePrinterSink sink(path, std::chrono::milliseconds(0));
  EXPECT_THROW(sink.writeLine("nobody reads"), PrinterFault);

  const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  sink.writeLine("read");
  char buf[65536];
  EXPECT_EQ(std::string(buf, static_cast<size_t>(::read(reader, buf, sizeof buf))), "read\r\n");

  // A reader that takes nothing more: once the pipe is full the next line fails at once (the
  // stall limit is 0 here), and after the reader catches up printing goes on.
  const std::string line(78, 'x');
  int printed = 0;
  try {
    for (; printed < 100000; ++printed) sink.writeLine(line);
  } catch (const PrinterFault&) {
  }
  EXPECT_GT(printed, 0);
  EXPECT_LT(printed, 100000);
  while (::read(reader, buf, sizeof buf) > 0) {
  }
  sink.writeLine("again");
  const ssize_t got = ::read(reader, buf, sizeof buf);
  ASSERT_GT(got, 0);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(got)).substr(static_cast<size_t>(got) - 7),
            "again\r\n");

  // The reader gone: a fault, not the end of the program.
  IgnoreBrokenPipes();  // as the programs' signal set-up does
  close(reader);
  EXPECT_THROW(sink.writeLine("gone"), PrinterFault);
}

}  // namespace
}  // namespace holventa
