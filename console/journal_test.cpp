#include "console/journal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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

// Only the text after the last line end is an append cut short: taken off, the whole lines before
// it read as they were written. A line cut short with lines after it is damage.
TEST(JournalText, OnlyALastLineWithoutItsLineEndIsTakenOff) {
  std::string hash;
  const std::string header = JournalHeader("1.0.0", &hash);
  const std::string first = FormatJournalEntry({"line", {"Your name ?", "ANN"}}, hash);
  const std::string second = FormatJournalEntry({"line", {"Your city ?", "MONTREAL"}}, hash);
  const std::string half = second.substr(0, second.size() / 2);
  const struct Row {
    const char* name;
    std::string text;
    size_t entries;
    std::string torn;
  } rows[] = {
      {"whole", header + first + second, 2, ""},
      {"the last line cut", header + first + half, 1, half},
      {"zeros after the last line end", header + first + std::string(40, '\0'), 1, std::string(40, '\0')},
      {"the header cut", header.substr(0, 10), 0, header.substr(0, 10)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ParsedJournal read = ParseJournal(row.text, "1.0.0");
    EXPECT_EQ(read.entries.size(), row.entries);
    EXPECT_EQ(read.torn, row.torn);
    EXPECT_EQ(read.whole, row.text.size() - row.torn.size());
  }
  EXPECT_THROW(ParseJournal(header + half + "\n" + second, "1.0.0"), JournalDamaged);
  EXPECT_THROW(ParseJournal(header + std::string(40, '\0') + "\n" + second, "1.0.0"), JournalDamaged);
}

// The first run's targets come back apart from the entries the interview replays; a journal of an
// earlier build, without them, reads as it did. They stand only before every other entry.
TEST(JournalText, TheFirstRunsTargetsReadBackApartFromTheEntries) {
  const JournalTargets targets{"pdf:/home/ann/r\xe9port.pdf", "/media/ann/STICK", false};
  const JournalEntry answer{"line", {"Enter your name ?", "ANN"}};
  const struct Row {
    const char* name;
    std::vector<JournalEntry> written;
    std::optional<JournalTargets> targets;
    bool damaged;
  } rows[] = {
      {"recorded first", {TargetsEntry(targets), answer}, targets, false},
      {"the default folder, made when missing",
       {TargetsEntry({"cups:Office", "/home/ann/A", true}), answer},
       JournalTargets{"cups:Office", "/home/ann/A", true}, false},
      {"an earlier build's journal", {answer}, std::nullopt, false},
      {"after an answer", {answer, TargetsEntry(targets)}, std::nullopt, true},
      {"twice", {TargetsEntry(targets), TargetsEntry(targets), answer}, std::nullopt, true},
      {"a relative drive A:", {{"targets", {"/p", "A", "named"}}, answer}, std::nullopt, true},
      {"no printer", {{"targets", {"", "/A", "named"}}, answer}, std::nullopt, true},
      {"the working folder after them", {TargetsEntry(targets), {"folder", {"/home/ann"}}, answer},
       targets, false},
      {"the working folder after an answer", {answer, {"folder", {"/home/ann"}}}, std::nullopt, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string hash;
    std::string text = JournalHeader("1.0.0", &hash);
    for (const JournalEntry& e : row.written) text += FormatJournalEntry(e, hash);
    if (row.damaged) {
      EXPECT_THROW(ParseJournal(text, "1.0.0"), JournalDamaged);
      continue;
    }
    const ParsedJournal read = ParseJournal(text, "1.0.0");
    EXPECT_EQ(read.targets, row.targets);
    EXPECT_EQ(read.entries, std::vector<JournalEntry>{answer});
    EXPECT_EQ(read.lastHash, hash);
  }
}

// What a journal records of its run before the first answer goes to the store with that answer,
// chained before it: no write of its own.
TEST(JournalStore, AnEntryHeldGoesWithTheNextOne) {
  struct Store : JournalStore {
    std::string append(std::string_view lines) override {
      writes.emplace_back(lines);
      return "";
    }
    std::vector<std::string> writes;
  } store;
  std::string hash;
  const std::string header = JournalHeader("1.0.0", &hash);
  Journal journal(ParsedJournal{{}, hash}, &store, Journal::Mode::kRun);
  journal.recordWithNext(TargetsEntry({"/home/ann/PRINTER.TXT", "/home/ann/A", true}));
  EXPECT_TRUE(store.writes.empty());
  journal.record({"line", {"Enter your name ?", "ANN"}});
  ASSERT_EQ(store.writes.size(), 1u);
  const ParsedJournal read = ParseJournal(header + store.writes[0], "1.0.0");
  EXPECT_EQ(read.targets, (JournalTargets{"/home/ann/PRINTER.TXT", "/home/ann/A", true}));
  EXPECT_EQ(read.entries.size(), 1u);
  EXPECT_EQ(journal.keptAnswers(), 1);
}

// A disk that takes nothing while it is full; what it holds is the file.
struct FullAtTimes : JournalStore {
  std::string append(std::string_view lines) override {
    if (full) return "No space left on device";
    text += lines;
    return "";
  }
  bool full = false;
  std::string text;
};

// While the disk is full the entries wait, the count is of what the file holds, and a resumed run
// would go on from the first answer not on it; once the disk takes entries again, it gets those
// that waited, in order, and the file is the one a disk never full would hold.
TEST(JournalStore, EntriesThatFindTheDiskFullAreWrittenWhenItTakesThemAgain) {
  std::string hash;
  const std::string header = JournalHeader("1.0.0", &hash);
  FullAtTimes disk, never;
  disk.text = never.text = header;
  Journal journal(ParsedJournal{{}, hash}, &disk, Journal::Mode::kRun);
  Journal reference(ParsedJournal{{}, hash}, &never, Journal::Mode::kRun);
  std::vector<std::string> told;
  journal.onStoreChange([&told](const std::string& s) { told.push_back(s); });
  const struct Step {
    bool full;
    JournalEntry entry;
    int kept, unkept;
    const char* resumesAt;
    std::vector<std::string> told;
  } steps[] = {
      {false, {"line", {"Enter your name ?", "ANN"}}, 1, 0, "", {}},
      {true, {"time", {"12", "0", "7"}}, 1, 0, "",
       {"The journal cannot be written (No space left on device): answers are not kept."}},
      {true, {"line", {"Enter your city ?", "MONTREAL"}}, 1, 1, "Enter your city ?", {}},
      {true, {"line", {"Enter your state ?", "QUEBEC"}}, 1, 2, "Enter your city ?", {}},
      {false, {"line", {"Enter your zip ?", "H3C"}}, 4, 0, "",
       {"The journal is written again: every answer is kept."}},
      {false, {"line", {"Your age ?", "40"}}, 5, 0, "", {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.entry.tag + " " + (step.entry.fields.size() > 1 ? step.entry.fields[1] : ""));
    disk.full = step.full;
    told.clear();
    journal.record(step.entry);
    reference.record(step.entry);
    EXPECT_EQ(journal.keptAnswers(), step.kept);
    EXPECT_EQ(journal.unkeptAnswers(), step.unkept);
    EXPECT_EQ(journal.resumesAt(), step.resumesAt);
    EXPECT_EQ(told, step.told);
    if (!step.full) {
      EXPECT_EQ(disk.text, never.text);
    }
    EXPECT_NO_THROW(ParseJournal(disk.text, "1.0.0"));
  }
}

}  // namespace
}  // namespace holventa
