// A build without the laboratory's address (this test binary's settings have none): the lines
// that stand in its place say so. The order tests compiled beside this one check that the letter,
// the envelope checklist and the other-country order print them where the address stands.
#include <gtest/gtest.h>

#include "quest/order/order_common.h"
#include "testing/rows.h"

namespace holventa {
namespace {

TEST(NoLabAddress, TheLettersSayThatNoAddressWasSet) {
  EXPECT_FALSE(LabAddressIsSet());
  EXPECT_EQ(Rows(LabAddressLines().begin() + 1, LabAddressLines().end()),
            (Rows{"NO LABORATORY ADDRESS WAS SET", "This build of the program has",
                  "no laboratory's address: do not", "mail this letter or a check;",
                  "ask the program's supplier."}));
}

// An address with some lines empty is an address: it is printed as set.
TEST(NoLabAddress, AnyLineSetIsAnAddress) {
  const char* const name[5] = {"LAB", "", "", "", ""};
  EXPECT_TRUE(LabAddressIsSet(name));
  EXPECT_EQ(LabAddressFrom(name), (std::array<std::string, 6>{"", "LAB", "", "", "", ""}));
  const char* const none[5] = {"", "", "", "", ""};
  EXPECT_FALSE(LabAddressIsSet(none));
  EXPECT_EQ(LabAddressFrom(none)[1], "NO LABORATORY ADDRESS WAS SET");
}

}  // namespace
}  // namespace holventa
