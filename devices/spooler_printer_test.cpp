// The spooler sink against a cupsd of the tests' own (testing/private_spooler.h).
#include "devices/spooler_printer.h"

#include <gtest/gtest.h>

#include <cups/ipp.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/signals.h"
#include "devices/spooler_check.h"
#include "testing/machine_needs.h"
#include "testing/private_spooler.h"
#include "testing/spooler_proxy.h"

namespace holventa {
namespace {

class Spooler : public ::testing::Test {
 protected:
  void SetUp() override {
    IgnoreBrokenPipes();  // as the programs' signal set-up does: a dropped connection is a fault
    spooler_ = std::make_unique<PrivateSpooler>();
    if (!spooler_->started()) return MachineCannot("no private cupsd: " + spooler_->whyNot());
    ASSERT_TRUE(spooler_->addQueue("Office"));
  }
  SpoolerPrinterSink sink(const std::string& queue) {
    return SpoolerPrinterSink(queue, "holquest", spooler_->server());
  }
  static void print(PrinterSink& sink, const std::string& title, const std::string& first) {
    sink.beginDocument(title);
    sink.writeLine(first);
    sink.writeLine("");
    sink.writeLine(
        "71\xF8"
        "F caf\x82 \xDB");  // code page 437: degree sign, e acute, full block
    sink.endDocument();
  }
  static std::string bytes(const std::string& first) {
    return first + "\r\n\r\n71\u00B0F caf\u00E9 \u2588\r\n";
  }
  std::unique_ptr<PrivateSpooler> spooler_;
};

TEST_F(Spooler, EachDocumentIsOneJobOfItsLinesNamedAfterIt) {
  SpoolerPrinterSink office = sink("Office");
  EXPECT_EQ(office.pagesWentTo(), "");
  print(office, "summary report", "SUMMARY REPORT");
  print(office, "order letter", "COMPLETE REPORT ORDER");
  ASSERT_TRUE(spooler_->waitForPrinted("Office", 2));
  const auto jobs = spooler_->printed("Office");
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].name, "holquest: summary report");
  EXPECT_EQ(jobs[0].bytes, bytes("SUMMARY REPORT"));
  EXPECT_EQ(jobs[1].name, "holquest: order letter");
  EXPECT_EQ(jobs[1].bytes, bytes("COMPLETE REPORT ORDER"));
  EXPECT_EQ(office.pagesWentTo(), "the print queue Office (jobs " + std::to_string(jobs[0].id) +
                                      ", " + std::to_string(jobs[1].id) + ")");
}

TEST_F(Spooler, ADocumentDroppedPartWayNeverReachesTheSpooler) {
  SpoolerPrinterSink office = sink("Office");
  office.beginDocument("summary report");
  office.writeLine("SUMMARY REPORT");
  office.writeLine("half");
  office.abandonDocument();
  print(office, "summary report", "SUMMARY REPORT");
  ASSERT_TRUE(spooler_->waitForPrinted("Office", 1));
  const auto jobs = spooler_->printed("Office");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].bytes, bytes("SUMMARY REPORT"));
  EXPECT_EQ(spooler_->notCompleted("Office"), "");
  EXPECT_EQ(office.pagesWentTo(),
            "the print queue Office (job " + std::to_string(jobs[0].id) + ")");
}

TEST_F(Spooler, NoQueueNamedPrintsOnTheDefaultDestination) {
  SpoolerPrinterSink byDefault = sink("");
  EXPECT_THROW(print(byDefault, "disk label", "none yet"), PrinterFault);
  byDefault.abandonDocument();
  ASSERT_TRUE(spooler_->setDefault("Office"));
  print(byDefault, "disk label", "LABEL");
  ASSERT_TRUE(spooler_->waitForPrinted("Office", 1));
  EXPECT_EQ(spooler_->printed("Office")[0].bytes, bytes("LABEL"));
  EXPECT_EQ(byDefault.pagesWentTo().substr(0, 28), "the print queue Office (job ");
}

// A run talks with the spooler over one connection, and each document asks what it needs: the
// queue's state (the default destination's in the same request), Create-Job, Send-Document and
// the job's state.
TEST_F(Spooler, ARunMakesOneConnectionAndFourRequestsADocument) {
  ASSERT_TRUE(spooler_->setDefault("Office"));
  const struct {
    const char* queue;
    const char* requests;  // IPP operations, as the relay shows them
  } rows[] = {
      {"Office", "0x000b 0x0005 0x0006 0x0009"},  // Get-Printer-Attributes, Create-Job, ...
      {"", "0x4001 0x0005 0x0006 0x0009"},        // CUPS-Get-Default, Create-Job, ...
  };
  size_t printed = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string("queue \"") + row.queue + "\"");
    SpoolerProxy proxy(spooler_->server());
    ASSERT_NE(proxy.server(), "");
    SpoolerPrinterSink printer(row.queue, "holquest", proxy.server());
    std::vector<std::string> requests;  // each document's, as the relay saw them come
    for (const char* title : {"summary report", "order letter", "disk label"}) {
      const size_t before = proxy.operations().size();
      print(printer, title, title);
      requests.push_back(proxy.operations().substr(before == 0 ? 0 : before + 1));
    }
    EXPECT_EQ(requests, std::vector<std::string>(3, row.requests));
    EXPECT_EQ(proxy.connections(), 1);
    printed += 3;
    ASSERT_TRUE(spooler_->waitForPrinted("Office", printed));
    const auto jobs = spooler_->printed("Office");
    ASSERT_EQ(jobs.size(), printed);
    EXPECT_EQ(jobs.back().name, "holquest: disk label");
    EXPECT_EQ(jobs.back().bytes, bytes("disk label"));
  }
}

// The check at start asks one request over a connection of its own, for a queue as for the
// default destination.
TEST_F(Spooler, TheCheckAtStartAsksOneRequest) {
  ASSERT_TRUE(spooler_->setDefault("Office"));
  const struct {
    const char* queue;
    const char* said;
    const char* requests;
  } rows[] = {{"Office", "ready", "0x000b"},
              {"", "ready, on the default destination Office", "0x4001"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string("queue \"") + row.queue + "\"");
    SpoolerProxy proxy(spooler_->server());
    const Readiness ready = CheckSpoolerQueue(row.queue, proxy.server());
    EXPECT_EQ(ready.state, Readiness::State::kReady);
    EXPECT_EQ(ready.said(), row.said);
    EXPECT_EQ(proxy.operations(), row.requests);
    EXPECT_EQ(proxy.connections(), 1);
  }
}

// The spooler restarts between two documents, closing the run's connection: the next document
// connects again and prints; a spooler gone meanwhile is a printer failure, and only the
// documents it took are named.
TEST_F(Spooler, AConnectionClosedBetweenDocumentsIsMadeAgainOrIsAPrinterFailure) {
  for (const bool gone : {false, true}) {
    SCOPED_TRACE(gone ? "the spooler gone" : "the spooler restarted");
    const std::string queue = gone ? "Gone" : "Restarted";
    ASSERT_TRUE(spooler_->addQueue(queue));
    SpoolerPrinterSink printer(queue, "holquest", spooler_->server());
    print(printer, "summary report", "SUMMARY REPORT");
    ASSERT_TRUE(spooler_->waitForPrinted(queue, 1));
    if (gone) {
      spooler_->stop();
    } else {
      ASSERT_TRUE(spooler_->restart()) << spooler_->whyNot();
    }
    try {
      print(printer, "order letter", "COMPLETE REPORT ORDER");
      EXPECT_FALSE(gone) << "printed on a spooler that is not there";
    } catch (const PrinterFault& fault) {
      EXPECT_TRUE(gone) << fault.what();
      EXPECT_NE(printer.notPrinted().find("the order letter was not printed: print queue " + queue +
                                          ": the print spooler cannot be reached"),
                std::string::npos)
          << printer.notPrinted();
    }
    ASSERT_TRUE(spooler_->waitForPrinted(queue, gone ? 1 : 2));
    const auto jobs = spooler_->printed(queue);
    ASSERT_EQ(jobs.size(), gone ? 1u : 2u);
    EXPECT_EQ(jobs.back().bytes, bytes(gone ? "SUMMARY REPORT" : "COMPLETE REPORT ORDER"));
    std::string named = "the print queue " + queue + (gone ? " (job " : " (jobs ");
    for (size_t i = 0; i < jobs.size(); ++i) named += (i ? ", " : "") + std::to_string(jobs[i].id);
    EXPECT_EQ(printer.pagesWentTo(), named + ")");
  }
}

// Each way the spooler refuses is a printer failure; once it is mended, the retried document
// prints whole and once, and the refused attempt left no job behind.
TEST_F(Spooler, ARefusingSpoolerIsAPrinterFailureAndTheRetryPrintsWholeAndOnce) {
  struct Row {
    const char* name;
    std::string queue;
    std::function<bool(PrivateSpooler&)> refuse, mend;
  } rows[] = {
      {"a stopped queue", "Stopped", [](PrivateSpooler& s) { return s.disable("Stopped"); },
       [](PrivateSpooler& s) { return s.enable("Stopped"); }},
      {"a queue that rejects jobs", "Rejecting",
       [](PrivateSpooler& s) { return s.reject("Rejecting"); },
       [](PrivateSpooler& s) { return s.accept("Rejecting"); }},
      {"a queue that is not there", "Later", [](PrivateSpooler&) { return true; },
       [](PrivateSpooler& s) { return s.addQueue("Later"); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.queue != "Later") {
      ASSERT_TRUE(spooler_->addQueue(row.queue));
    }
    ASSERT_TRUE(row.refuse(*spooler_));
    SpoolerPrinterSink printer = sink(row.queue);
    EXPECT_THROW(print(printer, "summary report", "SUMMARY REPORT"), PrinterFault);
    printer.abandonDocument();
    EXPECT_EQ(printer.pagesWentTo(), "");
    ASSERT_TRUE(row.mend(*spooler_));
    print(printer, "summary report", "SUMMARY REPORT");
    ASSERT_TRUE(spooler_->waitForPrinted(row.queue, 1));
    const auto jobs = spooler_->printed(row.queue);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].bytes, bytes("SUMMARY REPORT"));
    EXPECT_EQ(spooler_->notCompleted(row.queue), "");
  }
}

// A spooler that answers a request with a refusal (an IPP client error, made by the relay from
// the spooler's answer): a printer failure that names the request and the refusal, no job left
// behind, and once the spooler takes the request the document prints whole and once. The relay
// refuses a request the spooler has done, so only those that leave nothing behind (the queue's
// state) or whose job the printer cancels (Send-Document) are refused here.
TEST_F(Spooler, ARefusedRequestIsAPrinterFailureThatSaysWhyAndTheRetryPrintsOnce) {
  struct Row {
    const char* name;
    int operation;  // the request the relay refuses
    int refusal;
    std::string why;  // the failure, after "print queue Q...: "
  } rows[] = {
      {"the queue's state, client-error-not-possible", IPP_OP_GET_PRINTER_ATTRIBUTES, 0x0404,
       "the queue's attributes refused: client-error-not-possible"},
      {"the queue's state, client-error-forbidden", IPP_OP_GET_PRINTER_ATTRIBUTES, 0x0401,
       "the queue's attributes refused: client-error-forbidden"},
      {"Send-Document, client-error-not-possible", IPP_OP_SEND_DOCUMENT, 0x0404,
       "(Send-Document refused: client-error-not-possible), cancelled"},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string queue = "Refusing" + std::to_string(++n);
    ASSERT_TRUE(spooler_->addQueue(queue));
    SpoolerProxy proxy(spooler_->server(), row.operation, 1, SpoolerProxy::Fault::kRefuse,
                       row.refusal);
    ASSERT_NE(proxy.server(), "");
    SpoolerPrinterSink printer(queue, "holquest", proxy.server());
    try {
      print(printer, "summary report", "SUMMARY REPORT");
      ADD_FAILURE() << "a refusal taken for a success";
    } catch (const PrinterFault& fault) {
      const std::string said = fault.what();
      EXPECT_EQ(said.rfind("print queue " + queue + ": ", 0), 0u) << said;
      EXPECT_NE(said.find(row.why), std::string::npos) << said;
      EXPECT_EQ(printer.notPrinted(), "the summary report was not printed: " + said);
    }
    EXPECT_TRUE(proxy.broke());
    printer.abandonDocument();
    EXPECT_EQ(printer.pagesWentTo(), "");
    EXPECT_EQ(spooler_->notCompleted(queue), "");
    print(printer, "summary report", "SUMMARY REPORT");
    ASSERT_TRUE(spooler_->waitForPrinted(queue, 1));
    const auto jobs = spooler_->printed(queue);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].bytes, bytes("SUMMARY REPORT"));
    EXPECT_EQ(printer.pagesWentTo(),
              "the print queue " + queue + " (job " + std::to_string(jobs[0].id) + ")");
    EXPECT_EQ(printer.notPrinted(), "");
  }
}

// The check at start takes a refusal of its question as the printer does: a spooler that
// refuses to tell of the queue is not ready (it may take it later), and the reason says so.
TEST_F(Spooler, TheCheckAtStartTakesARefusalForAPrinterThatIsNotReady) {
  ASSERT_TRUE(spooler_->setDefault("Office"));
  const struct {
    const char* queue;
    int operation, refusal;
    const char* said;
  } rows[] = {
      {"Office", IPP_OP_GET_PRINTER_ATTRIBUTES, 0x0404,
       "the print spooler refuses to tell of the queue Office (client-error-not-possible)"},
      {"Office", IPP_OP_GET_PRINTER_ATTRIBUTES, 0x0401,
       "the print spooler refuses to tell of the queue Office (client-error-forbidden)"},
      {"", IPP_OP_CUPS_GET_DEFAULT, 0x0401,
       "the print spooler refuses to tell of the queue (default) (client-error-forbidden)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string("queue \"") + row.queue + "\", " + row.said);
    SpoolerProxy proxy(spooler_->server(), row.operation, 1, SpoolerProxy::Fault::kRefuse,
                       row.refusal);
    const Readiness ready = CheckSpoolerQueue(row.queue, proxy.server());
    EXPECT_TRUE(proxy.broke());
    EXPECT_EQ(ready.state, Readiness::State::kNotReady);
    EXPECT_EQ(ready.said(), row.said);
  }
}

// One request of the two documents' run broken by the proxy, each way: a printer failure when the
// spooler did not get the document whole, and then, as the printer trap does, the document again.
// Each document is printed once and whole, no job is left in the queue, and the jobs the sink
// names are the jobs printed. A lost answer to a document the spooler holds whole (or to the
// question whether it does) is no failure: the sink asks again and the job stands.
TEST_F(Spooler, ABrokenRequestIsAPrinterFailureAndEachDocumentPrintsOnceAndWhole) {
  using Fault = SpoolerProxy::Fault;
  struct Request {
    const char* name;
    int operation, nth;
    std::string failsWhen;  // the faults that are a printer failure: c(ut), s(tall), d(rop)
  } requests[] = {
      {"the first queue check", IPP_OP_GET_PRINTER_ATTRIBUTES, 1, "csd"},
      // Over the connection kept from the first document: made again, and the question again.
      {"the second queue check", IPP_OP_GET_PRINTER_ATTRIBUTES, 2, "s"},
      {"the first Create-Job", IPP_OP_CREATE_JOB, 1, "csd"},
      {"the second Create-Job", IPP_OP_CREATE_JOB, 2, "csd"},
      {"the first Send-Document", IPP_OP_SEND_DOCUMENT, 1, "c"},
      {"the second Send-Document", IPP_OP_SEND_DOCUMENT, 2, "c"},
      {"the check of the first job", IPP_OP_GET_JOB_ATTRIBUTES, 1, ""},
  };
  const struct {
    const char* name;
    Fault fault;
    char letter;
  } faults[] = {{"cut", Fault::kCut, 'c'},
                {"stalled", Fault::kStall, 's'},
                {"answer dropped", Fault::kDrop, 'd'}};
  int n = 0;
  for (const Request& request : requests) {
    for (const auto& fault : faults) {
      SCOPED_TRACE(std::string(request.name) + ", " + fault.name);
      const std::string queue = "Q" + std::to_string(++n);
      ASSERT_TRUE(spooler_->addQueue(queue));
      SpoolerProxy proxy(spooler_->server(), request.operation, request.nth, fault.fault);
      ASSERT_NE(proxy.server(), "");
      // A second: the stalled rows wait it out, and no other step under load comes near it.
      SpoolerPrinterSink printer(queue, "holquest", proxy.server(), std::chrono::seconds(1));
      int failures = 0;
      for (const char* title : {"summary report", "order letter"}) {
        for (int attempt = 0; attempt < 3; ++attempt) {
          try {
            print(printer, title, title);
            break;
          } catch (const PrinterFault&) {
            ++failures;
            EXPECT_NE(printer.notPrinted().find(std::string("the ") + title + " was not printed: "),
                      std::string::npos)
                << printer.notPrinted();
            printer.abandonDocument();
          }
        }
      }
      EXPECT_TRUE(proxy.broke()) << proxy.operations();
      const bool fails = request.failsWhen.find(fault.letter) != std::string::npos;
      EXPECT_EQ(failures, fails ? 1 : 0) << proxy.operations();
      ASSERT_TRUE(spooler_->waitForPrinted(queue, 2));
      const auto jobs = spooler_->printed(queue);
      ASSERT_EQ(jobs.size(), 2u);
      EXPECT_EQ(jobs[0].name, "holquest: summary report");
      EXPECT_EQ(jobs[0].bytes, bytes("summary report"));
      EXPECT_EQ(jobs[1].name, "holquest: order letter");
      EXPECT_EQ(jobs[1].bytes, bytes("order letter"));
      EXPECT_EQ(spooler_->notCompleted(queue), "");
      EXPECT_EQ(printer.pagesWentTo(), "the print queue " + queue + " (jobs " +
                                           std::to_string(jobs[0].id) + ", " +
                                           std::to_string(jobs[1].id) + ")");
      EXPECT_EQ(printer.notPrinted(), "");
    }
  }
}

// A spooler that asks for a password never gets one, and nothing is asked of the user: a printer
// failure that says why, and no job is left behind.
TEST(SpoolerWithPassword, IsAPrinterFailureThatSaysWhy) {
  PrivateSpooler spooler(PrivateSpooler::Password::kAsked);
  if (!spooler.started()) return MachineCannot("no private cupsd: " + spooler.whyNot());
  ASSERT_TRUE(spooler.addQueue("Locked"));
  SpoolerPrinterSink printer("Locked", "holquest", spooler.server());
  printer.beginDocument("summary report");
  printer.writeLine("SUMMARY REPORT");
  EXPECT_THROW(printer.endDocument(), PrinterFault);
  EXPECT_EQ(printer.notPrinted(),
            "the summary report was not printed: print queue Locked: no job created: the print "
            "spooler asks for a password, and holquest gives none");
  EXPECT_EQ(printer.pagesWentTo(), "");
  EXPECT_EQ(spooler.notCompleted("Locked"), "");
}

TEST(SpoolerUnreachable, IsAPrinterFailure) {
  SpoolerPrinterSink printer("Office", "holquest", "/nonexistent/holventa/cups.sock");
  printer.beginDocument("summary report");
  printer.writeLine("SUMMARY REPORT");
  try {
    printer.endDocument();
    ADD_FAILURE() << "printed on a spooler that is not there";
  } catch (const PrinterFault& fault) {
    EXPECT_NE(std::string(fault.what()).find("cannot be reached"), std::string::npos)
        << fault.what();
  }
  EXPECT_EQ(printer.pagesWentTo(), "");
}

}  // namespace
}  // namespace holventa
