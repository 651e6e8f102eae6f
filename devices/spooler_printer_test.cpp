// The spooler sink against a cupsd of the tests' own (testing/private_spooler.h).
#include "devices/spooler_printer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "devices/signals.h"
#include "testing/machine_needs.h"
#include "testing/private_spooler.h"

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
