#include "testing/fake_printer_sink.h"

#include <gtest/gtest.h>

namespace holventa {
namespace {

using Lines = std::vector<std::string>;

// What the printer trap's tests count on: the cued line fails and is not printed, the lines
// around it are.
TEST(FakePrinterSink, FailsOnCueOnceOrAlways) {
  FakePrinterSink sink;
  Printer p(sink);
  sink.failAtLine(2);
  p.line("one");
  EXPECT_THROW(p.line("two"), PrinterFault);
  p.line("three");
  EXPECT_EQ(sink.lines(), (Lines{"one", "three"}));
  sink.failAlways();
  EXPECT_THROW(p.line("four"), PrinterFault);
  EXPECT_THROW(p.line("five"), PrinterFault);
  sink.stopFailing();
  p.line("six");
  EXPECT_EQ(sink.lines(), (Lines{"one", "three", "six"}));
  EXPECT_EQ(sink.failures(), 3);
}

}  // namespace
}  // namespace holventa
