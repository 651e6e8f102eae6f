// holquest printing through the system's print spooler: a cupsd of the tests' own with a raw
// queue whose backend keeps each job's bytes (testing/private_spooler.h), named by
// --printer=cups:QUEUE and reached through CUPS_SERVER; and a spooler that stalls.
#include <arpa/inet.h>
#include <cups/ipp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "testing/machine_needs.h"
#include "testing/private_spooler.h"
#include "testing/spooler_proxy.h"
#include "testing/test_files.h"
#include "tests/e2e/pty_session.h"
#include "tests/e2e/whole_run.h"

namespace holventa::e2e {
namespace {

namespace fs = std::filesystem;

class HolquestSpooler : public ::testing::Test {
 protected:
  void SetUp() override {
    spooler_ = std::make_unique<PrivateSpooler>();
    if (!spooler_->started()) return MachineCannot("no private cupsd: " + spooler_->whyNot());
    ASSERT_TRUE(spooler_->addQueue("Paper"));
  }
  Launch onTheSpooler(const std::string& queue = "Paper") const {
    return Launch{{"--printer=cups:" + queue}, {{"CUPS_SERVER", spooler_->server()}}};
  }
  std::unique_ptr<PrivateSpooler> spooler_;
  TempFolder folder_;
  std::string dir_ = folder_.path.string();
};

TEST_F(HolquestSpooler, EachPrintedDocumentIsOneJobOfItsLines) {
  // The paper of the same answers on the printer file, to compare the jobs with.
  fs::create_directory(dir_ + "/file");
  {
    PtySession onFile(HOLQUEST_BINARY, dir_ + "/file");
    AnswerUpToTheReport(onFile);
    PrintTheReport(onFile);
    OrderToTheEnd(onFile);
  }
  const std::string paper = ReadFile(dir_ + "/file/PRINTER.TXT");

  PtySession s(HOLQUEST_BINARY, dir_, onTheSpooler());
  AnswerUpToTheReport(s);
  PrintTheReport(s);
  ASSERT_TRUE(spooler_->waitForPrinted("Paper", 1));
  OrderToTheEnd(s);
  ASSERT_TRUE(spooler_->waitForPrinted("Paper", 3));
  const auto jobs = spooler_->printed("Paper");
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(jobs[0].name, "holquest: summary report");
  EXPECT_EQ(jobs[1].name, "holquest: order letter");
  EXPECT_EQ(jobs[2].name, "holquest: disk label");
  EXPECT_EQ(jobs[0].bytes.substr(0, 47), "\r\n" + std::string(29, ' ') + "SUMMARY REPORT\r\n");
  EXPECT_NE(jobs[1].bytes.find(std::string(23, ' ') + "COMPLETE REPORT ORDER\r\n"),
            std::string::npos);
  const std::string labelStart = "  cut with scissors and stick on your disk with tape \r\n";
  EXPECT_EQ(jobs[2].bytes.substr(0, labelStart.size()), labelStart);
  EXPECT_EQ(WithoutTheClock(jobs[0].bytes + jobs[1].bytes + jobs[2].bytes), WithoutTheClock(paper));
  EXPECT_EQ(spooler_->notCompleted("Paper"), "");
  EXPECT_NE(s.output().find("\r\nholquest: the printed pages went to the print queue Paper (jobs " +
                            std::to_string(jobs[0].id) + ", " + std::to_string(jobs[1].id) + ", " +
                            std::to_string(jobs[2].id) + ")\r\n"),
            std::string::npos)
      << s.output().substr(s.output().size() - 300);
  EXPECT_FALSE(fs::exists(dir_ + "/PRINTER.TXT"));
}

// A queue that is stopped or refuses jobs is a printer that is not ready: the printer trap, and
// after it is mended the report arrives whole and once.
TEST_F(HolquestSpooler, ARefusingQueueShowsThePrinterTrapAndTheRetryArrivesOnce) {
  struct Row {
    const char* name;
    std::function<bool(PrivateSpooler&)> refuse, mend;
  } rows[] = {
      {"stopped", [](PrivateSpooler& p) { return p.disable("Paper"); },
       [](PrivateSpooler& p) { return p.enable("Paper"); }},
      {"rejecting jobs", [](PrivateSpooler& p) { return p.reject("Paper"); },
       [](PrivateSpooler& p) { return p.accept("Paper"); }},
  };
  size_t printedBefore = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(row.refuse(*spooler_));
    PtySession s(HOLQUEST_BINARY, dir_, onTheSpooler());
    AnswerUpToTheReport(s);
    s.type("\r");
    ASSERT_TRUE(s.waitForPrompt("SERIOUS ERROR: HAVE YOUR PRINTER READY TO START", 14, 3))
        << s.screenText();
    ASSERT_TRUE(row.mend(*spooler_));
    s.type("\r");
    ASSERT_TRUE(s.waitForPrompt(" Press the enter key ......? ", 11, 30)) << s.screenText();
    PrintTheReport(s);
    s.type("\x03");
    EXPECT_EQ(s.waitForExit(), 130);
    ASSERT_TRUE(spooler_->waitForPrinted("Paper", printedBefore + 1));
    const auto jobs = spooler_->printed("Paper");
    ASSERT_EQ(jobs.size(), printedBefore + 1);
    const auto& report = jobs.back();
    printedBefore = jobs.size();
    EXPECT_EQ(report.name, "holquest: summary report");
    EXPECT_EQ(report.bytes.substr(0, 47), "\r\n" + std::string(29, ' ') + "SUMMARY REPORT\r\n");
    EXPECT_EQ(report.bytes.substr(report.bytes.size() - 78), std::string(76, '-') + "\r\n");
    EXPECT_EQ(report.bytes.find("SUMMARY REPORT", 40), std::string::npos);
    EXPECT_EQ(spooler_->notCompleted("Paper"), "");
    EXPECT_NE(s.output().find("holquest: the printed pages went to the print queue Paper (job " +
                              std::to_string(report.id) + ")\r\n"),
              std::string::npos);
  }
}

// The line that names the jobs taken, as the run ends.
std::string WentTo(const std::vector<PrivateSpooler::Job>& jobs) {
  std::string line = "\r\nholquest: the printed pages went to the print queue Paper (jobs ";
  for (size_t i = 0; i < jobs.size(); ++i) line += (i ? ", " : "") + std::to_string(jobs[i].id);
  return line + ")\r\n";
}

// A request of the run broken on its way to the spooler (testing/spooler_proxy.h): the printer
// trap, and then each document arrives whole, as a run without the fault prints it; nothing is
// left in the queue, and the last line names exactly the jobs printed.
TEST_F(HolquestSpooler, ABrokenRequestShowsThePrinterTrapAndEachDocumentArrivesWhole) {
  std::vector<PrivateSpooler::Job> clean;  // report, letter, label of a run without a fault
  {
    // Through a relay that breaks nothing: the check at start asks for the queue over a
    // connection of its own; the documents go over one connection, four requests each.
    SpoolerProxy relay(spooler_->server());
    PtySession s(HOLQUEST_BINARY, dir_,
                 Launch{{"--printer=cups:Paper"}, {{"CUPS_SERVER", relay.server()}}});
    AnswerUpToTheReport(s);
    PrintTheReport(s);
    OrderToTheEnd(s);
    ASSERT_TRUE(spooler_->waitForPrinted("Paper", 3));
    clean = spooler_->printed("Paper");
    ASSERT_EQ(clean.size(), 3u);
    const std::string document = " 0x000b 0x0005 0x0006 0x0009";
    EXPECT_EQ(relay.operations(), "0x000b" + document + document + document);
    EXPECT_EQ(relay.connections(), 2);
  }
  struct Row {
    const char* name;
    int operation, nth;
    SpoolerProxy::Fault fault;
    std::vector<size_t> papers;  // the documents printed, as indexes in `clean`
  } rows[] = {
      {"the order letter's document cut", IPP_OP_SEND_DOCUMENT, 2, SpoolerProxy::Fault::kCut,
       {0, 0, 1, 2}},
      {"the answer to the summary report's Create-Job lost", IPP_OP_CREATE_JOB, 1,
       SpoolerProxy::Fault::kDrop, {0, 1, 2}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const size_t before = spooler_->printed("Paper").size();
    SpoolerProxy proxy(spooler_->server(), row.operation, row.nth, row.fault);
    PtySession s(HOLQUEST_BINARY, dir_,
                 Launch{{"--printer=cups:Paper"}, {{"CUPS_SERVER", proxy.server()}}});
    AnswerUpToTheReport(s);
    if (row.operation == IPP_OP_SEND_DOCUMENT) {
      PrintTheReport(s);
      s.type("\r\rY\rJANE DOE\r1 RUE X\rQUEBEC\rQC\rG1A 0A1\rN\rY\r\r");
    } else {
      s.type("\r");
    }
    ASSERT_TRUE(s.waitFor("SERIOUS ERROR: HAVE YOUR PRINTER READY TO START")) << s.screenText();
    EXPECT_TRUE(proxy.broke());
    s.type("\r");
    ASSERT_TRUE(s.waitForPrompt(" Press the enter key ......? ", 11, 30)) << s.screenText();
    PrintTheReport(s);
    if (row.operation == IPP_OP_SEND_DOCUMENT) {
      // The answers of the first attempt are kept: the address stays corrected.
      s.type("\r\rN\rN\r\r");
      ASSERT_TRUE(s.waitForPrompt("disk inserted, press ENTER...", 19, 41)) << s.screenText();
      s.type("\r");
      ASSERT_TRUE(s.waitForPrompt("press ENTER to continue...", 17, 45)) << s.screenText();
      s.type("\r");
      ASSERT_TRUE(s.waitForPrompt("Your envelope must include", 16, 43)) << s.screenText();
      s.type("\r");
      ASSERT_TRUE(s.waitForPrompt("or Q + ENTER to quit...", 13, 56)) << s.screenText();
      s.type("\r");
      EXPECT_EQ(s.waitForExit(), 0);
    } else {
      OrderToTheEnd(s);
    }
    ASSERT_TRUE(spooler_->waitForPrinted("Paper", before + row.papers.size()));
    auto jobs = spooler_->printed("Paper");
    jobs.erase(jobs.begin(), jobs.begin() + static_cast<long>(before));
    ASSERT_EQ(jobs.size(), row.papers.size());
    for (size_t i = 0; i < jobs.size(); ++i) {
      SCOPED_TRACE("paper " + std::to_string(i));
      EXPECT_EQ(jobs[i].name, clean[row.papers[i]].name);
      EXPECT_EQ(WithoutTheClock(jobs[i].bytes), WithoutTheClock(clean[row.papers[i]].bytes));
    }
    EXPECT_EQ(spooler_->notCompleted("Paper"), "");
    EXPECT_NE(s.output().find(WentTo(jobs)), std::string::npos)
        << s.output().substr(s.output().size() - 300);
    EXPECT_EQ(s.output().find("was not printed"), std::string::npos);
  }
}

// A spooler that asks for a password: nothing asks for it on the screen, the printer trap comes
// within the spooler's time, SIGTERM ends the program at once, and the last lines say why the
// report was not printed.
TEST(HolquestSpoolerWithPassword, ShowsThePrinterTrapAndSaysWhyAtTheEnd) {
  PrivateSpooler spooler(PrivateSpooler::Password::kAsked);
  if (!spooler.started()) return MachineCannot("no private cupsd: " + spooler.whyNot());
  ASSERT_TRUE(spooler.addQueue("Paper"));
  TempFolder folder;
  PtySession s(HOLQUEST_BINARY, folder.path.string(),
               Launch{{"--printer=cups:Paper"}, {{"CUPS_SERVER", spooler.server()}}});
  AnswerUpToTheReport(s);
  s.type("\r");
  ASSERT_TRUE(s.waitFor("SERIOUS ERROR: HAVE YOUR PRINTER READY TO START", 20000))
      << s.screenText();
  EXPECT_EQ(s.screenText().find("assword"), std::string::npos) << s.screenText();
  const auto start = std::chrono::steady_clock::now();
  s.signal(SIGTERM);
  EXPECT_EQ(s.waitForExit(), 143);
  EXPECT_LE(MsSince(start), kEndWithinMs);
  // Ended at the printer message: the line on the printer that was not ready gives the reason.
  EXPECT_NE(s.output().find("\r\nholquest: the printer cups:Paper was not ready: no job created: "
                            "the print spooler asks for a password, and holquest gives none\r\n"),
            std::string::npos)
      << s.output().substr(s.output().size() - 300);
  EXPECT_EQ(s.output().find("printed pages went to"), std::string::npos);
  EXPECT_EQ(spooler.notCompleted("Paper"), "");
}

// A spooler that stalls, on a loopback port: one that takes the connection and never answers,
// and one whose queue of connections is full (the test's own connection fills it), which takes
// none: holquest's connection waits unanswered.
class StalledSpooler {
 public:
  StalledSpooler() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    const auto* any = reinterpret_cast<sockaddr*>(&address);
    ok_ = listener_ >= 0 && bind(listener_, any, size) == 0 && listen(listener_, 0) == 0 &&
          getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    port_ = ntohs(address.sin_port);
  }
  ~StalledSpooler() {
    for (const int fd : {listener_, taken_, filler_}) {
      if (fd >= 0) close(fd);
    }
  }
  bool ok() const { return ok_; }
  std::string server() const { return "127.0.0.1:" + std::to_string(port_); }

  // Takes every connection that waits and closes it at once, as a spooler that hangs up.
  void hangUpOnAll() {
    pollfd pfd{listener_, POLLIN, 0};
    while (poll(&pfd, 1, 0) == 1) {
      const int fd = accept(listener_, nullptr, nullptr);
      if (fd < 0) break;
      close(fd);
    }
  }
  // Fills the queue of connections with one of the test's own, never taken.
  bool fill() {
    filler_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port_);
    return connect(filler_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  // Takes holquest's connection and reads its first request; it is then waiting for the answer.
  bool requestCame() {
    pollfd pfd{listener_, POLLIN, 0};
    if (taken_ < 0 && poll(&pfd, 1, 0) == 1) taken_ = accept(listener_, nullptr, nullptr);
    if (taken_ < 0) return false;
    pfd = {taken_, POLLIN, 0};
    char request[4096];
    return poll(&pfd, 1, 0) == 1 && read(taken_, request, sizeof request) > 0;
  }
  // A connection to the port waits for the spooler's answer (SYN_SENT in /proc/net/tcp).
  bool connectionWaits() const {
    std::ifstream tcp("/proc/net/tcp");
    char remote[16];
    std::snprintf(remote, sizeof remote, "0100007F:%04X", port_);
    for (std::string line; std::getline(tcp, line);) {
      if (line.find(std::string(" ") + remote + " 02 ") != std::string::npos) return true;
    }
    return false;
  }

 private:
  int listener_ = -1, taken_ = -1, filler_ = -1;
  bool ok_ = false;
  uint16_t port_ = 0;
};

TEST(HolquestStalledSpooler, CtrlCWhileTheSpoolerStallsEndsAtOnceWithTheLastScreen) {
  struct Row {
    const char* name;
    bool full;
  } rows[] = {{"a spooler that answers nothing", false},
              {"a spooler that takes no connection", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempFolder folder;
    StalledSpooler spooler;
    ASSERT_TRUE(spooler.ok());
    PtySession s(HOLQUEST_BINARY, folder.path.string(),
                 Launch{{"--printer=cups:Paper"}, {{"CUPS_SERVER", spooler.server()}}});
    // The check at start finds a spooler that hangs up: one that may answer later, so the run
    // goes on; it stalls once the report prints.
    ASSERT_TRUE(s.waitUntil([&] {
      spooler.hangUpOnAll();
      return s.screenText().find("Enter your complete name") != std::string::npos;
    })) << s.screenText();
    if (row.full) {
      ASSERT_TRUE(spooler.fill());
    }
    AnswerUpToTheReport(s);
    s.type("\r");
    ASSERT_TRUE(s.waitUntil([&] {
      return row.full ? spooler.connectionWaits() : spooler.requestCame();
    })) << s.screenText();
    const auto start = std::chrono::steady_clock::now();
    s.type("\x03");
    EXPECT_EQ(s.waitForExit(), 130);
    EXPECT_LE(MsSince(start), kEndWithinMs);
    // The last screen stands above the lines that say the report was not printed and the answers
    // are kept.
    EXPECT_TRUE(ShowsTheReportsScreen(s)) << s.screenText();
    EXPECT_EQ(s.screenText().find("SERIOUS ERROR"), std::string::npos);
    EXPECT_NE(s.output().find("\r\nholquest: the summary report was not printed: the run was "
                              "ended while it "),
              std::string::npos)
        << s.output().substr(s.output().size() - 300);
  }
}

}  // namespace
}  // namespace holventa::e2e
