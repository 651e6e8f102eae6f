// What becomes of a page's keys: a paste cut at the line's limit, a burst held back and let
// through at the key rate, a flood dropped and said, CONTROL + BREAK always through.
#include "web/key_gate.h"

#include <gtest/gtest.h>

#include <numeric>

namespace holventa::web {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
const auto t0 = KeyGate::Clock::time_point{} + std::chrono::hours(1);

size_t KeysIn(const std::vector<std::string>& lines) {
  size_t n = 0;
  for (const std::string& l : lines) {
    if (l.starts_with("k ")) {
      ++n;
    } else {
      for (size_t i = 2; i < l.size(); ++i) n += (static_cast<unsigned char>(l[i]) & 0xC0) != 0x80;
    }
  }
  return n;
}

TEST(KeyGate, EachLineAsTheProgramReadsIt) {
  const std::string paste(300, 'A');
  const std::string accents = "s " + std::string(300, 'x') + "\xc3\xa9";
  const struct {
    const char* name;
    std::string line;
    std::vector<std::string> out;
  } rows[] = {
      {"typed text", "s JOHN", {"s JOHN"}},
      {"a key", "k enter", {"k enter"}},
      {"a paste past the line's limit is cut there", "s " + paste, {"s " + std::string(255, 'A')}},
      {"cut at a character, not a byte", "s " + std::string(254, 'x') + "\xc3\xa9\xc3\xa9",
       {"s " + std::string(254, 'x') + "\xc3\xa9"}},
      {"a control character: one refused key", "s A\x1b[2J", {"k refused"}},
      {"a key with a control character", "k enter\r", {"k refused"}},
      {"another kind of line is passed over", "x hello", {}},
      {"empty text is no key", "s ", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    KeyGate gate(30, t0);
    gate.offer(row.line, t0);
    EXPECT_EQ(gate.release(t0), row.out);
    EXPECT_EQ(gate.takeDropped(), 0u);
  }
}

TEST(KeyGate, ABurstIsHeldBackAndLetThroughAtTheRate) {
  KeyGate gate(30, t0);
  const size_t most = static_cast<size_t>(KeyGate::Allowance(30));
  ASSERT_GE(most, 2 * KeyGate::kLongestLine);  // two whole pasted lines at once
  // An allowance's worth goes at once; as much again is held, in order; the rest is dropped.
  for (size_t i = 0; i < 3 * most; ++i) gate.offer(i % 50 == 49 ? "k enter" : "k left", t0);
  const auto first = gate.release(t0);
  EXPECT_EQ(first.size(), most);
  EXPECT_EQ(gate.held(), most);
  EXPECT_EQ(gate.takeDropped(), most);
  EXPECT_EQ(gate.takeDropped(), 0u);
  ASSERT_TRUE(gate.nextRelease());
  EXPECT_LE(*gate.nextRelease(), t0 + milliseconds(40));
  // A second later, a second's worth of the held keys.
  EXPECT_EQ(gate.release(t0 + seconds(1)).size(), 30u);
  // The order is kept: the held keys come after those let through.
  size_t through = first.size() + 30;
  auto rest = gate.release(t0 + seconds(60));
  through += rest.size();
  EXPECT_EQ(through, 2 * most);
  EXPECT_EQ(rest.back(), (2 * most) % 50 == 0 ? "k enter" : "k left");
  EXPECT_FALSE(gate.nextRelease());
}

TEST(KeyGate, AFloodIsToldAndBreakAlwaysGoes) {
  KeyGate gate(30, t0);
  const size_t most = static_cast<size_t>(KeyGate::Allowance(30));
  // Keys at the rate never flood, however long.
  for (int s = 0; s < 120; ++s) {
    for (int k = 0; k < 30; ++k) gate.offer("k left", t0 + seconds(s) + milliseconds(k * 33));
    EXPECT_EQ(KeysIn(gate.release(t0 + seconds(s + 1))), 30u);
  }
  EXPECT_EQ(gate.takeDropped(), 0u);
  EXPECT_FALSE(gate.flooding());
  // Three allowances at once: dropped, not yet a flood; the rest of the second is.
  const auto t1 = t0 + seconds(200);
  for (size_t i = 0; i < 3 * most; ++i) gate.offer("s A", t1);
  EXPECT_FALSE(gate.flooding());
  for (size_t i = 0; i < most + 1; ++i) gate.offer("s A", t1 + milliseconds(500));
  EXPECT_TRUE(gate.flooding());
  // CONTROL + BREAK is held behind the keys before it, never dropped.
  gate.offer("k break", t1 + milliseconds(500));
  std::vector<std::string> out;
  for (auto at = t1 + seconds(1); gate.nextRelease(); at = *gate.nextRelease()) {
    for (std::string& line : gate.release(at)) out.push_back(std::move(line));
  }
  EXPECT_EQ(out.size(), 2 * most + 1);
  EXPECT_EQ(out.back(), "k break");
  // A new page begins without the flood, and without the keys held for the page before.
  const auto t2 = t1 + seconds(1000);
  for (size_t i = 0; i < 2 * most; ++i) gate.offer("k left", t2);
  EXPECT_EQ(gate.release(t2).size(), most);
  gate.newPage();
  EXPECT_FALSE(gate.flooding());
  EXPECT_EQ(gate.held(), 0u);
  EXPECT_TRUE(gate.release(t2 + seconds(100)).empty());
}

}  // namespace
}  // namespace holventa::web
