// The run's printer keeps the last document that was not printed whole, for the line at the end:
// how many of its lines reached a printer that prints them as it takes them, and why the rest
// did not, until that document is printed whole.
#include "devices/printer_readiness.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "console/ends.h"
#include "testing/fake_printer_sink.h"

namespace holventa {
namespace {

// A printer of this machine over the tests' fake, which can also end the run at a line.
class FakeDevice : public DevicePrinterSink {
 public:
  explicit FakeDevice(FakePrinterSink& fake) : fake_(fake) {}
  void beginDocument(std::string_view title) override { fake_.beginDocument(title); }
  void writeLine(std::string_view line) override {
    if (++lines_ == endAt_) throw BreakPressed{130};
    fake_.writeLine(line);
  }
  void endDocument() override { fake_.endDocument(); }
  void abandonDocument() override { fake_.abandonDocument(); }
  std::string pagesWentTo() const override { return ""; }
  // The n-th line written from now on ends the run (CONTROL + BREAK while it waited).
  void endAtLine(int n) {
    endAt_ = n;
    lines_ = 0;
  }

 private:
  FakePrinterSink& fake_;
  int endAt_ = 0, lines_ = 0;
};

struct Row {
  const char* name;
  const char* target;
  // What the run prints: documents of so many lines, each tried once, a printer failure or an
  // end of the run set up before the document it strikes.
  std::function<void(FakePrinterSink&, FakeDevice&, WatchedPrinterSink&)> run;
  std::optional<UnprintedDocument> unprinted;
};

// Prints a document of `lines` lines; a failure or an end of the run stops it as the program's
// traps do (the document abandoned, the end passed on).
void Print(WatchedPrinterSink& printer, const std::string& title, int lines) {
  try {
    printer.beginDocument(title);
    for (int i = 1; i <= lines; ++i) printer.writeLine("line " + std::to_string(i));
    printer.endDocument();
  } catch (const PrinterFault&) {
    printer.abandonDocument();
  } catch (const BreakPressed&) {
  }
}

TEST(WatchedPrinter, KeepsTheLastDocumentNotPrintedWholeUntilItIsPrintedWhole) {
  const Row rows[] = {
      {"a file that fails at the letter's 8th line of 19", "PRINTER.TXT",
       [](FakePrinterSink& fake, FakeDevice&, WatchedPrinterSink& p) {
         fake.failAtLine(8);
         Print(p, "program order", 19);
       },
       UnprintedDocument{"program order", 7, "printer not ready", true}},
      {"a file that fails at its first line", "PRINTER.TXT",
       [](FakePrinterSink& fake, FakeDevice&, WatchedPrinterSink& p) {
         fake.failAtLine(1);
         Print(p, "program order", 19);
       },
       UnprintedDocument{"program order", 0, "printer not ready", true}},
      {"the spooler takes a document whole or nothing", "cups:Paper",
       [](FakePrinterSink& fake, FakeDevice&, WatchedPrinterSink& p) {
         fake.failAtLine(8);
         Print(p, "program order", 19);
       },
       UnprintedDocument{"program order", 0, "printer not ready", true}},
      {"a PDF file too", "pdf:pages.pdf",
       [](FakePrinterSink& fake, FakeDevice&, WatchedPrinterSink& p) {
         fake.failAtLine(8);
         Print(p, "program order", 19);
       },
       UnprintedDocument{"program order", 0, "printer not ready", true}},
      {"the run ended while the report's 3rd line waited", "/dev/usb/lp0",
       [](FakePrinterSink&, FakeDevice& device, WatchedPrinterSink& p) {
         device.endAtLine(3);
         Print(p, "summary report", 30);
       },
       UnprintedDocument{"summary report", 2, "the run was ended while it printed", false}},
      {"a failure, then the same document printed whole", "PRINTER.TXT",
       [](FakePrinterSink& fake, FakeDevice&, WatchedPrinterSink& p) {
         fake.failAtLine(5);
         Print(p, "summary report", 30);
         Print(p, "summary report", 30);
       },
       std::nullopt},
      {"a failure, then another document printed whole", "PRINTER.TXT",
       [](FakePrinterSink& fake, FakeDevice&, WatchedPrinterSink& p) {
         fake.failAtLine(5);
         Print(p, "order letter", 30);
         Print(p, "summary report", 30);
       },
       UnprintedDocument{"order letter", 4, "printer not ready", true}},
      {"every document printed whole", "PRINTER.TXT",
       [](FakePrinterSink&, FakeDevice&, WatchedPrinterSink& p) {
         Print(p, "summary report", 30);
         Print(p, "order letter", 20);
       },
       std::nullopt},
      {"a document begun and never ended", "PRINTER.TXT",
       [](FakePrinterSink&, FakeDevice&, WatchedPrinterSink& p) {
         p.beginDocument("disk label");
         p.writeLine("JOHN SMITH");
       },
       UnprintedDocument{"disk label", 1, "the run was ended while it printed", false}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakePrinterSink fake;
    auto device = std::make_unique<FakeDevice>(fake);
    FakeDevice& d = *device;
    WatchedPrinterSink printer(std::move(device), ParsePrinterTarget(row.target));
    row.run(fake, d, printer);
    const std::optional<UnprintedDocument> got = printer.unprinted();
    ASSERT_EQ(got.has_value(), row.unprinted.has_value());
    if (!got) continue;
    EXPECT_EQ(got->title, row.unprinted->title);
    EXPECT_EQ(got->linesPrinted, row.unprinted->linesPrinted);
    EXPECT_EQ(got->why, row.unprinted->why);
    EXPECT_EQ(got->printerFailed, row.unprinted->printerFailed);
  }
}

}  // namespace
}  // namespace holventa
