// holquest on its cell display (--display=cells:FD), as holweb runs it, with no browser and no
// terminal: the screens come as cells in their colours, keys come back, and a whole run shows the
// screens and leaves the outputs, byte for byte, of the same run on the terminal.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testing/test_files.h"
#include "tests/e2e/cell_session.h"
#include "tests/e2e/interview_answers.h"
#include "tests/e2e/pty_session.h"
#include "tests/e2e/whole_run.h"

namespace holventa::e2e {
namespace {

namespace fs = std::filesystem;

using Look = CellMirror::Look;
constexpr Look kCyanOnBlue{3, 1, false};
constexpr Look kBlinkingCyanOnBlue{3, 1, true};

using HolquestCells = DeviceTest;

TEST_F(HolquestCells, TheFirstQuestionComesAsCellsWithNoTerminalAtAll) {
  // No TERM, standard input and output /dev/null: the terminal display would refuse to start.
  CellSession s(HOLQUEST_BINARY, dir_, {});
  ASSERT_TRUE(s.waitForPrompt("Enter your complete name", 10, 44)) << s.screenText();
  EXPECT_TRUE(s.mirror().sawHello());
  EXPECT_EQ(s.row(1), std::string(25, ' ') + "ENVIRONMENTAL QUESTIONNAIRE" + std::string(28, ' '));
  std::string blocks;
  for (int i = 0; i < 80; ++i) blocks += "\u2588";
  EXPECT_EQ(s.row(4), blocks);
  EXPECT_EQ(s.row(10), std::string("Enter your complete name") + std::string(17, ' ') + "? " +
                           std::string(37, ' '));
  for (int r : {1, 4, 5, 10, 22, 25}) {
    for (int c : {1, 40, 80}) EXPECT_EQ(s.mirror().look(r, c), kCyanOnBlue) << r << "," << c;
  }
  EXPECT_TRUE(s.strayLines().empty()) << s.strayLines().front();
}

TEST_F(HolquestCells, TheEditingKeysEditARefusedKeyBeepsAndABadAnswerIsRefused) {
  CellSession s(HOLQUEST_BINARY, dir_, {});
  ASSERT_TRUE(s.waitForPrompt("Enter your complete name", 10, 44)) << s.screenText();
  s.type("OHN SMYTHX");
  s.press(Key::kBackspace);
  s.press(Key::kHome);
  s.type("J");
  s.press(Key::kEnd);
  for (int i = 0; i < 3; ++i) s.press(Key::kLeft);
  s.press(Key::kDelete);  // the Y
  s.type("I");
  s.press(Key::kRight);
  // The edits shown (the prompt stands there already before the refused key is read).
  ASSERT_TRUE(s.waitForPrompt("? JOHN SMITH ", 10, 53)) << s.screenText();
  const int beeps = s.mirror().beeps();
  s.send("s \u20AC");  // no code page 437 glyph: refused
  EXPECT_TRUE(s.waitForBeeps(beeps + 1));
  ASSERT_TRUE(s.waitForPrompt("? JOHN SMITH ", 10, 53)) << s.screenText();
  EXPECT_EQ(s.mirror().beeps(), beeps + 1);
  s.press(Key::kEscape);
  ASSERT_TRUE(s.waitForPrompt("Enter your complete name                 ? ", 10, 44))
      << s.screenText();
  EXPECT_EQ(s.row(10).substr(43), std::string(37, ' '));
  s.type("JOHN SMITH\r12 MAIN STREET\rMONTREAL\rQUEBEC\rH3C 3J7\rC\rN\r20000\rm\r");
  ASSERT_TRUE(s.waitForPrompt("Incorrect answer !", 12, 33)) << s.screenText();
  EXPECT_EQ(s.row(7).substr(0, 33), "Always answer in CAPITAL letters!");
  // The answers are kept in the session's own state folder, not in the home of whoever runs this.
  size_t journals = 0;
  for (const auto& file : std::filesystem::directory_iterator(s.stateHome() + "/holventa")) {
    journals += file.path().extension() == ".journal";
  }
  EXPECT_EQ(journals, 1u);
}

// The journal's state comes beside the screen as `j`, at once: its disk full (a file-size limit
// set on the running program), then mended.
TEST_F(HolquestCells, AJournalThatCannotBeWrittenIsSaidBesideTheScreen) {
  const std::string journal = dir_ + "/interview.journal";
  CellSession s(HOLQUEST_BINARY, dir_, {"--journal=" + journal});
  s.type("JOHN SMITH\r12 MAIN STREET\rMONTREAL\r");
  ASSERT_TRUE(s.waitFor("Enter your state")) << s.screenText();
  EXPECT_EQ(s.mirror().journalState(), "");
  const rlimit full{static_cast<rlim_t>(fs::file_size(journal)), RLIM_INFINITY};
  ASSERT_EQ(prlimit(s.pid(), RLIMIT_FSIZE, &full, nullptr), 0);
  s.type("QUEBEC\r");
  ASSERT_TRUE(s.waitFor("Enter your ZIP code")) << s.screenText();
  EXPECT_EQ(s.mirror().journalState(),
            "The journal cannot be written (File too large): answers are not kept.");
  const rlimit any{RLIM_INFINITY, RLIM_INFINITY};
  ASSERT_EQ(prlimit(s.pid(), RLIMIT_FSIZE, &any, nullptr), 0);
  s.type("H3C 3J7\r");
  ASSERT_TRUE(s.waitFor("Are you living in")) << s.screenText();
  EXPECT_EQ(s.mirror().journalState(), "The journal is written again: every answer is kept.");
  EXPECT_TRUE(s.strayLines().empty()) << s.strayLines().front();
}

TEST_F(HolquestCells, BlinkingTextComesAsBlinkingCells) {
  CellSession s(HOLQUEST_BINARY, dir_, {});
  ASSERT_TRUE(s.waitFor("Enter your complete name"));
  s.type("JO\r\rMO\r\r\rC\rN\r1\rM\r" + kProfileToHouseAnswers);
  ASSERT_TRUE(s.waitFor("What sort of central heating system")) << s.screenText();
  const std::string answers = HeatingToHabits("Y");
  const size_t pause = answers.find("Y\r\rN\r5\r");
  s.type(answers.substr(0, pause + 2));
  ASSERT_TRUE(s.waitForPrompt("Press the ENTER key to continue.", 10, 39)) << s.screenText();
  EXPECT_EQ(s.mirror().look(6, 1), kBlinkingCyanOnBlue);
  EXPECT_EQ(s.mirror().look(6, 70), kCyanOnBlue);
}

TEST_F(HolquestCells, BreakEndsWith130AndAClosedDisplayAsAHangUp) {
  {
    CellSession s(HOLQUEST_BINARY, folder("break"), {});
    ASSERT_TRUE(s.waitForPrompt("Enter your complete name", 10, 44));
    s.type("JOHN");
    s.press(Key::kBreak);
    EXPECT_EQ(s.waitForExit(), 130);
    EXPECT_NE(s.row(10).find("? JOHN"), std::string::npos) << s.screenText();
  }
  {
    auto s = std::make_unique<CellSession>(HOLQUEST_BINARY, folder("closed"),
                                           std::vector<std::string>{});
    ASSERT_TRUE(s->waitForPrompt("Enter your complete name", 10, 44));
    s->closeDisplay();
    EXPECT_EQ(s->waitForExit(), 129);
  }
}

TEST_F(HolquestCells, ADescriptorThatIsNoSocketIsRefusedAtOnce) {
  const std::string err = dir_ + "/stderr.txt";
  const std::string command = std::string(HOLQUEST_BINARY) + " --display=cells:7 7</dev/null 2>" +
                              err + " </dev/null";
  const int status = std::system(command.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(ReadFile(err), "holquest: descriptor 7 is not a stream socket for the cell display\n");
}

// The same answers on the terminal and on the cell display, on the same fixed clock: at every
// step both show the same screen, and the printed pages (a PDF file) and the data file are the
// same bytes.
TEST_F(HolquestCells, AWholeRunShowsTheTerminalsScreensAndLeavesTheSameOutputs) {
  const std::vector<std::pair<std::string, std::string>> clock{
      {"HOLVENTA_FIXED_CLOCK", "2026-03-14 09:26:53"}, {"SOURCE_DATE_EPOCH", "1773480413"}};
  const std::string onTerminal = folder("terminal"), onCells = folder("cells");
  fs::create_directory(onTerminal + "/A");
  fs::create_directory(onCells + "/A");
  const std::vector<std::string> args{"--printer=pdf:pages.pdf", "--drive-a=A"};
  PtySession t(HOLQUEST_BINARY, onTerminal, Launch{args, clock});
  CellSession c(HOLQUEST_BINARY, onCells, args, clock);
  EXPECT_EQ(AnswerUpToTheReport(t), AnswerUpToTheReport(c));
  EXPECT_EQ(c.screenText(), t.screenText());
  PrintTheReport(t);
  PrintTheReport(c);
  // The order invitation drawn whole on both: the cursor at its prompt.
  ASSERT_TRUE(t.waitForPrompt("at the same time!?", 9, 62)) << t.screenText();
  ASSERT_TRUE(c.waitForPrompt("at the same time!?", 9, 62)) << c.screenText();
  EXPECT_EQ(c.screenText(), t.screenText());
  OrderToTheEnd(t);
  OrderToTheEnd(c);
  EXPECT_NE(c.screenText().find("PROGRAM HOLVENTA version 1.0"), std::string::npos) << c.screenText();
  const std::string pdf = ReadFile(onCells + "/pages.pdf");
  EXPECT_GT(pdf.size(), 1000u);
  EXPECT_TRUE(pdf == ReadFile(onTerminal + "/pages.pdf")) << "the PDF files differ";
  const std::set<std::string> files = Entries(onCells + "/A");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files, Entries(onTerminal + "/A"));
  const std::string name = *files.begin();
  EXPECT_EQ(name, "JOM18653.LRG");  // its digits come from the clock
  EXPECT_EQ(ReadFile(onCells + "/A/" + name), ReadFile(onTerminal + "/A/" + name));
  EXPECT_TRUE(c.strayLines().empty());
}

// The end of an interview on the cell display. holquest tells it (`e`) once the printed pages and
// the data file are in place, and removes its journal only when the display answers that it has
// recorded the end. A display that never answers (gone, silent, or holquest ended meanwhile) leaves
// the journal with every answer, and holquest resumed on it comes to the closing screen again,
// leaves the same bytes and ends the same way. Each run has its folder as holweb gives it one: the
// printed pages, drive A: and the journal in it.

// What a run left: its printed pages and each file of drive A: by name, and its last screen.
struct EndOfRun {
  std::string pages;
  std::map<std::string, std::string> driveA;
  std::string screen;
};

const std::vector<std::pair<std::string, std::string>> kFixedClock{
    {"HOLVENTA_FIXED_CLOCK", "2026-03-14 09:26:53"}, {"SOURCE_DATE_EPOCH", "1773480413"}};

std::vector<std::string> SessionArgs(const std::string& dir) {
  return {"--printer=pdf:pages.pdf", "--drive-a=A", "--journal=" + dir + "/interview.journal"};
}

EndOfRun LeftIn(const std::string& dir, const CellSession& s) {
  EndOfRun out{ReadFile(dir + "/pages.pdf"), {}, s.screenText()};
  for (const std::string& name : Entries(dir + "/A")) out.driveA[name] = ReadFile(dir + "/A/" + name);
  return out;
}

void ExpectSameOutputs(const EndOfRun& got, const EndOfRun& whole) {
  EXPECT_GT(got.pages.size(), 1000u);
  EXPECT_TRUE(got.pages == whole.pages) << "the PDF files differ";
  EXPECT_EQ(got.driveA, whole.driveA);
  EXPECT_EQ(got.screen, whole.screen);
}

// The journal's entries of typed lines, each as it stands in the file.
std::vector<std::string> TypedLines(const std::string& journal) {
  std::vector<std::string> out;
  size_t at = 0;
  for (size_t end; (end = journal.find('\n', at)) != std::string::npos; at = end + 1) {
    if (journal.compare(at, 5, "line\t") == 0) out.push_back(journal.substr(at, end - at));
  }
  return out;
}

struct EndRow {
  const char* name;
  CellSession::EndAnswer atEnd;  // what the session does at holquest's `e`
  bool answered;                 // the test answers `e` itself, after keys typed after the end
  bool terminated;               // SIGTERM comes while holquest waits for the answer
  int waitsAtLeastMs;            // how long holquest waits for the answer, at least (10 s at most)
};

void PrintTo(const EndRow& row, std::ostream* out) {
  *out << row.name;
}

class HolquestCellsEnd : public DeviceTest, public ::testing::WithParamInterface<EndRow> {
 protected:
  // A run to the closing screen in `dir`, its end answered: what it leaves.
  static EndOfRun Uninterrupted(const std::string& dir) {
    fs::create_directory(dir + "/A");
    CellSession s(HOLQUEST_BINARY, dir, SessionArgs(dir), kFixedClock);
    AnswerUpToTheReport(s);
    PrintTheReport(s);
    OrderToTheEnd(s);
    EXPECT_TRUE(s.mirror().sawEnd());
    EXPECT_FALSE(fs::exists(dir + "/interview.journal")) << "the journal is left after the end";
    return LeftIn(dir, s);
  }
};

TEST_P(HolquestCellsEnd, TheJournalGoesOnlyOnceTheDisplayHasRecordedTheEnd) {
  const EndRow& row = GetParam();
  const EndOfRun whole = Uninterrupted(folder("whole"));
  const std::string dir = folder("session"), journal = dir + "/interview.journal";
  fs::create_directory(dir + "/A");
  std::string atLabel;  // the journal at the last prompt, before the last answer
  {
    CellSession s(HOLQUEST_BINARY, dir, SessionArgs(dir), kFixedClock, dir + "/stderr.txt");
    s.answerEnd(row.atEnd);
    AnswerUpToTheReport(s);
    PrintTheReport(s);
    OrderToTheLabel(s);
    atLabel = ReadFile(journal);
    s.type("\r");
    ASSERT_TRUE(s.waitForEnd()) << s.screenText();
    const auto told = std::chrono::steady_clock::now();
    // The pages and the data file are in place when the end is told, and the journal still is.
    ExpectSameOutputs(LeftIn(dir, s), whole);
    EXPECT_TRUE(fs::exists(journal)) << "the journal went before the display recorded the end";
    // Keys typed after the end are no answer.
    s.type("Q\r");
    s.send("no message");
    if (row.answered) s.send("e");
    if (row.terminated) s.signal(SIGTERM);
    EXPECT_EQ(s.waitForExit(row.waitsAtLeastMs + 5000), 0);
    EXPECT_GE(MsSince(told), row.waitsAtLeastMs);
    EXPECT_LT(MsSince(told), row.waitsAtLeastMs + 5000);
    EXPECT_TRUE(s.strayLines().empty()) << s.strayLines().front();
  }
  const std::string err = ReadFile(dir + "/stderr.txt");
  if (row.answered) {
    EXPECT_FALSE(fs::exists(journal)) << "the journal is left after the recorded end";
    EXPECT_EQ(err.find("answers are kept"), std::string::npos) << err;
    return;
  }
  // Kept with every answer: the one typed at the last prompt added to those before it.
  ASSERT_TRUE(fs::exists(journal)) << "the journal went with the end unrecorded";
  const std::string kept = ReadFile(journal);
  ASSERT_TRUE(kept.starts_with(atLabel)) << kept;
  const std::vector<std::string> last = TypedLines(kept.substr(atLabel.size()));
  ASSERT_EQ(last.size(), 1u) << kept.substr(atLabel.size());
  EXPECT_TRUE(last[0].starts_with("line\tor Q + ENTER to quit...?\t\t#")) << last[0];
  EXPECT_NE(err.find("holquest: the display did not record the end of the interview; " +
                     std::to_string(TypedLines(kept).size()) +
                     " answers are kept, and holquest --journal=" + journal +
                     " --resume ends it again\n"),
            std::string::npos)
      << err;

  // As holweb resumes it: the pages of the run before gone, the resumed run prints them anew.
  fs::remove(dir + "/pages.pdf");
  CellSession s(HOLQUEST_BINARY, dir, [&] {
    std::vector<std::string> args = SessionArgs(dir);
    args.push_back("--resume");
    return args;
  }(), kFixedClock);
  EXPECT_EQ(s.waitForExit(), 0) << s.screenText();
  EXPECT_TRUE(s.mirror().sawEnd());
  EXPECT_EQ(s.mirror().waits(), 0) << "the resumed run waited for a key";
  ExpectSameOutputs(LeftIn(dir, s), whole);
  EXPECT_FALSE(fs::exists(journal)) << "the journal is left after the resumed run's end";
}

INSTANTIATE_TEST_SUITE_P(
    Answers, HolquestCellsEnd,
    ::testing::Values(
        EndRow{"answered", CellSession::EndAnswer::kNone, true, false, 0},
        EndRow{"display_gone", CellSession::EndAnswer::kClose, false, false, 0},
        EndRow{"no_answer", CellSession::EndAnswer::kNone, false, false, 9500},
        EndRow{"ended_by_sigterm", CellSession::EndAnswer::kNone, false, true, 0}),
    [](const ::testing::TestParamInfo<EndRow>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace holventa::e2e
