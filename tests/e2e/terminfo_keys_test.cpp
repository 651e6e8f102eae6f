// The keys of the common terminals as their terminfo entries give them, each decoded as exactly
// one key: the editing keys do their job, every other key is refused. The sequences are read
// from the machine's terminfo (tigetstr), for each of the entries it holds.
#include "tests/e2e/terminfo_keys.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "console/key_decoder.h"

namespace holventa::e2e {
namespace {

// What each editing key's capability must decode to; any other key is refused. Find and Select
// (vt220, rxvt, gnome) send what the Linux console and putty send for Home and End, the keys
// that stand in their place on a PC keyboard; rxvt's clear-to-end-of-line key (kel) is its
// Control+End.
Key::Kind ExpectedKind(const std::string& cap) {
  static const std::map<std::string, Key::Kind> kEditing = {
      {"kbs", Key::kBackspace}, {"kent", Key::kEnter}, {"kcub1", Key::kLeft},
      {"kcuf1", Key::kRight},   {"khome", Key::kHome}, {"kend", Key::kEnd},
      {"kdch1", Key::kDelete},  {"kLFT", Key::kLeft},  {"kRIT", Key::kRight},
      {"kHOM", Key::kHome},     {"kEND", Key::kEnd},   {"kDC", Key::kDelete},
      {"kfnd", Key::kHome},     {"kslt", Key::kEnd},   {"kFND", Key::kHome},
      {"kel", Key::kEnd},
  };
  // The extended names of modified keys end in the modifier: kLFT5 is kLFT with Control.
  std::string base = cap;
  if (std::isupper(static_cast<unsigned char>(cap[1]))) {
    while (std::isdigit(static_cast<unsigned char>(base.back()))) base.pop_back();
  }
  const auto it = kEditing.find(base);
  return it == kEditing.end() ? Key::kRefused : it->second;
}

TEST(TerminfoKeys, EveryKeyOfTheCommonTerminalsIsOneKey) {
  const char* const kTerminals[] = {"xterm", "xterm-256color", "linux", "vt100",
                                    "vt220", "screen",         "tmux",  "rxvt-unicode",
                                    "putty", "konsole",        "gnome"};
  int entries = 0;
  for (const char* term : kTerminals) {
    SCOPED_TRACE(term);
    const auto keys = TerminfoKeys(term);
    if (!keys) continue;  // not on this machine
    ++entries;
    int tried = 0;
    for (const auto& [cap, bytes] : *keys) {
      // A single control character (^Z for suspend, ^H for backspace) is the keyboard's own, and
      // the decoder's table has it; here, what the terminal sends as a sequence.
      if (bytes.size() == 1 && cap != "kbs") continue;
      SCOPED_TRACE(cap);
      ++tried;
      KeyDecoder decoder(true);
      std::vector<Key> got;
      for (char b : bytes + "x") {
        for (const Key& k : decoder.feed(static_cast<std::uint8_t>(b))) got.push_back(k);
      }
      ASSERT_EQ(got.size(), 2u) << "the key, then the x after it";
      EXPECT_EQ(int{got[0].kind}, int{ExpectedKind(cap)});
      EXPECT_EQ(got[1], (Key{Key::kChar, 'x'}));
    }
    EXPECT_GT(tried, 10);
  }
  EXPECT_GE(entries, 8) << "terminfo holds few of the common terminals";
}

}  // namespace
}  // namespace holventa::e2e
