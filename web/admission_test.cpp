// Who may start a new interview: the places, and each address's new interviews a minute.
#include "web/admission.h"

#include <gtest/gtest.h>

namespace holventa::web {
namespace {

using V = Admission::Verdict;
using std::chrono::seconds;

TEST(Admission, PlacesAndEachAddressesMinute) {
  const auto t0 = Admission::Clock::time_point{} + std::chrono::hours(1);
  Admission a(3, 2);  // three places; two new interviews a minute from one address
  EXPECT_EQ(a.ask("10.0.0.1", 0, t0), V::kAdmit);
  a.took("10.0.0.1", t0);
  a.took("10.0.0.1", t0);
  // Its minute's worth is used; another address is not held back by it, and nothing was taken
  // by asking.
  const struct {
    const char* name;
    std::string address;
    size_t holding;
    Admission::Clock::time_point at;
    V verdict;
  } rows[] = {
      {"the same address at once", "10.0.0.1", 2, t0, V::kTooMany},
      {"another address", "10.0.0.2", 2, t0, V::kAdmit},
      {"every place taken", "10.0.0.2", 3, t0, V::kFull},
      {"the same address, half a minute on: one grown back", "10.0.0.1", 2, t0 + seconds(30), V::kAdmit},
      {"every place taken, for an address that may", "10.0.0.3", 5, t0, V::kFull},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(a.ask(row.address, row.holding, row.at), row.verdict);
  }
  a.took("10.0.0.1", t0 + seconds(30));
  EXPECT_EQ(a.ask("10.0.0.1", 0, t0 + seconds(31)), V::kTooMany);
  EXPECT_EQ(a.ask("10.0.0.1", 0, t0 + seconds(60)), V::kAdmit);
}

TEST(Admission, NoLimitForAnAddressAndAddressesForgotten) {
  const auto t0 = Admission::Clock::time_point{} + std::chrono::hours(1);
  Admission open(100, 0);
  for (int i = 0; i < 50; ++i) open.took("10.0.0.1", t0);
  EXPECT_EQ(open.ask("10.0.0.1", 50, t0), V::kAdmit);
  EXPECT_EQ(open.remembered(), 0u);
  // Many addresses, each once: those whose minute has gone by are not kept for ever.
  Admission a(100, 5);
  for (int i = 0; i < 5000; ++i) a.took("10.0." + std::to_string(i), t0 + seconds(i / 50));
  EXPECT_LT(a.remembered(), 5000u);
}

TEST(AddressAllowance, ABurstThenOneAMinuteForEachAddress) {
  const auto t0 = AddressAllowance::Clock::time_point{} + std::chrono::hours(1);
  AddressAllowance a(3, 1);  // three at once, one more each minute
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(a.has("10.0.0.1", t0)) << i;
    a.use("10.0.0.1", t0);
  }
  const struct {
    const char* name;
    std::string address;
    AddressAllowance::Clock::time_point at;
    bool has;
  } rows[] = {
      {"the burst used", "10.0.0.1", t0, false},
      {"another address", "10.0.0.2", t0, true},
      {"half a minute on", "10.0.0.1", t0 + seconds(30), false},
      {"a minute on: one grown back", "10.0.0.1", t0 + seconds(60), true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(a.has(row.address, row.at), row.has);
  }
  a.use("10.0.0.1", t0 + seconds(60));
  EXPECT_FALSE(a.has("10.0.0.1", t0 + seconds(61)));
  // Never more than the burst, however long it was not used.
  for (int i = 0; i < 3; ++i) a.use("10.0.0.1", t0 + std::chrono::hours(5));
  EXPECT_FALSE(a.has("10.0.0.1", t0 + std::chrono::hours(5)));
}

}  // namespace
}  // namespace holventa::web
