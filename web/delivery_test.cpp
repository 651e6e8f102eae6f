// An order as holweb keeps it in its outbox until the store holds it: read back as written, and
// nothing read from a file that is not one order, whole (a file cut short by a crash is never
// delivered as a shorter data file).
#include "web/delivery.h"

#include <gtest/gtest.h>

namespace holventa::web {
namespace {

bool operator==(const Order& a, const Order& b) {
  return a.session == b.session && a.consented == b.consented &&
         a.arrival.origin == b.arrival.origin && a.arrival.source == b.arrival.source &&
         a.arrival.data == b.arrival.data && a.arrival.pages == b.arrival.pages &&
         a.arrival.consent == b.arrival.consent;
}

Order Example(std::string pages) {
  Order o;
  o.session = "8081.0123456789abcdef0123456789abcdef";
  o.consented = 1767500000;
  o.arrival.origin = Origin::kWeb;
  o.arrival.source = "holweb 8081";
  // Bytes of every kind, line ends among them: the parts are counted, not scanned.
  o.arrival.data = "HOLVENTA\r\nA:\\JOHN.LRG\r\n\n\x82\x00\xff" + std::string("\r\n", 2);
  o.arrival.pages = std::move(pages);
  o.arrival.consent = "The visitor was shown every field ... (holweb instance 8081)";
  return o;
}

TEST(Order, WhatIsWrittenIsReadBackAndNothingElse) {
  for (const Order& order : {Example("%PDF-1.5\n...\n%%EOF\n"), Example("")}) {
    const auto read = ParseOrder(FormatOrder(order));
    ASSERT_TRUE(read);
    EXPECT_TRUE(*read == order);
  }
  const std::string good = FormatOrder(Example("%PDF-1.5\n%%EOF\n"));
  // Cut short anywhere: nothing.
  for (size_t n = 0; n < good.size(); ++n) {
    EXPECT_FALSE(ParseOrder(good.substr(0, n))) << "cut at " << n;
  }
  Order noData = Example("");
  noData.arrival.data.clear();
  Order pathName = Example("");
  pathName.session = "../x";
  const struct {
    const char* name;
    std::string bytes;
  } refused[] = {
      {"a byte more", good + "x"},
      {"another version", "holweb-order 2" + good.substr(14)},
      {"a part longer than it says", [&] {
         std::string b = good;
         b.replace(b.find("pages 15\n"), 9, "pages 16\n");
         return b;
       }()},
      {"a part shorter than it says", [&] {
         std::string b = good;
         b.replace(b.find("pages 15\n"), 9, "pages 14\n");
         return b;
       }()},
      {"a length that is no number", [&] {
         std::string b = good;
         b.replace(b.find("pages 15\n"), 9, "pages +15\n");
         return b;
       }()},
      {"no data file", FormatOrder(noData)},
      {"a session's name that reaches a path", FormatOrder(pathName)},
  };
  for (const auto& row : refused) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(ParseOrder(row.bytes));
  }
}

}  // namespace
}  // namespace holventa::web
