// holquest's printer target checked at start: one that can never become ready in this run is
// refused with one line on standard error and status 1, before a byte reaches the terminal; one
// that may still become ready starts the interview. --check says the printer's and drive A:'s
// state on standard output. A run ended at the printer message says why the printer was not
// ready.
#include <cups/ipp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "testing/machine_needs.h"
#include "testing/private_spooler.h"
#include "testing/spooler_proxy.h"
#include "testing/test_files.h"
#include "tests/e2e/pty_session.h"
#include "tests/e2e/whole_run.h"

namespace holventa::e2e {
namespace {

namespace fs = std::filesystem;

// Where the program is refused, `line` is its one line on standard error; where it starts, it is
// empty, and the run is ended at the first question. `program`, where given, is what starts
// holquest with the launch (as an ordinary user).
struct Start {
  const char* name;
  std::string target;
  std::string line;
  bool asAnOrdinaryUser = false;
};

void ExpectStarts(const std::string& dir, const Start& row,
                  const std::vector<std::pair<std::string, std::string>>& env = {},
                  const std::function<std::string(Launch&)>& program = nullptr) {
  SCOPED_TRACE(row.name);
  fs::remove_all(dir + "/A");  // made by the run before
  Launch launch{{"--printer=" + row.target}, env};
  launch.stderrFile = dir + "/stderr";
  const std::string binary = program ? program(launch) : HOLQUEST_BINARY;
  PtySession s(binary, dir, launch);
  if (row.line.empty()) {
    EXPECT_TRUE(s.waitForPrompt("Enter your complete name", 10, 44)) << ReadFile(launch.stderrFile);
    s.type("\x03");
    EXPECT_EQ(s.waitForExit(), 130);
    EXPECT_EQ(ReadFile(launch.stderrFile), "");
  } else {
    EXPECT_EQ(s.waitForExit(), 1);
    EXPECT_EQ(s.output(), "");
    EXPECT_EQ(ReadFile(launch.stderrFile),
              "holquest: the printer " + row.target + " cannot be used: " + row.line + "\n");
    EXPECT_FALSE(fs::exists(dir + "/A"));
  }
}

using HolquestPrinterCheck = DeviceTest;

// The read-only folders as an ordinary user, the programs' users (root writes through them).
TEST_F(HolquestPrinterCheck, AFileOrPdfTargetIsRefusedOnlyWhereItsFolderCanNeverBe) {
  const std::string work = folder("work");
  chmod(work.c_str(), 0777);
  WriteFile(dir_ + "/plain", "a file, not a folder\n");
  const std::string readOnly = folder("read-only");
  chmod(readOnly.c_str(), 0555);
  const std::string fine = folder("fine");
  const std::string missing = dir_ + "/missing";
  const Start rows[] = {
      {"file, missing folder", missing + "/P.TXT", "the folder " + missing + " does not exist"},
      {"file, a file as its folder", dir_ + "/plain/P.TXT", dir_ + "/plain is not a folder"},
      {"file, read-only folder", readOnly + "/P.TXT", "", true},
      {"file, fine folder", fine + "/P.TXT", ""},
      {"file in the working folder", "P.TXT", ""},
      {"a folder in the file's place", fine, ""},
      {"a device that is not plugged in", "/dev/usb-holventa-none/lp0", ""},
      {"pdf, missing folder", "pdf:" + missing + "/r.pdf",
       "the folder " + missing + " does not exist"},
      {"pdf, a file as its folder", "pdf:" + dir_ + "/plain/r.pdf",
       dir_ + "/plain is not a folder"},
      {"pdf, read-only folder", "pdf:" + readOnly + "/r.pdf", "", true},
      {"pdf, fine folder", "pdf:" + fine + "/r.pdf", ""},
  };
  for (const Start& row : rows) {
    ExpectStarts(work, row, {}, [&](Launch& launch) {
      return row.asAnOrdinaryUser ? asAnOrdinaryUser(launch) : std::string(HOLQUEST_BINARY);
    });
  }
  EXPECT_TRUE(fs::is_empty(fine));
}

class HolquestSpoolerCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    spooler_ = std::make_unique<PrivateSpooler>();
    if (!spooler_->started()) return MachineCannot("no private cupsd: " + spooler_->whyNot());
    ASSERT_TRUE(spooler_->addQueue("Paper"));
  }
  std::vector<std::pair<std::string, std::string>> env() const {
    return {{"CUPS_SERVER", spooler_->server()}};
  }
  std::unique_ptr<PrivateSpooler> spooler_;
  TempFolder folder_;
  std::string dir_ = folder_.path.string();
};

TEST_F(HolquestSpoolerCheck, AQueueOrDefaultTheSpoolerLacksIsRefusedAStoppedOneIsNot) {
  const std::string none = dir_ + "/no-spooler.sock";
  ExpectStarts(
      dir_,
      {"no spooler", "cups:Paper",
       "the print spooler cannot be reached at " + none + " (lpstat -r says whether it runs)"},
      {{"CUPS_SERVER", none}});
  ExpectStarts(
      dir_,
      {"no spooler, its default destination", "cups",
       "the print spooler cannot be reached at " + none + " (lpstat -r says whether it runs)"},
      {{"CUPS_SERVER", none}});
  ExpectStarts(dir_,
               {"no default destination", "cups",
                "the print spooler has no default destination (lpstat -p lists the queues; "
                "name one as cups:QUEUE)"},
               env());
  ExpectStarts(dir_,
               {"a misspelt queue", "cups:Ofice",
                "the print spooler has no queue Ofice (lpstat -p lists the queues)"},
               env());
  ExpectStarts(dir_, {"fine", "cups:Paper", ""}, env());
  ASSERT_TRUE(spooler_->setDefault("Paper"));
  ExpectStarts(dir_, {"the default destination", "cups", ""}, env());
  ASSERT_TRUE(spooler_->disable("Paper"));
  ExpectStarts(dir_, {"stopped", "cups:Paper", ""}, env());
  ASSERT_TRUE(spooler_->enable("Paper"));
  ASSERT_TRUE(spooler_->reject("Paper"));
  ExpectStarts(dir_, {"rejecting jobs", "cups:Paper", ""}, env());
  EXPECT_EQ(spooler_->printed("Paper").size(), 0u);
}

// --check: a line for the printer and one for drive A: on standard output (the only bytes on the
// terminal), status 0 when both are ready; nothing is made, printed or written.
TEST_F(HolquestSpoolerCheck, CheckSaysThePrinterDriveAAndTheJournalOnOneLineEach) {
  ASSERT_TRUE(spooler_->addQueue("Stopped"));
  ASSERT_TRUE(spooler_->disable("Stopped"));
  ASSERT_TRUE(spooler_->addQueue("Closed"));
  ASSERT_TRUE(spooler_->reject("Closed"));
  const std::string stick = dir_ + "/STICK";
  fs::create_directory(stick);
  WriteFile(dir_ + "/plain", "");
  // A spooler that refuses (an IPP client error) to tell of the queue, as the relay makes it.
  SpoolerProxy refusing(spooler_->server(), IPP_OP_GET_PRINTER_ATTRIBUTES, 1,
                        SpoolerProxy::Fault::kRefuse, IPP_STATUS_ERROR_NOT_POSSIBLE);
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::string printer, drive;  // the lines, as regular expressions
    int status;
    std::string server = "";  // the spooler's socket; empty: the tests' spooler itself
  } rows[] = {
      {"the defaults",
       {"--check"},
       "printer PRINTER.TXT: ready",
       "drive A: " + dir_ + "/A: ready, the folder is made at start-up",
       0},
      {"a queue and a stick",
       {"--check", "--printer=cups:Paper", "--drive-a=STICK"},
       "printer cups:Paper: ready",
       "drive A: " + stick + ": ready, [0-9.]+ (bytes|kB|MB|GB|TB) free",
       0},
      {"a stopped queue, no stick",
       {"--printer=cups:Stopped", "--drive-a=" + dir_ + "/NONE", "--check"},
       "printer cups:Stopped: not ready: the queue Stopped is stopped \\(cupsenable Stopped "
       "starts it\\)",
       "drive A: " + dir_ + "/NONE: no disk: the folder does not exist",
       1},
      {"a queue that refuses jobs",
       {"--check", "--printer=cups:Closed"},
       "printer cups:Closed: not ready: the queue Closed does not accept jobs \\(cupsaccept "
       "Closed opens it\\)",
       "drive A: " + dir_ + "/A: ready, the folder is made at start-up",
       1},
      {"a misspelt queue, a file as drive A:",
       {"--check", "--printer=cups:Ofice", "--drive-a=plain"},
       "printer cups:Ofice: cannot be used: the print spooler has no queue Ofice \\(lpstat -p "
       "lists the queues\\)",
       "drive A: " + dir_ + "/plain: no disk: it is not a folder",
       1},
      {"a PDF file in a missing folder",
       {"--check", "--printer=pdf:none/r.pdf"},
       "printer pdf:none/r.pdf: cannot be used: the folder none does not exist",
       "drive A: " + dir_ + "/A: ready, the folder is made at start-up",
       1},
      {"a spooler that refuses to tell of the queue",
       {"--check", "--printer=cups:Paper"},
       "printer cups:Paper: not ready: the print spooler refuses to tell of the queue Paper "
       "\\(client-error-not-possible\\)",
       "drive A: " + dir_ + "/A: ready, the folder is made at start-up",
       1,
       refusing.server()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Launch launch{row.args,
                  row.server.empty() ? env() : decltype(env()){{"CUPS_SERVER", row.server}}};
    launch.stderrFile = dir_ + "/stderr";
    PtySession s(HOLQUEST_BINARY, dir_, launch);
    EXPECT_EQ(s.waitForExit(), row.status);
    // The journal's line last: the session's own state folder, with nothing in it yet.
    EXPECT_TRUE(std::regex_match(s.output(),
                                 std::regex(row.printer + "\r\n" + row.drive +
                                            "\r\njournal [^ ]*/holventa/holquest-[0-9a-f]{16}\\.journal: "
                                            "ready, the file and its folder are made at start-up\r\n")))
        << s.output();
    EXPECT_EQ(ReadFile(launch.stderrFile), "");
  }
  EXPECT_TRUE(refusing.broke());
  EXPECT_FALSE(fs::exists(dir_ + "/A"));
  EXPECT_FALSE(fs::exists(dir_ + "/PRINTER.TXT"));
  EXPECT_TRUE(fs::is_empty(stick));
  EXPECT_EQ(spooler_->printed("Paper").size(), 0u);
}

// Ended at the printer message, the run says on standard error why the printer was not ready the
// last time it was tried, and then that the answers are kept and how to go on; ended after it
// printed, it says nothing of the printer.
TEST_F(HolquestSpoolerCheck, EndedAtThePrinterMessageTheRunSaysWhyThePrinterWasNotReady) {
  // The queue's state refused (an IPP client error) when the report prints: the check at start
  // asks the first time, the printer the second.
  SpoolerProxy refusing(spooler_->server(), IPP_OP_GET_PRINTER_ATTRIBUTES, 2,
                        SpoolerProxy::Fault::kRefuse, IPP_STATUS_ERROR_FORBIDDEN);
  struct Row {
    const char* name;
    std::string target;
    std::function<bool()> spoil, mend;  // mend: empty where it stays as it is
    int signal;                         // 0: Ctrl+C on the terminal
    int status;
    std::string line;
    std::string server = "";  // the spooler's socket; empty: the tests' spooler itself
  } rows[] = {
      {"a stopped queue, Ctrl+C", "cups:Paper", [&] { return spooler_->disable("Paper"); }, nullptr,
       0, 130, "holquest: the printer cups:Paper was not ready: the queue is stopped\n"},
      {"a full disk, Ctrl+C", "/dev/full", [] { return true; }, nullptr, 0, 130,
       "holquest: the printer /dev/full was not ready: cannot be written: No space left on "
       "device\n"},
      {"a full disk, SIGTERM", "/dev/full", [] { return true; }, nullptr, SIGTERM, 143,
       "holquest: the printer /dev/full was not ready: cannot be written: No space left on "
       "device\n"},
      {"a spooler that refuses to tell of the queue (client-error-forbidden), SIGTERM",
       "cups:Paper", [] { return true; }, nullptr, SIGTERM, 143,
       "holquest: the printer cups:Paper was not ready: the queue's attributes refused: "
       "client-error-forbidden\n",
       refusing.server()},
      {"a stopped queue started again and printed", "cups:Paper",
       [&] { return spooler_->disable("Paper"); }, [&] { return spooler_->enable("Paper"); }, 0,
       130, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(row.spoil());
    Launch launch{{"--printer=" + row.target},
                  row.server.empty() ? env() : decltype(env()){{"CUPS_SERVER", row.server}}};
    launch.stderrFile = dir_ + "/stderr";
    PtySession s(HOLQUEST_BINARY, dir_, launch);
    AnswerUpToTheReport(s);
    s.type("\r");
    ASSERT_TRUE(s.waitForPrompt("SERIOUS ERROR: HAVE YOUR PRINTER READY TO START", 14, 3))
        << s.screenText();
    if (row.mend) {
      ASSERT_TRUE(row.mend());
      s.type("\r");
      ASSERT_TRUE(s.waitForPrompt(" Press the enter key ......? ", 11, 30)) << s.screenText();
      PrintTheReport(s);
    }
    if (row.signal == 0) {
      s.type("\x03");
    } else {
      s.signal(row.signal);
    }
    EXPECT_EQ(s.waitForExit(), row.status);
    const std::string err = ReadFile(launch.stderrFile);
    if (row.line.empty()) {
      EXPECT_EQ(err.find("not ready"), std::string::npos) << err;
    } else {
      EXPECT_EQ(err.substr(0, row.line.size()), row.line) << err;
      EXPECT_NE(err.find(" answers are kept; holquest --resume goes on from \"", row.line.size()),
                std::string::npos)
          << err;
    }
    ASSERT_TRUE(spooler_->enable("Paper"));
  }
}

}  // namespace
}  // namespace holventa::e2e
