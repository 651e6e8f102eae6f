// The journal over the whole interview: a run recorded with a printer and a disk failure on the
// way, cut after each of its entries (a run ended there) and resumed with the lines not yet
// typed, shows the screen the cut run showed at that prompt, prints each document once, writes
// the same data file, and leaves the journal of the uninterrupted run.
#include <gtest/gtest.h>

#include <algorithm>

#include "console/ends.h"
#include "console/journal.h"
#include "quest/interview.h"
#include "testing/fake_drive.h"
#include "testing/scripted_clock.h"
#include "testing/scripted_keyboard.h"

namespace holventa {
namespace {

using Lines = std::vector<std::string>;

// Every line of an interview through to the closing screen: a Canadian user (the answers of the
// end-to-end runs), a printer that fails at the report's first line, a disk that refuses the
// data file once.
const Lines kTyped = {
    "JOHN SMITH", "12 MAIN STREET", "MONTREAL", "QUEBEC", "H3C 3J7", "C", "N", "20000", "M",  //
    "40", "12", "8", "N", "N", "N", "0", "3", "N", "Y", "2", "N", "H", "N", "5", "Y", "N", "N",
    "E", "7", "2.5", "Y", "E", "E", "N", "N", "Y", "60", "18",                               //
    "Y", "O", "N", "Y", "N", "Y", "N", "Y", "40", "14", "R",                                  //
    "N", "Y", "R", "P", "N", "N", "4", "1", "N", "N", "Y", "N", "O", "N", "R", "N", "N", "0",
    "N", "N", "N", "R", "N", "N", "N", "A", "N", "D", "N", "N",                               //
    "N", "N", "N", "Y", "N", "6", "Y", "N", "10", "N", "N", "N", "N", "5", "0", "N", "S", "Y",
    "",  // the report's pause: the printer fails
    "", "",  // the printer message, the report's pause again: printed
    "", "", "", "Y", "JANE DOE", "1 RUE X", "QUEBEC", "QC", "G1A 0A1", "N", "Y", "",  // the letter
    "",          // the disk step: the disk refuses the file
    "", "", "",  // the disk message, the disk step again, the listing
    "", ""};     // the checklist, the label

struct MemoryStore : JournalStore {
  std::string append(std::string_view lines) override {
    text += lines;
    return "";
  }
  std::string text;
};

// Keeps each completed document whole; fails at the first line of the first one when told to.
struct Paper : PrinterSink {
  void beginDocument(std::string_view title) override { open = {std::string(title), {}}; }
  void writeLine(std::string_view line) override {
    if (failOnce) {
      failOnce = false;
      throw PrinterFault("printer off");
    }
    open.second.push_back(std::string(line));
  }
  void endDocument() override { documents.push_back(open); }
  bool failOnce = false;
  std::pair<std::string, Lines> open;
  std::vector<std::pair<std::string, Lines>> documents;
};

// One run on `journal` with these devices, to the closing screen.
struct Resumable {
  Resumable(Journal& j, const Lines& typed) : keys(typed), journal(j) {}
  void run() {
    JournalKeyboard keyboard(journal, &keys);
    JournalClock journalClock(journal, &clock);
    JournalPrinter printer(journal, &paper, false);
    JournalDrive journalDrive(journal, &drive);
    Console console(screen, keyboard, journalClock);
    AnswerSheet sheet;
    RunInterview(console, sheet, Devices{printer, journalDrive});
  }
  Screen screen;
  ScriptedKeyboard keys;
  ScriptedClock clock{37};
  Paper paper;
  FakeDrive drive;
  Journal& journal;
};

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> out;
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    out.push_back(text.substr(start, end + 1 - start));
  }
  return out;
}

TEST(JournalReplay, ARunCutAfterAnyEntryResumesToTheSameScreenDocumentsAndFile) {
  std::string hash;
  const std::string header = JournalHeader("test", &hash);
  MemoryStore whole;
  Journal recording(ParsedJournal{{}, hash}, &whole, Journal::Mode::kRun);
  Resumable reference(recording, kTyped);
  reference.paper.failOnce = true;
  reference.drive.failAt(FakeDrive::Op::kCommit, 1);
  EXPECT_THROW(reference.run(), RunEnded);
  ASSERT_TRUE(reference.keys.finished()) << "the script has lines the interview did not read";
  ASSERT_EQ(reference.paper.documents.size(), 3u);
  ASSERT_EQ(reference.drive.files.size(), 1u);
  ASSERT_EQ(reference.drive.failures(), 1);
  const std::vector<std::string> entries = LinesOf(whole.text);

  for (size_t cut = 0; cut <= entries.size(); ++cut) {
    SCOPED_TRACE("cut after entry " + std::to_string(cut));
    std::string kept = header;
    size_t typed = 0, printed = 0;
    bool printerFailed = false, diskFailed = false, written = false;
    for (size_t i = 0; i < cut; ++i) {
      kept += entries[i];
      typed += entries[i].starts_with("line\t") ? 1 : 0;
      printed += entries[i].starts_with("printed\t") ? 1 : 0;
      printerFailed = printerFailed || entries[i].starts_with("printfault\t");
      diskFailed = diskFailed || entries[i].starts_with("diskfault\t");
      written = written || entries[i].starts_with("written\t");
    }
    const ParsedJournal parsed = ParseJournal(kept, "test");
    // The check replays the cut journal to its end, never finding it damaged.
    Journal check(parsed, nullptr, Journal::Mode::kCheck);
    Resumable checking(check, {});
    if (cut < entries.size()) {
      EXPECT_THROW(checking.run(), ReplayEnded);
    } else {
      EXPECT_THROW(checking.run(), RunEnded);
    }

    MemoryStore more;
    Journal resumed(parsed, &more, Journal::Mode::kRun);
    Resumable run(resumed, Lines(kTyped.begin() + static_cast<long>(typed), kTyped.end()));
    // The devices fail as they did, unless the journal already holds the failure.
    run.paper.failOnce = !printerFailed;
    if (!diskFailed) run.drive.failAt(FakeDrive::Op::kCommit, 1);
    // The file the cut run wrote stands on the disk, and is never written again.
    if (written) {
      run.drive.files = reference.drive.files;
      run.drive.failAt(FakeDrive::Op::kCreate, 1, DiskFault::Kind::kDiskError, true);
    }
    EXPECT_THROW(run.run(), RunEnded);
    if (typed < kTyped.size()) {
      for (int r = 1; r <= Screen::kRows; ++r) {
        EXPECT_EQ(run.keys.screenAtLine(0).rowText(r), reference.keys.screenAtLine(typed).rowText(r))
            << "row " << r;
      }
    }
    auto documents = std::vector(reference.paper.documents.begin(),
                                 reference.paper.documents.begin() + static_cast<long>(printed));
    documents.insert(documents.end(), run.paper.documents.begin(), run.paper.documents.end());
    EXPECT_EQ(documents, reference.paper.documents);
    EXPECT_EQ(run.drive.files, reference.drive.files);
    EXPECT_EQ(kept + more.text, header + whole.text);
  }
}

// A name of 255 characters, the most a line takes, typed and the run ended right after it: the
// resumed run types it again whole, so the order letter and the data file hold all of it, as in
// the run never ended.
TEST(JournalReplay, AnAnswerOf255CharactersIsTypedAgainWhole) {
  std::string name = "JOHN SMITH ";
  for (char c = 'A'; name.size() < 255; c = c == 'Z' ? 'A' : static_cast<char>(c + 1)) name += c;
  // The name typed first, and the address confirmed as it stands rather than corrected.
  Lines typed = kTyped;
  typed[0] = name;
  const auto corrected = std::find(typed.begin(), typed.end(), "JANE DOE");
  ASSERT_NE(corrected, typed.end());
  corrected[-1] = "N";
  typed.erase(corrected, corrected + 6);  // the five fields, and "N": none wrong any more
  std::string hash;
  const std::string header = JournalHeader("test", &hash);
  MemoryStore whole;
  Journal recording(ParsedJournal{{}, hash}, &whole, Journal::Mode::kRun);
  Resumable reference(recording, typed);
  reference.paper.failOnce = true;
  reference.drive.failAt(FakeDrive::Op::kCommit, 1);
  EXPECT_THROW(reference.run(), RunEnded);
  ASSERT_TRUE(reference.keys.finished()) << "the script has lines the interview did not read";
  ASSERT_EQ(reference.drive.files.size(), 1u);
  ASSERT_NE(reference.drive.files.begin()->second.find(name + "\r\n"), std::string::npos);

  // Cut after the entry of the name.
  const std::vector<std::string> entries = LinesOf(whole.text);
  const auto named = std::find_if(entries.begin(), entries.end(), [&](const std::string& e) {
    return e.starts_with("line\t") && e.find(name) != std::string::npos;
  });
  ASSERT_NE(named, entries.end());
  std::string kept = header;
  for (auto e = entries.begin(); e <= named; ++e) kept += *e;
  MemoryStore more;
  Journal resumed(ParseJournal(kept, "test"), &more, Journal::Mode::kRun);
  Resumable run(resumed, Lines(typed.begin() + 1, typed.end()));
  run.paper.failOnce = true;
  run.drive.failAt(FakeDrive::Op::kCommit, 1);
  EXPECT_THROW(run.run(), RunEnded);

  ASSERT_EQ(run.drive.files.size(), 1u);
  const std::string& dataFile = run.drive.files.begin()->second;
  EXPECT_NE(dataFile.find(name + "\r\n"), std::string::npos) << dataFile.substr(0, 400);
  ASSERT_GE(run.paper.documents.size(), 2u);
  const Lines& letter = run.paper.documents[1].second;
  EXPECT_TRUE(std::any_of(letter.begin(), letter.end(), [&](const std::string& line) {
    return line.find(name.substr(name.size() - 40)) != std::string::npos;
  })) << "the letter has not the name's end";
  EXPECT_EQ(run.drive.files, reference.drive.files);
  EXPECT_EQ(run.paper.documents, reference.paper.documents);
}

}  // namespace
}  // namespace holventa
