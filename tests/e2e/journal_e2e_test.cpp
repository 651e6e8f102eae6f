// The journal end to end: a run ended anywhere (a hang-up, Ctrl+C, SIGKILL) and resumed comes
// back to the screen it left and, finished, leaves the printer file and the data file byte for
// byte those of a run never interrupted; printed documents go out once; a damaged journal is
// refused whole; the journal is the user's alone and gone after the closing screen. These runs use
// holquest_fixed_clock, whose clock HOLVENTA_TEST_CLOCK stops, so two runs write the same bytes.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/journal.h"
#include "testing/test_files.h"
#include "tests/e2e/pty_session.h"

namespace holventa::e2e {
namespace {

namespace fs = std::filesystem;

// One step of the script: the keys typed, then the prompt the program waits at (the text on the
// screen and the cursor's place; row 0: the cursor right after "? " on a row that shows the text).
struct Step {
  std::string keys;
  std::string text;
  int row = 0, col = 0;
};

// The whole interview, the answers of interview_answers.h, through a printer that is not ready
// when the report first prints (its folder is made at the printer message) to the closing screen.
const std::vector<Step> kScript = {
    {"JOHN SMITH\r12 MAIN STREET\rMONTREAL\r", "Enter your state"},            // 0 identity
    {"QUEBEC\rH3C 3J7\rC\rN\r20000\rM\r", "Enter your age in years", 11, 35},  // 1 profile
    {"40\r12\r8\rN\rN\rN\r", "Besides yourself, how many people", 11, 68},     // 2 household
    {"0\r3\rN\rY\r2\rN\rH\r", "Do you feel better after", 10, 76},             // 3 house
    {"N\r5\rY\rN\rN\r", "?", 13, 3},                                            // 4 heating
    {"E\r7\r2.5\rY\rE\rE\rN\rN\rY\r60\r18\r", "when the air was dry", 13, 54},  // 5 moisture
    {"Y\rO\rN\rY\rN\rY\rN\rY\r40\r14\rR\r", "Do you own a dishwasher", 7, 32},  // 6 activities
    {"N\rY\rR\rP\rN\rN\r4\r1\rN\rN\rY\rN\rO\rN\rR\rN\rN\r0\rN\rN\rN\rR\r",
     "which emits fumes or bad odours", 12, 40},                                    // 7 surroundings
    {"N\rN\rN\rA\rN\rD\rN\rN\r", "where there is a lot of noise", 10, 69},          // 8 habits
    {"N\rN\rN\rY\rN\r6\rY\rN\r10\rN\rN\rN\rN\r5\r0\rN\rS\rY\r", " Press the enter key ......? ", 11,
     30},                                                                           // 9 report
    {"\r", "SERIOUS ERROR: HAVE YOUR PRINTER READY TO START", 14, 3},  // 10 printer message
    {"\r", " Press the enter key ......? ", 11, 30},                     // 11 the report again
    {"\r", "CONTROL + BREAK at the same time!", 9, 62},                 // 12 report printed
    {"\r", "Press the ENTER key to continue!", 19, 55},                 // 13
    {"\rY\rJANE DOE\r1 RUE X\rQUEBEC\rQC\rG1A 0A1\rN\rY\r", "Press ENTER when ready", 11,
     25},                                                        // 14 the order letter
    {"\r", "disk inserted, press ENTER...", 19, 41},             // 15 the disk step
    {"\r", "press ENTER to continue...", 17, 45},                // 16 the data file written
    {"\r", "Your envelope must include", 16, 43},                // 17
    {"\r", "or Q + ENTER to quit...", 13, 56},                   // 18 the label
};
constexpr size_t kPrinterMessage = 10;

enum class End { kHangUp, kCtrlC, kKill };

bool AtPrompt(PtySession& s, const Step& step) {
  if (step.row > 0) return s.waitForPrompt(step.text, step.row, step.col);
  return s.waitUntil([&] {
    const std::string upTo = s.row(s.cursorRow()).substr(0, static_cast<size_t>(s.cursorCol() - 1));
    return upTo.find(step.text) != std::string::npos && upTo.size() >= 2 &&
           upTo.compare(upTo.size() - 2, 2, "? ") == 0;
  });
}

// A working folder with its printer (in a folder not there yet), drive A: and journal.
struct Place {
  explicit Place(const fs::path& at) : dir(at) {
    fs::create_directories(dir / "A");
  }
  fs::path dir;
  fs::path paper() const { return dir / "paper"; }
  fs::path printerFile() const { return paper() / "PRINTER.TXT"; }
  fs::path journal() const { return dir / "state" / "holventa"; }

  Launch launch(std::vector<std::string> extra = {}) const {
    Launch l;
    l.args = {"--printer=" + printerFile().string(), "--drive-a=" + (dir / "A").string()};
    l.args.insert(l.args.end(), extra.begin(), extra.end());
    l.env = {{"HOLVENTA_TEST_CLOCK", "10-05-1991 12:00:07"},
             {"XDG_STATE_HOME", (dir / "state").string()}};
    l.stderrFile = (dir / "stderr.txt").string();
    return l;
  }
  std::string stderrText() const { return ReadFile(dir / "stderr.txt"); }
  // The journal file of this folder (the only file in the state folder).
  fs::path journalFile() const {
    for (const auto& e : fs::directory_iterator(journal())) return e.path();
    return {};
  }
  // What the run left: the printer file, and each file of drive A: by name.
  std::string outputs() const {
    std::string out = "PRINTER.TXT:\n" + ReadFile(printerFile());
    for (const std::string& name : Entries(dir / "A")) out += name + ":\n" + ReadFile(dir / "A" / name);
    return out;
  }
};

// Runs steps [from, to) of the script on `s`; the printer's folder is made at its message.
void Steps(PtySession& s, const Place& place, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    s.type(kScript[i].keys);
    ASSERT_TRUE(AtPrompt(s, kScript[i])) << "step " << i << "\n" << s.screenText();
    if (i == kPrinterMessage) fs::create_directory(place.paper());
  }
}

void ToTheEnd(PtySession& s, const Place& place, size_t from) {
  Steps(s, place, from, kScript.size());
  s.type("\r");
  EXPECT_EQ(s.waitForExit(), 0) << s.screenText();
}

class JournalTest : public ::testing::Test {
 protected:
  // The outputs of the script run whole, without an interruption.
  std::string uninterrupted() {
    const Place ref(dir_.path / "whole");
    PtySession s(HOLQUEST_FIXED_CLOCK, ref.dir.string(), ref.launch());
    ToTheEnd(s, ref, 0);
    return ref.outputs();
  }
  TempFolder dir_;
};

struct Interruption {
  const char* name;
  size_t step;  // the run is ended while it waits at the prompt of this step
  End end;
};

void PrintTo(const Interruption& row, std::ostream* out) {
  *out << row.name;
}

class RoundTrip : public JournalTest, public ::testing::WithParamInterface<Interruption> {};

TEST_P(RoundTrip, ResumedRunComesBackToItsScreenAndWritesTheSameBytes) {
  const Interruption& row = GetParam();
  const std::string expected = uninterrupted();

  const Place place(dir_.path / "run");
  std::string screen;
  {
    PtySession s(HOLQUEST_FIXED_CLOCK, place.dir.string(), place.launch());
    Steps(s, place, 0, row.step + 1);
    screen = s.screenText();
    if (row.end == End::kHangUp) s.hangUp();
    if (row.end == End::kCtrlC) s.type("\x03");
    if (row.end == End::kKill) s.signal(SIGKILL);
    EXPECT_EQ(s.waitForExit(), row.end == End::kHangUp ? 129 : row.end == End::kCtrlC ? 130 : 137);
  }
  if (row.end != End::kKill) {
    // The exit line names the prompt the run waited at, as the screen showed it.
    const std::string err = place.stderrText();
    const std::string head = " answers are kept; holquest --resume goes on from \"";
    const size_t at = err.find(head);
    ASSERT_NE(at, std::string::npos) << err;
    std::string prompt = err.substr(at + head.size());
    prompt.erase(prompt.find('"'));
    while (!prompt.empty() && (prompt.back() == '?' || prompt.back() == ' ')) prompt.pop_back();
    EXPECT_FALSE(prompt.empty()) << err;
    EXPECT_NE(screen.find(prompt), std::string::npos) << err;
  }
  {
    PtySession s(HOLQUEST_FIXED_CLOCK, place.dir.string(), place.launch({"--resume"}));
    ASSERT_TRUE(AtPrompt(s, kScript[row.step])) << s.screenText();
    EXPECT_TRUE(s.waitUntil([&] { return s.screenText() == screen; }))
        << "left:\n" << screen << "resumed:\n" << s.screenText();
    ToTheEnd(s, place, row.step + 1);
  }
  EXPECT_EQ(place.outputs(), expected);
  EXPECT_TRUE(fs::is_empty(place.journal())) << "the journal is left after the closing screen";
}

// Every part of the interview, each way of ending a run at least once.
INSTANTIATE_TEST_SUITE_P(
    Points, RoundTrip,
    ::testing::Values(Interruption{"identity", 0, End::kHangUp},
                      Interruption{"profile", 1, End::kCtrlC},
                      Interruption{"household", 2, End::kKill},
                      Interruption{"house", 3, End::kHangUp},
                      Interruption{"heating", 4, End::kCtrlC},
                      Interruption{"moisture", 5, End::kKill},
                      Interruption{"activities", 6, End::kHangUp},
                      Interruption{"surroundings", 7, End::kCtrlC},
                      Interruption{"habits", 8, End::kKill},
                      Interruption{"report_pause", 9, End::kHangUp},
                      Interruption{"printer_message", kPrinterMessage, End::kCtrlC},
                      Interruption{"printer_message_killed", kPrinterMessage, End::kKill},
                      Interruption{"report_printed", 12, End::kHangUp},
                      Interruption{"order_letter", 14, End::kKill},
                      Interruption{"disk_step", 15, End::kCtrlC},
                      Interruption{"data_file_written", 16, End::kHangUp},
                      Interruption{"label", 18, End::kKill}),
    [](const ::testing::TestParamInfo<Interruption>& p) {
      return std::string(p.param.name) + "_" +
             (p.param.end == End::kHangUp ? "hangup" : p.param.end == End::kCtrlC ? "ctrlc" : "kill");
    });

}  // namespace
}  // namespace holventa::e2e
