/*
 * Checks where Printer ends its lines and sets blanks by comparing the whole list of lines a fake
 * sink received, so a missing or extra empty line fails too.
 */
#include "console/printer.h"

#include <gtest/gtest.h>

#include "testing/fake_printer_sink.h"

namespace holventa {
namespace {

using Lines = std::vector<std::string>;

TEST(Printer, ALineOf80IsFollowedByAnEmptyLine) {
  FakePrinterSink sink;
  Printer p(sink);
  p.line(std::string(80, 'x'));
  p.line(std::string(79, 'y'));
  p.text(std::string(85, 'z'));
  p.line();
  EXPECT_EQ(sink.lines(),
            (Lines{std::string(80, 'x'), "", std::string(79, 'y'), std::string(80, 'z'), "zzzzz"}));
}

TEST(Printer, TabWritesBlanksAndEndsTheLineWhenPastItsColumn) {
  FakePrinterSink sink;
  Printer p(sink);
  p.tab(4);
  // Three blanks come from the tab; the fourth and the one after the 3 come from number().
  p.number(3);
  p.line("habits");
  p.text("0123456789");
  p.tab(5);
  p.line("x");
  p.text("abcd");
  p.tab(5);  // at column 5 already
  p.line("e");
  EXPECT_EQ(sink.lines(), (Lines{"    3 habits", "0123456789", "    x", "abcde"}));
}

}  // namespace
}  // namespace holventa
