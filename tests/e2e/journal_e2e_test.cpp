// The journal end to end: a run ended anywhere (a hang-up, Ctrl+C, SIGKILL) and resumed comes
// back to the screen it left and, finished, leaves the printer file and the data file byte for
// byte those of a run never interrupted; printed documents go out once; a damaged journal is
// refused whole; the journal is the user's alone and gone after the closing screen. These runs use
// holquest with its clock stopped (HOLVENTA_FIXED_CLOCK), so two runs write the same bytes.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "console/journal.h"
#include "testing/pdf_text.h"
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
// when the report first prints (a folder stands at the printer file's name, taken away at the
// printer message: a folder that does not exist would be refused at start) to the closing screen.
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

// A working folder with its printer (a folder at its name until the printer message), drive A:
// and journal.
struct Place {
  explicit Place(const fs::path& at) : dir(at) {
    fs::create_directories(dir / "A");
    fs::create_directories(printerFile());
  }
  // The printer is ready once the folder at its name is gone.
  void mendPrinter() const { fs::remove(printerFile()); }
  fs::path dir;
  fs::path paper() const { return dir / "paper"; }
  fs::path printerFile() const { return paper() / "PRINTER.TXT"; }
  fs::path journal() const { return dir / "state" / "holventa"; }

  Launch launch(std::vector<std::string> extra = {}) const {
    Launch l;
    l.args = {"--printer=" + printerFile().string(), "--drive-a=" + (dir / "A").string()};
    l.args.insert(l.args.end(), extra.begin(), extra.end());
    l.env = {{"HOLVENTA_FIXED_CLOCK", "1991-10-05 12:00:07"},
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
    if (i == kPrinterMessage) place.mendPrinter();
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
    PtySession s(HOLQUEST_BINARY, ref.dir.string(), ref.launch());
    ToTheEnd(s, ref, 0);
    EXPECT_TRUE(fs::is_empty(ref.journal())) << "the journal is left after the closing screen";
    return ref.outputs();
  }
  TempFolder dir_;
};

struct Interruption {
  const char* name;
  size_t step;  // the run is ended while it waits at the prompt of this step
  End end;
  // The resumed run's clock says another time: every reading up to here is the journal's.
  bool otherClock = false;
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
    PtySession s(HOLQUEST_BINARY, place.dir.string(), place.launch());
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
    Launch resume = place.launch({"--resume"});
    if (row.otherClock) resume.env.push_back({"HOLVENTA_FIXED_CLOCK", "1992-11-06 13:14:15"});
    PtySession s(HOLQUEST_BINARY, place.dir.string(), resume);
    ASSERT_TRUE(AtPrompt(s, kScript[row.step])) << s.screenText();
    EXPECT_TRUE(s.waitUntil([&] { return s.screenText() == screen; }))
        << "left:\n" << screen << "resumed:\n" << s.screenText();
    // The replay draws nothing: one screen is sent (under 1 KiB, as the first one is), not one
    // for each answer replayed.
    EXPECT_LT(s.bytesRead(), 2048u);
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
                      Interruption{"data_file_written", 16, End::kHangUp, true},
                      Interruption{"label", 18, End::kKill, true}),
    [](const ::testing::TestParamInfo<Interruption>& p) {
      return std::string(p.param.name) + "_" +
             (p.param.end == End::kHangUp ? "hangup" : p.param.end == End::kCtrlC ? "ctrlc" : "kill");
    });

// Whether the process `pid` sleeps with `path` open (a printer that takes nothing).
bool WaitsOn(pid_t pid, const std::string& path) {
  bool open = false;
  const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code e;
  for (const auto& fd : fs::directory_iterator(fds, e)) {
    open = open || fs::read_symlink(fd.path(), e) == path;
  }
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return open && close != std::string::npos && stat.substr(close + 2, 1) == "S";
}

TEST_F(JournalTest, AReportInterruptedWhileItPrintsIsPrintedAgainWhole) {
  const std::string expected = uninterrupted();
  const Place place(dir_.path / "run");
  // A printer that takes a few lines of the report, then nothing.
  const std::string lp = (place.dir / "lp").string();
  ASSERT_EQ(mkfifo(lp.c_str(), 0600), 0);
  const int reader = open(lp.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(fcntl(reader, F_SETPIPE_SZ, 4096), 4096);
  const std::string fill(4096 - 300, '#');
  {
    const int writer = open(lp.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_EQ(write(writer, fill.data(), fill.size()), static_cast<ssize_t>(fill.size()));
    close(writer);
  }
  {
    PtySession s(HOLQUEST_BINARY, place.dir.string(), place.launch({"--printer=" + lp}));
    Steps(s, place, 0, 10);
    s.type("\r");
    // Some of the report is out, and the printer takes no more (the report is longer than the
    // room left in the pipe).
    ASSERT_TRUE(s.waitUntil([&] {
      int queued = 0;
      return ioctl(reader, FIONREAD, &queued) == 0 && queued > static_cast<int>(fill.size()) &&
             WaitsOn(s.pid(), lp);
    })) << s.screenText();
    s.signal(SIGKILL);
    EXPECT_EQ(s.waitForExit(), 137);
  }
  std::string fragment(8192, '\0');
  const ssize_t n = read(reader, fragment.data(), fragment.size());
  close(reader);
  ASSERT_GT(n, static_cast<ssize_t>(fill.size()));
  fragment = fragment.substr(fill.size(), static_cast<size_t>(n) - fill.size());
  const std::string printed = expected.substr(std::string("PRINTER.TXT:\n").size());
  EXPECT_EQ(printed.rfind(fragment, 0), 0u) << "not the report's first lines: " << fragment;

  place.mendPrinter();
  PtySession s(HOLQUEST_BINARY, place.dir.string(), place.launch({"--resume"}));
  ASSERT_TRUE(AtPrompt(s, kScript[12])) << s.screenText();
  ToTheEnd(s, place, 13);
  EXPECT_EQ(place.outputs(), expected);
}

// A PDF file is made anew by each run: the resumed run's file holds the report printed before the
// interruption too, page for page as the uninterrupted run's.
TEST_F(JournalTest, APdfFileOfAResumedRunHoldsEveryDocument) {
  const auto pdfRun = [&](const std::string& name, bool interrupted) {
    const Place place(dir_.path / name);
    const std::string pdf = "--printer=pdf:" + (place.paper() / "report.pdf").string();
    {
      PtySession s(HOLQUEST_BINARY, place.dir.string(), place.launch({pdf}));
      // The PDF's folder is there: the report prints at once, with no printer message.
      Steps(s, place, 0, kPrinterMessage);
      s.type("\r");
      EXPECT_TRUE(AtPrompt(s, kScript[12])) << s.screenText();
      if (!interrupted) {
        ToTheEnd(s, place, 13);
        return CommandOutput("pdftotext -layout " + (place.paper() / "report.pdf").string() + " -");
      }
      s.type("\x03");
      EXPECT_EQ(s.waitForExit(), 130);
    }
    PtySession s(HOLQUEST_BINARY, place.dir.string(), place.launch({pdf, "--resume"}));
    EXPECT_TRUE(AtPrompt(s, kScript[12])) << s.screenText();
    ToTheEnd(s, place, 13);
    return CommandOutput("pdftotext -layout " + (place.paper() / "report.pdf").string() + " -");
  };
  const std::string whole = pdfRun("whole", false);
  ASSERT_NE(whole.find("SUMMARY REPORT"), std::string::npos) << whole;
  EXPECT_EQ(pdfRun("resumed", true), whole);
}

// The journal on a disk that fills up (a file-size limit the test sets on the running program, as
// a full disk refuses a write) and, in one row, is mended again: the questionnaire's screen stays
// as it is, a terminal with a row below the screen says so there at once, and the exit lines
// count the answers the file holds and name the prompt a resumed run comes back to.
TEST_F(JournalTest, ADiskThatFillsUpIsSaidAtOnceAndTheExitLinesCountWhatTheFileHolds) {
  const std::string kFull =
      "The journal cannot be written (File too large): answers are not kept.";
  const std::string kAgain = "The journal is written again: every answer is kept.";
  const auto atZip = [](PtySession& s) { return s.waitFor("Enter your ZIP code"); };
  const auto atCountry = [](PtySession& s) { return s.waitFor("Are you living in"); };
  std::vector<std::string> zipScreen;  // the rows of a run whose journal never failed, at the ZIP code's prompt
  {
    const Place ref(dir_.path / "ref");
    PtySession s(HOLQUEST_BINARY, ref.dir.string(), ref.launch());
    s.type("JOHN SMITH\r12 MAIN STREET\rMONTREAL\rQUEBEC\r");
    ASSERT_TRUE(atZip(s)) << s.screenText();
    for (int r = 1; r <= 25; ++r) zipScreen.push_back(s.row(r));
    s.type("\x03");
    EXPECT_EQ(s.waitForExit(), 130);
  }
  const struct Row {
    const char* name;
    int rows;
    bool mended;
    std::string exitLines;  // what the exit lines hold, in order
    const char* resumesAt;
  } rows[] = {
      {"a row below the screen, the disk stays full", 26, false,
       "holquest: the journal @ cannot be written (File too large): the last 2 answers are not "
       "kept\nholquest: 3 answers are kept; holquest --resume goes on from \"Enter your state",
       "Enter your state"},
      {"an 80x25 terminal, the disk mended", 25, true,
       "holquest: the journal @ could not be written for a while; it was written again with every "
       "answer\nholquest: 5 answers are kept; holquest --resume goes on from \"",
       "Are you living in"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Place place(dir_.path / (row.mended ? "mended" : "full"));
    std::string left;
    {
      PtySession s(HOLQUEST_BINARY, place.dir.string(), place.launch(), row.rows, 80);
      s.type("JOHN SMITH\r12 MAIN STREET\rMONTREAL\r");
      ASSERT_TRUE(s.waitFor("Enter your state")) << s.screenText();
      // The journal may grow by a few bytes, less than an entry: the next write is cut short.
      const rlimit full{static_cast<rlim_t>(fs::file_size(place.journalFile()) + 10), RLIM_INFINITY};
      ASSERT_EQ(prlimit(s.pid(), RLIMIT_FSIZE, &full, nullptr), 0);
      s.type("QUEBEC\r");
      ASSERT_TRUE(atZip(s)) << s.screenText();
      if (row.rows > 25) {
        EXPECT_TRUE(s.waitUntil([&] { return s.row(26).starts_with(kFull); })) << s.row(26);
      }
      for (int r = 1; r <= 25; ++r) {
        EXPECT_EQ(s.row(r), zipScreen[static_cast<size_t>(r - 1)]) << "row " << r;
      }
      if (row.mended) {
        const rlimit any{RLIM_INFINITY, RLIM_INFINITY};
        ASSERT_EQ(prlimit(s.pid(), RLIMIT_FSIZE, &any, nullptr), 0);
      }
      s.type("H3C 3J7\r");
      ASSERT_TRUE(atCountry(s)) << s.screenText();
      if (row.rows > 25) {
        EXPECT_TRUE(s.waitUntil([&] { return s.row(26).starts_with(row.mended ? kAgain : kFull); }))
            << s.row(26);
      }
      left = s.screenText();
      s.type("\x03");
      EXPECT_EQ(s.waitForExit(), 130);
    }
    std::string want = row.exitLines;
    want.replace(want.find('@'), 1, place.journalFile().string());
    EXPECT_NE(place.stderrText().find(want), std::string::npos) << place.stderrText();
    // The file holds what the lines say: a resumed run comes back to the prompt they name.
    PtySession s(HOLQUEST_BINARY, place.dir.string(), place.launch({"--resume"}));
    ASSERT_TRUE(s.waitFor(row.resumesAt)) << s.screenText();
    if (row.mended) {
      EXPECT_TRUE(s.waitUntil([&] { return s.screenText() == left; })) << s.screenText();
    }
    s.type("\x03");
    EXPECT_EQ(s.waitForExit(), 130);
  }
}

// A journal that cannot be the user's is refused before the first question with one line, the
// terminal untouched and nothing changed there, and --check says so on the journal's line.
TEST_F(JournalTest, AJournalThatCannotBeUsedIsRefusedBeforeTheFirstQuestion) {
  const Place place(dir_.path / "run");
  place.mendPrinter();
  const fs::path at = place.dir / "journal";
  const struct Row {
    const char* name;
    std::function<void()> make;
    std::string says;
  } rows[] = {
      {"a symbolic link", [&] { fs::create_symlink(place.dir / "elsewhere", at); },
       "it is a symbolic link"},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }, "it is not a regular file"},
      {"a folder", [&] { fs::create_directory(at); }, "it is a folder"},
      {"another user's file",
       [&] {
         WriteFile(at, "kept\n");
         chmod(at.c_str(), 0644);
         // As root the file is given to nobody; a user who is not root is given /etc/passwd.
         if (geteuid() == 0) {
           ASSERT_EQ(chown(at.c_str(), 65534, 65534), 0);
         } else {
           fs::remove(at);
         }
       },
       "it belongs to another user (uid "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(at);
    row.make();
    const fs::path journal = geteuid() == 0 || std::string(row.name) != "another user's file"
                                 ? at
                                 : fs::path("/etc/passwd");
    const int modeBefore = ModeOf(journal);
    {
      PtySession s(HOLQUEST_BINARY, place.dir.string(), place.launch({"--journal=" + journal.string()}));
      EXPECT_EQ(s.waitForExit(), 1);
      EXPECT_EQ(s.output(), "") << "the terminal was touched";
    }
    const std::string err = place.stderrText();
    const std::string head = "holquest: the journal " + journal.string() + " cannot be used: ";
    EXPECT_EQ(err.rfind(head + row.says, 0), 0u) << err;
    EXPECT_TRUE(err.ends_with("; name a file of your own with --journal=FILE\n")) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(ModeOf(journal), modeBefore);
    const std::string checked = CommandOutput(
        "cd '" + place.dir.string() + "' && " HOLQUEST_BINARY " --check --printer=" +
        place.printerFile().string() + " --drive-a=A --journal=" + journal.string() + "; echo $?");
    EXPECT_NE(checked.find("\njournal " + journal.string() + ": cannot be used: " + row.says),
              std::string::npos)
        << checked;
    EXPECT_TRUE(checked.ends_with("\n1\n")) << checked;
  }
  // The working folder's journal, not made yet: ready, and --check makes nothing.
  const std::string checked = CommandOutput("cd '" + place.dir.string() + "' && XDG_STATE_HOME='" +
                                            (place.dir / "state").string() + "' " HOLQUEST_BINARY
                                            " --check --printer=" + place.printerFile().string() +
                                            " --drive-a=A; echo $?");
  EXPECT_NE(checked.find(": ready, the file and its folder are made at start-up\n"), std::string::npos)
      << checked;
  EXPECT_TRUE(checked.ends_with("\n0\n")) << checked;
  EXPECT_FALSE(fs::exists(place.dir / "state")) << "--check made the state folder";
}

// A run that named its printer and drive A: by relative paths, stopped at the printer message, and
// resumed with no --printer or --drive-a as the exit line says (from its folder, or from another
// with the journal named), prints and writes where the first run would have: the journal records
// them made absolute, and the resumed run says so before the screen. A --drive-a given to the
// resumed run is taken instead of the recorded one.
TEST_F(JournalTest, AResumedRunGoesToTheFirstRunsPrinterAndDriveA) {
  const std::string expected = uninterrupted();
  const struct Row {
    const char* name;
    std::vector<std::string> first, resumed;  // @ stands for the working folder
    const char* resumedIn;                    // under the working folder; "" for itself
    const char* drive;                        // where the data file goes
    const char* said;                         // the first line on standard error
  } rows[] = {
      {"plain --resume in its folder", {"--printer=./paper/PRINTER.TXT", "--drive-a=A"}, {"--resume"},
       "", "A",
       "holquest: resuming with the printer @/paper/PRINTER.TXT and drive A: @/A of the first run\n"},
      {"from another folder, the journal named",
       {"--printer=paper/PRINTER.TXT", "--drive-a=./A/", "--journal=@/kept.journal"},
       {"--journal=@/kept.journal", "--resume"}, "elsewhere", "A",
       "holquest: resuming with the printer @/paper/PRINTER.TXT and drive A: @/A/ of the first run\n"},
      {"another drive A: named", {"--printer=paper/PRINTER.TXT", "--drive-a=A"},
       {"--resume", "--drive-a=B"}, "", "B",
       "holquest: resuming with the printer @/paper/PRINTER.TXT of the first run\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Place place(dir_.path / row.name);
    fs::create_directories(place.dir / "B");
    fs::create_directories(place.dir / "elsewhere");
    const auto args = [&](std::vector<std::string> words) {
      for (std::string& w : words) {
        if (const size_t at = w.find('@'); at != std::string::npos) w.replace(at, 1, place.dir.string());
      }
      Launch l = place.launch();
      l.args = words;
      return l;
    };
    {
      PtySession s(HOLQUEST_BINARY, place.dir.string(), args(row.first));
      Steps(s, place, 0, kPrinterMessage);
      s.type(kScript[kPrinterMessage].keys);
      ASSERT_TRUE(AtPrompt(s, kScript[kPrinterMessage])) << s.screenText();
      s.type("\x03");
      EXPECT_EQ(s.waitForExit(), 130);
    }
    EXPECT_NE(place.stderrText().find("; holquest" +
                                      std::string(row.first.size() > 2 ? " --journal=" +
                                                                             (place.dir / "kept.journal").string()
                                                                       : "") +
                                      " --resume goes on from"),
              std::string::npos)
        << place.stderrText();
    place.mendPrinter();
    {
      PtySession s(HOLQUEST_BINARY, (place.dir / row.resumedIn).string(), args(row.resumed));
      ASSERT_TRUE(AtPrompt(s, kScript[kPrinterMessage])) << s.screenText();
      ToTheEnd(s, place, kPrinterMessage + 1);
    }
    std::string said = row.said;
    while (said.find('@') != std::string::npos) said.replace(said.find('@'), 1, place.dir.string());
    const std::string err = place.stderrText();
    EXPECT_EQ(err.rfind(said, 0), 0u) << err;
    std::string outputs = "PRINTER.TXT:\n" + ReadFile(place.printerFile());
    for (const std::string& name : Entries(place.dir / row.drive)) {
      outputs += name + ":\n" + ReadFile(place.dir / row.drive / name);
    }
    EXPECT_EQ(outputs, expected);
    for (const char* folder : {"", "elsewhere"}) {
      EXPECT_FALSE(fs::exists(place.dir / folder / "PRINTER.TXT")) << "printed in " << folder;
      EXPECT_FALSE(fs::exists(place.dir / folder / "A" / "PRINTER.TXT"));
    }
    EXPECT_EQ(Entries(place.dir / (std::string(row.drive) == "A" ? "B" : "A")).size(), 0u)
        << "written on the drive A: it did not take";
    EXPECT_TRUE(fs::is_empty(place.dir / "elsewhere"));
  }
}

// The recorded targets are checked at start as given ones are: a PDF file's place that a folder
// has taken since the first run refuses the resume before the screen, the journal kept.
TEST_F(JournalTest, TheFirstRunsTargetsAreCheckedAtStart) {
  const Place place(dir_.path / "run");
  Launch first = place.launch();
  first.args = {"--printer=pdf:paper/report.pdf", "--drive-a=A"};
  {
    PtySession s(HOLQUEST_BINARY, place.dir.string(), first);
    Steps(s, place, 0, 2);
    s.type("\x03");
    EXPECT_EQ(s.waitForExit(), 130);
  }
  const std::string kept = ReadFile(place.journalFile());
  fs::create_directories(place.paper() / "report.pdf");
  Launch resumed = place.launch();
  resumed.args = {"--resume"};
  {
    PtySession s(HOLQUEST_BINARY, place.dir.string(), resumed);
    EXPECT_EQ(s.waitForExit(), 1);
    EXPECT_EQ(s.output(), "") << "the terminal was touched";
  }
  const std::string pdf = "pdf:" + (place.paper() / "report.pdf").string();
  EXPECT_EQ(place.stderrText(), "holquest: resuming with the printer " + pdf + " and drive A: " +
                                    (place.dir / "A").string() + " of the first run\nholquest: " +
                                    pdf + " is a folder, not a file for the pages\n");
  EXPECT_EQ(ReadFile(place.journalFile()), kept);
}

// A journal of a run ended (Ctrl+C) at the house questions, with its folder's printer made.
class KeptJournal : public JournalTest {
 protected:
  void SetUp() override {
    PtySession s(HOLQUEST_BINARY, place_.dir.string(), place_.launch());
    Steps(s, place_, 0, 4);
    s.type("\x03");
    ASSERT_EQ(s.waitForExit(), 130);
    place_.mendPrinter();
    journal_ = place_.journalFile();
    ASSERT_FALSE(journal_.empty());
    kept_ = ReadFile(journal_);
  }
  // The journal's lines, each with its line end.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = kept_.find('\n', start)) != std::string::npos; start = end + 1) {
      out.push_back(kept_.substr(start, end + 1 - start));
    }
    return out;
  }
  // The journal again from its entries, chained anew under `header`.
  static std::string Rechained(const std::string& header, std::string hash,
                               const std::vector<JournalEntry>& entries) {
    std::string out = header;
    for (const JournalEntry& e : entries) out += FormatJournalEntry(e, hash);
    return out;
  }
  // Lines [from, to) of `all`, as they stand.
  static std::string Joined(const std::vector<std::string>& all, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to; ++i) out += all[i];
    return out;
  }
  std::vector<JournalEntry> entries() const {
    const std::string header = lines().front();
    return ParseJournal(kept_, header.substr(header.rfind(' ', header.find('\t')) + 1,
                                             header.find('\t') - header.rfind(' ', header.find('\t')) - 1))
        .entries;
  }
  Place place_{dir_.path / "run"};
  fs::path journal_;
  std::string kept_;
};

TEST_F(KeptJournal, TheJournalIsTheUsersAloneAndAPlainStartNeverDiscardsIt) {
  struct stat st {};
  ASSERT_EQ(stat(journal_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  for (const fs::path& folder : {place_.dir / "state", place_.journal()}) {
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
  {
    PtySession s(HOLQUEST_BINARY, place_.dir.string(), place_.launch());
    EXPECT_EQ(s.waitForExit(), 1);
    EXPECT_EQ(s.output(), "") << "the terminal was touched";
  }
  EXPECT_EQ(place_.stderrText(), "holquest: an unfinished interview is kept in " + journal_.string() +
                                     " (22 answers); holquest --resume goes on with it, holquest "
                                     "--new discards it and starts afresh\n");
  EXPECT_EQ(ReadFile(journal_), kept_);
  // A resume that cannot start on the terminal keeps the journal as it was.
  const std::string noTerminal = CommandOutput(
      "cd '" + place_.dir.string() + "' && XDG_STATE_HOME='" + (place_.dir / "state").string() +
      "' " HOLQUEST_BINARY " --resume </dev/null 2>&1; echo $?");
  EXPECT_NE(noTerminal.find("holquest: 22 answers are kept; holquest --resume goes on from \""
                            "Do you feel better after"),
            std::string::npos)
      << noTerminal;
  EXPECT_TRUE(noTerminal.ends_with("\n1\n")) << noTerminal;
  EXPECT_EQ(ReadFile(journal_), kept_);
  // A second holquest while one runs on the journal is refused.
  PtySession first(HOLQUEST_BINARY, place_.dir.string(), place_.launch({"--resume"}));
  ASSERT_TRUE(AtPrompt(first, kScript[3])) << first.screenText();
  {
    PtySession second(HOLQUEST_BINARY, place_.dir.string(), place_.launch({"--new"}));
    EXPECT_EQ(second.waitForExit(), 1);
  }
  EXPECT_EQ(place_.stderrText(), "holquest: the interview kept in " + journal_.string() +
                                     " is in use by another holquest\n");
  first.type("\x03");
  EXPECT_EQ(first.waitForExit(), 130);
  // --new starts afresh: the first question, and the old answers gone.
  PtySession fresh(HOLQUEST_BINARY, place_.dir.string(), place_.launch({"--new"}));
  ASSERT_TRUE(fresh.waitFor("Enter your complete name")) << fresh.screenText();
  EXPECT_EQ(ReadFile(journal_), lines().front());
  fresh.type("\x03");
  EXPECT_EQ(fresh.waitForExit(), 130);
  EXPECT_FALSE(fs::exists(journal_)) << "a journal without answers is left";
}

// A journal of an earlier build records no targets: --resume goes to the command line's printer
// and drive A: (or the defaults) and says nothing of a first run's; this build's names them.
TEST_F(KeptJournal, AJournalWithoutTheFirstRunsTargetsResumesWithTheCommandLines) {
  const std::string header = lines().front();
  const std::string headerHash = header.substr(header.size() - 17, 16);
  const std::string earlier = Rechained(header, headerHash, entries());
  ASSERT_NE(earlier, kept_);
  const struct Row {
    const char* name;
    std::string journal;
    std::vector<std::string> args;
    std::string said;
    std::string command = "holquest --resume";  // as the exit line names it
  } rows[] = {
      {"an earlier build's journal", earlier, {"--resume"}, ""},
      {"an earlier build's journal, the targets named", earlier, place_.launch({"--resume"}).args, ""},
      {"this build's journal", kept_, {"--resume"},
       "holquest: resuming with the printer " + place_.printerFile().string() + " and drive A: " +
           (place_.dir / "A").string() + " of the first run\n"},
      {"this build's journal, the printer named", kept_,
       {"--printer=" + place_.printerFile().string(), "--resume"},
       "holquest: resuming with drive A: " + (place_.dir / "A").string() + " of the first run\n"},
      // The next resume needs the printer this one was given: the exit line names it.
      {"this build's journal, another printer named", kept_, {"--printer=other.txt", "--resume"},
       "holquest: resuming with drive A: " + (place_.dir / "A").string() + " of the first run\n",
       "holquest --printer=" + (place_.dir / "other.txt").string() + " --resume"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteFile(journal_, row.journal);
    Launch l = place_.launch();
    l.args = row.args;
    {
      PtySession s(HOLQUEST_BINARY, place_.dir.string(), l);
      ASSERT_TRUE(AtPrompt(s, kScript[3])) << s.screenText();
      s.type("\x03");
      EXPECT_EQ(s.waitForExit(), 130);
    }
    const std::string err = place_.stderrText();
    EXPECT_EQ(err.rfind(row.said + "holquest: 22 answers are kept; " + row.command + " goes on from", 0), 0u)
        << err;
    EXPECT_EQ(ReadFile(journal_), row.journal);
  }
}

// --resume where nothing is kept for the working folder names the user's interviews kept for other
// folders, each with its answers and how to go on with it, and ends as before; only the user's
// own regular journals in the state folder are named, never a link, a FIFO, another user's file,
// a journal of an earlier build (no folder recorded) or a damaged one.
TEST_F(KeptJournal, AResumeWithNothingKeptHereNamesTheInterviewsKeptForOtherFolders) {
  const fs::path state = place_.journal();
  const fs::path here = place_.dir / "elsewhere";
  fs::create_directories(here);
  const std::string header = lines().front();
  const std::string headerHash = header.substr(header.size() - 17, 16);
  std::vector<JournalEntry> blank = entries();
  blank.insert(blank.begin(), JournalEntry{"folder", {"/home/ann/my flat"}});
  const std::string run = place_.dir.string();
  const std::string one = "holquest:   " + run + " (22 answers): cd " + run + " && holquest --resume\n";
  const struct Row {
    const char* name;
    std::function<void()> make;
    std::string listed;  // the lines after the first
  } rows[] = {
      {"one kept", [] {}, "holquest: an interview is kept for another working folder:\n" + one},
      {"links, a FIFO, another user's, an earlier build's and a damaged journal beside it",
       [&] {
         fs::create_symlink(journal_, state / "holquest-link.journal");
         ASSERT_EQ(mkfifo((state / "holquest-fifo.journal").c_str(), 0600), 0);
         WriteFile(state / "holquest-old.journal", Rechained(header, headerHash, entries()));
         WriteFile(state / "holquest-damaged.journal", kept_ + lines()[3]);
         if (geteuid() == 0) {
           fs::copy_file(journal_, state / "holquest-nobody.journal");
           ASSERT_EQ(chown((state / "holquest-nobody.journal").c_str(), 65534, 65534), 0);
         }
       },
       "holquest: an interview is kept for another working folder:\n" + one},
      {"one of another name, for a folder with a blank",
       [&] { WriteFile(state / "holquest-copy.journal", Rechained(header, headerHash, blank)); },
       "holquest: interviews are kept for other working folders:\n"
       "holquest:   /home/ann/my flat (22 answers): cd '/home/ann/my flat' && holquest --journal=" +
           (state / "holquest-copy.journal").string() + " --resume\n" + one},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.make();
    {
      PtySession s(HOLQUEST_BINARY, here.string(), place_.launch({"--resume"}));
      EXPECT_EQ(s.waitForExit(), 1);
      EXPECT_EQ(s.output(), "") << "the terminal was touched";
    }
    const std::string err = place_.stderrText();
    const std::string first = "holquest: no unfinished interview is kept in ";
    ASSERT_EQ(err.rfind(first, 0), 0u) << err;
    const size_t end = err.find('\n');
    EXPECT_EQ(err.substr(end + 1), row.listed);
    EXPECT_EQ(ReadFile(journal_), kept_);
  }
}

// With no interview kept anywhere, --resume says only that none is kept here.
TEST_F(JournalTest, AResumeWithNothingKeptAnywhereSaysOnlyThat) {
  const Place place(dir_.path / "run");
  fs::create_directories(place.journal());
  {
    PtySession s(HOLQUEST_BINARY, place.dir.string(), place.launch({"--resume"}));
    EXPECT_EQ(s.waitForExit(), 1);
  }
  const std::string err = place.stderrText();
  EXPECT_EQ(err.rfind("holquest: no unfinished interview is kept in " + place.journal().string() + "/holquest-", 0), 0u)
      << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// An append cut short by an interruption (a power loss) leaves the last line without its line end,
// part of it or zeros: --resume says so before the screen, goes on from the last whole entry, and
// cuts the rest off before it appends; the exit lines say the answer was lost.
TEST_F(KeptJournal, AnEntryCutShortAtTheEndIsDroppedAndItsAnswerAskedAgain) {
  const std::vector<std::string> all = lines();
  const JournalEntry last = entries().back();
  ASSERT_EQ(last.tag, "line");
  const std::string before = Joined(all, 0, all.size() - 1);  // without the last answer
  const struct Row {
    const char* name;
    std::string journal;
    bool answerLost;
  } rows[] = {
      {"the last answer cut mid-line", before + all.back().substr(0, all.back().size() - 10), true},
      {"zeros in the place of the last answer", before + std::string(all.back().size(), '\0'), true},
      {"a clock reading cut short after the last answer", kept_ + "time\t12\t0", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteFile(journal_, row.journal);
    {
      PtySession s(HOLQUEST_BINARY, place_.dir.string(), place_.launch({"--resume"}));
      if (row.answerLost) {
        // At the prompt of the answer that was lost, with the file cut to the whole entries.
        std::string prompt = last.fields[0];
        while (prompt.back() == '?' || prompt.back() == ' ') prompt.pop_back();
        ASSERT_TRUE(s.waitFor(prompt)) << prompt << "\n" << s.screenText();
        EXPECT_TRUE(s.waitUntil([&] { return ReadFile(journal_) == before; }));
        s.type(last.fields[1] + "\r");
      }
      ASSERT_TRUE(AtPrompt(s, kScript[3])) << s.screenText();
      EXPECT_EQ(ReadFile(journal_), kept_) << "not the journal of the run never cut short";
      s.type("\x03");
      EXPECT_EQ(s.waitForExit(), 130);
    }
    const std::string err = place_.stderrText();
    const std::string said = "holquest: the journal " + journal_.string() +
                             " ends in an entry cut short by an interruption: " +
                             (row.answerLost ? "the last answer was lost and is asked again\n"
                                             : "it is dropped, and no answer was lost\n");
    EXPECT_EQ(err.rfind(said, 0), 0u) << err;
    EXPECT_EQ(err.find("the last answer before the interruption was lost") != std::string::npos,
              row.answerLost)
        << err;
    EXPECT_NE(err.find("holquest: 22 answers are kept; holquest --resume goes on from \"Do you "
                       "feel better after"),
              std::string::npos)
        << err;
  }
}

TEST_F(KeptJournal, ADamagedJournalIsRefusedWholeAndKept) {
  const std::vector<std::string> all = lines();
  std::string header = all.front();
  const std::string headerHash = header.substr(header.size() - 17, 16);
  std::vector<JournalEntry> refused = entries();
  // The first Y/N answer made a letter the question does not take: the question would be asked
  // again, where the journal goes on with the next one.
  for (JournalEntry& e : refused) {
    if (e.tag == "line" && e.fields[0].find("(Y/N)") != std::string::npos) {
      e.fields[1] = "X";
      break;
    }
  }
  std::string otherHash;
  const std::string otherHeader = JournalHeader("0.9.0", &otherHash);
  const struct Row {
    const char* name;
    std::string journal;
    std::string says;
  } rows[] = {
      {"a line cut short with entries after it", Joined(all, 0, 5) + all[5].substr(0, 12) + Joined(all, 6, all.size()),
       "line 6 is not"},
      {"zeros in the place of a line with entries after it",
       Joined(all, 0, 5) + std::string(all[5].size(), '\0') + Joined(all, 6, all.size()),
       "line 6 is not"},
      {"an extra line", kept_ + all[3], "line " + std::to_string(all.size() + 1) + " is not the one written there"},
      {"a line the prompt refuses", Rechained(header, headerHash, refused), "the line was typed at \""},
      {"another version", Rechained(otherHeader, otherHash, entries()),
       "written by another version of holquest (0.9.0, format 1)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteFile(journal_, row.journal);
    {
      PtySession s(HOLQUEST_BINARY, place_.dir.string(), place_.launch({"--resume"}));
      EXPECT_EQ(s.waitForExit(), 1);
      EXPECT_EQ(s.output(), "") << "the terminal was touched";
    }
    const std::string err = place_.stderrText();
    EXPECT_EQ(err.rfind("holquest: the journal " + journal_.string() + " cannot be resumed: ", 0), 0u)
        << err;
    EXPECT_NE(err.find(row.says), std::string::npos) << err;
    EXPECT_TRUE(err.ends_with("; holquest --new discards it\n")) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(ReadFile(journal_), row.journal) << "the journal was changed";
    EXPECT_TRUE(fs::is_empty(place_.paper())) << "printed";
    EXPECT_TRUE(fs::is_empty(place_.dir / "A")) << "written on drive A:";
  }
}

}  // namespace
}  // namespace holventa::e2e
