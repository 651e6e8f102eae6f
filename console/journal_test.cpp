#include "console/journal.h"

#include <gtest/gtest.h>

namespace holventa {
namespace {

// Every byte a typed line or a prompt can hold comes back as written: accented letters of code
// page 437, the backslash, blanks at either end, an empty line.
TEST(JournalText, EntriesReadBackAsWritten) {
  std::string hash;
  std::string text = JournalHeader("1.0.0", &hash);
  const std::vector<JournalEntry> entries = {
      {"line", {"Enter your city ?", "  MONTR\x90" "AL \\ x\\x41 "}},
      {"line", {"?", ""}},
      {"line", {"\xff\x80\x7f\x01\t", "\\"}},
      {"time", {"12", "0", "59"}},
      {"listing", {"1457664", "A:\\", "JOM70501.LRG", "X.TXT"}},
  };
  for (const JournalEntry& e : entries) text += FormatJournalEntry(e, hash);
  const ParsedJournal read = ParseJournal(text, "1.0.0");
  EXPECT_EQ(read.entries, entries);
  EXPECT_EQ(read.lastHash, hash);
  // Each line is printable ASCII: no byte of an answer is a control or a line end in the file.
  for (char c : text) {
    EXPECT_TRUE(c == '\n' || c == '\t' || (c >= 32 && c < 127)) << int(c);
  }
  // One byte changed anywhere is found.
  for (size_t at = 0; at + 1 < text.size(); ++at) {
    if (text[at] == '\n') continue;
    std::string edited = text;
    edited[at] = text[at] == 'A' ? 'B' : 'A';
    EXPECT_THROW(ParseJournal(edited, "1.0.0"), JournalDamaged) << "byte " << at;
  }
}

}  // namespace
}  // namespace holventa
