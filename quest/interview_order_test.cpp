// The order path from the data-file step to the end, under its disk-error trap: the screens,
// the file on drive A:, the label, and every failure of the disk or of the printer on the way.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "console/ends.h"
#include "devices/file_printer.h"
#include "devices/folder_drive.h"
#include "quest/evaluation/evaluation.h"
#include "quest/evaluation/summary_report.h"
#include "quest/interview.h"
#include "quest/order/data_file_format.h"
#include "quest/order/disk_label.h"
#include "quest/order/order_common.h"
#include "quest/order/order_fixture.h"
#include "quest/order/order_letter.h"
#include "testing/fake_drive.h"
#include "testing/fake_printer_sink.h"
#include "testing/rows.h"
#include "testing/scripted_clock.h"
#include "testing/test_files.h"
#include "tests/e2e/interview_answers.h"

namespace holventa {
namespace {

namespace fs = std::filesystem;
using Op = FakeDrive::Op;

// Runs the data-file step, envelope checklist and label on the fixture's console, sheet and
// printer, with the keyboard script typed in advance. A test sets up its faults and clock readings
// first, calls run() once, then reads the recorded windows, the paper and the drive.
struct DiskRun : OrderRun {
  // Runs the step to its end; false when the script ran out first.
  bool run(const std::vector<std::string>& lines, Drive& on) {
    type(lines);
    try {
      // DataFileAndLabel is declared noreturn and leaves only by an exception, so the two catches
      // are the function's only exits and no return is needed after them. RunEnded means the
      // closing screen was reached; BreakPressed means the step asked for a line the script no
      // longer had.
      DataFileAndLabel(console, sheet, printer, on);
    } catch (const RunEnded&) {
      return true;
    } catch (const BreakPressed&) {
      return false;
    }
  }
  bool run(const std::vector<std::string>& lines) { return run(lines, drive); }
  // The file as it should be after the last pass, whose time of day was `hms`.
  Rows expectedFile(const std::string& hms) {
    Rows out;
    for (int n = 1; n <= kDataFileLines; ++n) {
      ScriptedClock fixed;
      out.push_back(n == 4 ? hms : DataFileLine(n, sheet, fixed));
    }
    return out;
  }
};

// The whole label for the fixture's sheet, eleven rows: three above the path, five fields from the
// path to the postal code with the date, and three that close it. Other tests cut the label by
// these counts, so a row added here changes their offsets too.
Rows ExpectedLabel(const std::string& path = "A:\\JOM70501.LRG") {
  return {
      "  cut with scissors and stick on your disk with tape ",
      "",
      Blanks(5) + std::string(45, '_'),
      Sided("     l  " + path),
      Sided("     l  JOHN SMITH"),
      Sided("     l  12 MAIN STREET"),
      Sided("     l  MONTREAL,  Canada"),
      Sided(Padded("     l  H3C 3J7", 37) + "10-05-1991"),
      Blanks(5) + std::string(45, '_'),
      "",
      Blanks(22),
  };
}

// The full fifteen-row window at the step's first pause. The tests compare it again after a
// failure, which shows that a restart clears the message and redraws the step from its beginning.
const Rows kStepScreen = {
    "",
    Blanks(12) + "...writing the computerized file in drive A:",
    "",
    "Here is the step involving the writing of your personal file in drive A:",
    "(including your coded environmental problems handled by the computer)",
    "",
    Blanks(8) + "After that is done, your disk needs to be correctly identified",
    "",
    Blanks(10) + "...if there is an error, you will have to restart...",
    "",
    Blanks(7) + "When drive A:  is  ready, with a correctly formatted",
    Blanks(19) + "disk inserted, press ENTER...",
    "",
    Blanks(38) + "?",
    ""};

TEST(DataFileStep, WritesTheFileShowsTheListingPrintsTheLabelAndCloses) {
  DiskRun r;
  r.clock.setSeconds({42});
  // The four ENTERs answer, in order, the step's pause, the listing, the checklist and the label
  // offer. windowAtLine counts them from 0 and gives the window as it stood when that line was
  // asked for.
  ASSERT_TRUE(r.run({"", "", "", ""}));
  EXPECT_TRUE(r.keys.finished());
  EXPECT_EQ(r.windowAtLine(0), kStepScreen);
  EXPECT_EQ(r.keys.screenAtLine(0).cursorCol(), 41);
  EXPECT_EQ(r.windowAtLine(1),
            (Rows{"", "", "", " If the operation was done correctly, you should see the name",
                  "of your personal data file twice in the five following lines:", "",
                  "A:\\JOM70501.LRG", "", "A:\\", "JOM70501.LRG", " 1457664 Bytes free",
                  Blanks(16) + "press ENTER to continue...?", "", "", ""}));
  EXPECT_EQ(r.windowAtLine(2),
            (Rows{"", "Your envelope must include all of the documents mentioned here:", "",
                  Blanks(5) + "-   your check for the amount of  $46 dollars Can.",
                  Blanks(9) + "made out to " + LabAddressLines()[1],
                  Blanks(5) + "-   the disk with your personal data file (A:\\JOM70501.LRG)",
                  Blanks(5) + "-   your printed letter with your signature", "",
                  "N.B: Do not forget to put sufficient postage on your envelope...", "",
                  Blanks(11) + "to continue, press ENTER     ?", "", "", "", ""}));
  EXPECT_EQ(r.windowAtLine(3),
            (Rows{"", "", "", "If you want a printed label to stick on your disk...",
                  Blanks(5) + "have your printer ready !", "",
                  Blanks(24) + "press ENTER    to continue...",
                  Blanks(30) + "or Q + ENTER to quit...?", "", "", "", "", "", "", ""}));
  EXPECT_EQ(r.paper.lines(), ExpectedLabel());
  EXPECT_EQ(FileLines(r.drive.files.at("JOM70501.LRG")), r.expectedFile("12:00:42"));
  EXPECT_EQ(r.sheet.dataFileRetried, 0.0f);
  EXPECT_EQ(r.screen.rowText(22).substr(44, 28), "PROGRAM HOLVENTA version 1.0");
}

// Blanks around the reply are dropped, then it must be exactly a capital Q. A small q, an empty
// line, N and QUIT therefore all print the label, and every reply still leads to the closing
// screen.
TEST(DataFileStep, OnlyACapitalQSkipsTheLabel) {
  struct Row {
    const char* reply;
    bool label;
  } rows[] = {{"Q", false}, {" Q ", false}, {"q", true}, {"", true}, {"N", true}, {"QUIT", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reply);
    DiskRun r;
    ASSERT_TRUE(r.run({"", "", "", row.reply}));
    // After Q the paper stays empty and no document was even opened, so skipping leaves nothing
    // behind in the printer.
    EXPECT_EQ(r.paper.lines(), row.label ? ExpectedLabel() : Rows{});
    EXPECT_EQ(r.paper.documents(), row.label ? Rows{"disk label"} : Rows{});
    EXPECT_EQ(r.screen.rowText(22).substr(44, 28), "PROGRAM HOLVENTA version 1.0");
  }
}

// The right side of the label stands at column 50 and the date begins at column 38. A field that
// has already passed its column moves what follows to the next line. The left side and its blanks
// take 8 columns, so a name of 41 ends at 49 and still gets its side, while one of 42 ends at 50
// and pushes the side down.
TEST(DiskLabel, LongFieldsEndTheLineBeforeTheirTab) {
  const std::string name41(41, 'N'), name42(42, 'N'), name72(72, 'N');
  struct Row {
    const char* name;
    void (*change)(AnswerSheet&);
    Rows lines;  // label lines 4 to 8 (from the path to the postal code), as printed
  } rows[] = {
      {"41 characters end at column 49",
       [](AnswerSheet& s) { s.fullName = std::string(41, 'N'); },
       {Sided("     l  A:\\JOM70501.LRG"), "     l  " + std::string(41, 'N') + "l",
        Sided("     l  12 MAIN STREET"), Sided("     l  MONTREAL,  Canada"),
        Sided(Padded("     l  H3C 3J7", 37) + "10-05-1991")}},
      {"a name of 42 characters puts the side on the next line",
       [](AnswerSheet& s) { s.fullName = std::string(42, 'N'); },
       {Sided("     l  A:\\JOM70501.LRG"), "     l  " + std::string(42, 'N'), Sided(""),
        Sided("     l  12 MAIN STREET"), Sided("     l  MONTREAL,  Canada"),
        Sided(Padded("     l  H3C 3J7", 37) + "10-05-1991")}},
      {"a name up to column 80 ends its line at once",
       [](AnswerSheet& s) { s.fullName = std::string(72, 'N'); },
       {Sided("     l  A:\\JOM70501.LRG"), "     l  " + std::string(72, 'N'), Sided(""),
        Sided("     l  12 MAIN STREET"), Sided("     l  MONTREAL,  Canada"),
        Sided(Padded("     l  H3C 3J7", 37) + "10-05-1991")}},
      {"a long path",
       [](AnswerSheet& s) { s.dataFileName = "A:\\" + std::string(40, 'P'); },
       {"     l  A:\\" + std::string(40, 'P'), Sided(""), Sided("     l  JOHN SMITH"),
        Sided("     l  12 MAIN STREET"), Sided("     l  MONTREAL,  Canada"),
        Sided(Padded("     l  H3C 3J7", 37) + "10-05-1991")}},
      {"street, and city with country",
       [](AnswerSheet& s) {
         // The street ends at column 8 + 45 = 53. City and country are one field with a comma and
         // two blanks between them: 8 + 20 + 3 + 19 = 50, one column too many, so the side of each
         // moves to a line of its own.
         s.streetAddress = std::string(45, 'S');
         s.city = std::string(20, 'C');
         s.country = std::string(19, 'K');
       },
       {Sided("     l  A:\\JOM70501.LRG"), Sided("     l  JOHN SMITH"),
        "     l  " + std::string(45, 'S'), Sided(""),
        "     l  " + std::string(20, 'C') + ",  " + std::string(19, 'K'), Sided(""),
        Sided(Padded("     l  H3C 3J7", 37) + "10-05-1991")}},
      {"a postal code of 29 characters",
       [](AnswerSheet& s) { s.postalCode = std::string(29, 'Z'); },
       {Sided("     l  A:\\JOM70501.LRG"), Sided("     l  JOHN SMITH"),
        Sided("     l  12 MAIN STREET"), Sided("     l  MONTREAL,  Canada"),
        Sided("     l  " + std::string(29, 'Z') + "10-05-1991")}},
      {"a postal code of 30 characters puts the date on the next line",
       [](AnswerSheet& s) { s.postalCode = std::string(30, 'Z'); },
       {Sided("     l  A:\\JOM70501.LRG"), Sided("     l  JOHN SMITH"),
        Sided("     l  12 MAIN STREET"), Sided("     l  MONTREAL,  Canada"),
        "     l  " + std::string(30, 'Z'), Sided(Blanks(37) + "10-05-1991")}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OrderRun r;
    // PrintDiskLabel is called directly here, without the data-file step that puts the drive in
    // front of the name, so the test supplies the full path. It must come before change(), which
    // replaces it in the long-path row.
    r.sheet.dataFileName = "A:\\JOM70501.LRG";
    row.change(r.sheet);
    PrintDiskLabel(r.printer, r.sheet);
    const Rows& printed = r.paper.lines();
    // The next checks cut three rows from each end. A shorter label stops the test here, before
    // those iterators could cross.
    ASSERT_GE(printed.size(), 8u);
    EXPECT_EQ(Rows(printed.begin() + 3, printed.end() - 3), row.lines);
    EXPECT_EQ(Rows(printed.end() - 3, printed.end()),
              (Rows{Blanks(5) + std::string(45, '_'), "", Blanks(22)}));
  }
}

// Every operation of the disk, and the printer during the label, failing once in turn.
TEST(DiskTrap, EachFailureShowsTheMessageAndStartsTheStepOver) {
  // A row describes either a disk failure, with op and n naming the nth such operation, or a
  // printer failure. In the printer rows n is 0, which switches the disk failure off and leaves op
  // without effect.
  struct Row {
    const char* name;
    Op op;
    int n;
    int paperLine;        // instead, the printer fails at this label line
    bool clockReadTwice;  // the failed pass read the time of day for line 4
  } rows[] = {
      {"create", Op::kCreate, 1, 0, false},
      {"the first line", Op::kLine, 1, 0, false},
      {"line 4", Op::kLine, 4, 0, true},
      {"the last line", Op::kLine, 202, 0, true},
      {"flush and rename", Op::kCommit, 1, 0, true},
      {"the listing", Op::kList, 1, 0, true},
      {"the first label line", Op::kCreate, 0, 1, true},
      {"the seventh label line", Op::kCreate, 0, 7, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DiskRun r;
    r.clock.setSeconds({5, 9});
    if (row.n > 0) r.drive.failAt(row.op, row.n, DiskFault::Kind::kDiskFull);
    if (row.paperLine > 0) r.paper.failAtLine(row.paperLine);
    // A disk failure comes before the listing's pause or at it; a printer failure after the
    // label offer.
    const bool printer = row.paperLine > 0;
    // A disk failure needs six lines: the step, the message, then a whole pass of four. A printer
    // failure first goes through the listing, the checklist and the label offer, which makes nine.
    std::vector<std::string> lines = {""};
    if (printer) lines.insert(lines.end(), {"", "", ""});
    lines.insert(lines.end(), {"", "", "", "", ""});
    ASSERT_TRUE(r.run(lines));
    EXPECT_TRUE(r.keys.finished());
    // Index of the line that answers the error message: right after the step's own pause for a
    // disk failure, or after all four pauses of the pass for a printer failure.
    const size_t message = printer ? 4 : 1;
    const Rows atMessage = r.windowAtLine(message);
    // The message appears at the cursor, so its row depends on how far the pass had got. It is
    // searched for instead of being expected on a fixed row, and its prompt must be on the row
    // just below.
    const auto shown = std::find(atMessage.begin(), atMessage.end(),
                                 "SERIOUS ERROR: PLACE AN UNPROTECTED FORMATTED DISK IN DRIVE A:");
    ASSERT_NE(shown, atMessage.end());
    ASSERT_NE(shown + 1, atMessage.end());
    EXPECT_EQ(*(shown + 1), " to continue press enter...?");
    EXPECT_EQ(r.windowAtLine(message + 1), kStepScreen);
    EXPECT_EQ(r.sheet.dataFileRetried, 1.0f);
    // The second pass starts with a name that already has its prefix, which must not be added
    // again.
    EXPECT_EQ(r.sheet.dataFileName, "A:\\JOM70501.LRG");
    const Rows file = FileLines(r.drive.files.at("JOM70501.LRG"));
    EXPECT_EQ(file[1], "A:\\JOM70501.LRG");
    EXPECT_EQ(file, r.expectedFile(row.clockReadTwice ? "12:00:09" : "12:00:05"));
    Rows label = ExpectedLabel();
    if (printer) label.insert(label.begin(), label.begin(), label.begin() + row.paperLine - 1);
    EXPECT_EQ(r.paper.lines(), label);
  }
}

// Keeps every file the drive holds when its listing is asked for.
struct WatchedDrive : FakeDrive {
  // Copies the file's content before handing the call on, because the next pass writes the same
  // name anew and the earlier version would be lost. A missing file is recorded as an empty
  // string, so seen has one entry for each listing asked for.
  DirectoryListing list(std::string_view path) override {
    const auto it = files.find("JOM70501.LRG");
    seen.push_back(it == files.end() ? "" : it->second);
    return FakeDrive::list(path);
  }
  std::vector<std::string> seen;
};

TEST(DiskTrap, TwoFailuresInARowAndAFileWrittenAgainWithTheNewTime) {
  DiskRun r;
  WatchedDrive drive;
  drive.failAt(Op::kCreate, 1, DiskFault::Kind::kNoDisk);
  drive.failAt(Op::kCreate, 2, DiskFault::Kind::kWriteProtected);
  r.paper.failAtLine(3);
  r.clock.setSeconds({10, 20});
  // step, message; step, message; step, listing, checklist, offer, message; step ... offer.
  ASSERT_TRUE(r.run({"", "", "", "", "", "", "", "", "", "", "", "", ""}, drive));
  EXPECT_TRUE(r.keys.finished());
  for (size_t step : {0u, 2u, 4u, 9u}) EXPECT_EQ(r.windowAtLine(step), kStepScreen) << step;
  // Only the third and fourth passes reach the listing. The two failed creates never read the
  // clock, so these passes get 10 and 20 seconds.
  ASSERT_EQ(drive.seen.size(), 2u);
  EXPECT_EQ(FileLines(drive.seen[0])[3], "12:00:10");
  EXPECT_EQ(FileLines(drive.seen[1])[3], "12:00:20");
  EXPECT_EQ(FileLines(drive.seen[1])[1], "A:\\JOM70501.LRG");
  EXPECT_EQ(drive.failures(), 2);
  EXPECT_EQ(r.paper.failures(), 1);
}

// The trap has no limit on attempts: with a name that can never be created, step and message
// alternate until the six typed lines run out, and the run ends by BreakPressed, not at the
// closing screen.
TEST(DiskTrap, ANameTheDiskRefusesFailsAtEveryAttempt) {
  DiskRun r;
  r.sheet.dataFileName = "JO*70501.LRG";
  EXPECT_FALSE(r.run({"", "", "", "", "", ""}));
  // Three passes have gone by and the prefix is still there just once.
  EXPECT_EQ(r.sheet.dataFileName, "A:\\JO*70501.LRG");
  for (size_t message : {1u, 3u, 5u}) {
    const Rows w = r.windowAtLine(message);
    // Index 13 is the last row but one of the fifteen-row window; the message's prompt takes the
    // row below it.
    EXPECT_EQ(w[13], "SERIOUS ERROR: PLACE AN UNPROTECTED FORMATTED DISK IN DRIVE A:") << message;
  }
  EXPECT_TRUE(r.drive.files.empty());
}

// A folder that appears while the first message stands: the disk is put in the drive.
struct DiskInsertedLater : FolderDrive {
  explicit DiskInsertedLater(const fs::path& p) : FolderDrive(p.string()), path(p) {}
  // The first call finds no folder, which FolderDrive reports as kNoDisk. The folder is then made
  // and the same fault passed on, so the trap still shows its message, and the next pass finds a
  // disk in place.
  std::unique_ptr<DriveFile> create(std::string_view name) override {
    try {
      return FolderDrive::create(name);
    } catch (const DiskFault& e) {
      EXPECT_EQ(e.kind, DiskFault::Kind::kNoDisk);
      fs::create_directory(path);
      throw;
    }
  }
  fs::path path;
};

TEST(DiskTrap, NoDiskUntilAfterTheFirstMessageOnARealFolder) {
  TempFolder t;
  // The folder A must not exist yet, otherwise the first create would succeed and no message would
  // appear.
  DiskInsertedLater drive(t.path / "A");
  DiskRun r;
  r.clock.setSeconds({3});
  ASSERT_TRUE(r.run({"", "", "", "", "", ""}, drive));
  EXPECT_EQ(r.windowAtLine(2), kStepScreen);
  EXPECT_EQ(r.windowAtLine(3)[6], "A:\\JOM70501.LRG");
  EXPECT_EQ(r.windowAtLine(3)[8], "A:\\");
  EXPECT_EQ(r.windowAtLine(3)[9], "JOM70501.LRG");
  // The free space of a real folder depends on the machine, so only the leading blank and the
  // closing words are compared, not the number.
  const std::string freeLine = r.windowAtLine(3)[10];
  EXPECT_EQ(freeLine.substr(freeLine.size() - 11), " Bytes free");
  EXPECT_EQ(freeLine[0], ' ');
  EXPECT_EQ(FileLines(ReadFile(t.path / "A" / "JOM70501.LRG")), r.expectedFile("12:00:03"));
  EXPECT_EQ(r.paper.lines(), ExpectedLabel());
}

// What a working printer prints for the summary report of `sheet`.
Rows ReportLines(const AnswerSheet& sheet) {
  // Works on a copy of the sheet and on a console and paper of its own, so neither the caller's
  // counters nor its printed lines change. Evaluate has to come before SummaryReport, which prints
  // the counters; the one ENTER is for the report's pause.
  OrderRun r;
  r.sheet = sheet;
  r.type({""});
  Evaluate(r.sheet);
  SummaryReport(r.console, r.sheet, r.printer);
  return r.paper.lines();
}

// Prints the letter alone on a fresh sink; it asks nothing, so no console or typed lines are
// needed.
Rows LetterLines(const AnswerSheet& sheet) {
  FakePrinterSink paper;
  Printer printer(paper);
  PrintOrderLetter(printer, sheet);
  return paper.lines();
}

TEST(PrinterTrap, AFailureDuringTheLetterPrintsTheReportAgainAndKeepsTheCorrectedAddress) {
  OrderRun r;
  const Rows report = ReportLines(r.sheet);
  AnswerSheet corrected = r.sheet;
  corrected.fullName = "JANE DOE";
  corrected.streetAddress = "1 RUE X";
  corrected.city = "QUEBEC";
  corrected.stateOrProvince = "QC";
  corrected.postalCode = "G1A 0A1";
  const Rows letter = LetterLines(corrected);
  // Lines are counted across documents, so this is the eighth line of the letter: the whole report
  // and seven letter lines are already on paper when the printer fails.
  r.paper.failAtLine(static_cast<int>(report.size()) + 8);
  // The report's pause, two pauses of the order step, Y to change the address, its five fields, N
  // to a further change, Y to the receipt, and the pause before printing.
  r.type({"", "", "", "Y", "JANE DOE", "1 RUE X", "QUEBEC", "QC", "G1A 0A1", "N", "Y", ""});
  // The message, then the report and the order step again. This time N leaves the address as
  // corrected and N refuses the receipt, which replaces the earlier Y.
  r.type({"", "", "", "", "N", "N", ""});
  EvaluateReportAndOrderLetter(r.console, r.sheet, r.printer);
  EXPECT_TRUE(r.keys.finished());
  EXPECT_EQ(r.windowAtLine(12),
            (Rows{Blanks(18) + "COMPLETE REPORT REQUEST STEP", "", "Prepare your printer...",
                  Blanks(5) + "Place a sheet in the printer and turn it on!", "",
                  "Press ENTER when ready?", "SERIOUS ERROR: HAVE YOUR PRINTER READY TO START",
                  "  press ENTER key to continue...", "?", "", "", "", "", "", ""}));
  EXPECT_EQ(r.windowAtLine(13), r.windowAtLine(0));  // the report screen and its pause again
  EXPECT_EQ(r.windowAtLine(14), r.windowAtLine(1));  // then the invitation
  EXPECT_EQ(r.windowAtLine(16)[3], "   JANE DOE");
  EXPECT_EQ(r.windowAtLine(16)[8], "   G1A 0A1");
  EXPECT_EQ(r.paper.lines(),
            With(With(report, Rows(letter.begin(), letter.begin() + 7)), With(report, letter)));
  EXPECT_EQ(r.sheet.wantsTaxReceipt, "N");
  // No drive prefix yet: the data-file step, which adds it, is not part of this call.
  EXPECT_EQ(r.sheet.dataFileName, "JOM70501.LRG");
}

// Lines of a file the printer sink wrote: UTF-8 and CR LF.
Rows PrintedLines(const fs::path& p) {
  return FileLines(ReadFile(p));
}

// The whole run, from the first question to the closing screen: the answers of the interview,
// the summary report, the order with a corrected address, the file on a
// real folder, and the label, on a real printer file.
TEST(WholeRun, WritesTheGoldenFileAndPrintsTheReportLetterAndLabel) {
  TempFolder t;
  fs::create_directory(t.path / "A");
  FolderDrive drive((t.path / "A").string());
  FilePrinterSink sink((t.path / "PRINTER.TXT").string());
  OrderRun r(false);
  // Drops the answers the fixture fills in, so what reaches the paper and the disk comes from the
  // typed interview.
  r.sheet = AnswerSheet{};
  r.type(
      {"JOHN SMITH", "12 MAIN STREET", "MONTREAL", "QUEBEC", "H3C 3J7", "C", "N", "1234567", "M"});
  // The sections after it as every end-to-end run answers them.
  const std::string sections = e2e::kProfileToHouseAnswers + e2e::HeatingToHabits("N");
  // Types one line for each carriage return: "40\r12\r" gives 40 and then 12, and two returns in a
  // row give an empty answer. Text after the last return would not be typed.
  for (size_t at = 0, end; (end = sections.find('\r', at)) != std::string::npos; at = end + 1) {
    r.keys.type(sections.substr(at, end - at));
  }
  r.type({""});  // the report's pause
  r.type({"", "", "Y", "JANE DOE", "1 RUE X", "QUEBEC", "QC", "G1A 0A1", "N", "Y", ""});
  r.type({"", "", "", ""});  // the data-file step, the listing, the checklist, the label offer
  // RunEnded, not BreakPressed, shows that the script was long enough to reach the closing screen;
  // the check after it shows that no line was left over.
  EXPECT_THROW(RunInterview(r.console, r.sheet, Devices{sink, drive}), RunEnded);
  EXPECT_TRUE(r.keys.finished());

  EXPECT_EQ(ReadFile(t.path / "A" / "JOM70501.LRG"),
            ReadFile(fs::path(HOLVENTA_SOURCE_DIR) / "quest/order/testdata/whole_run.LRG"));
  // The data file must be the only entry, with no unfinished or temporary file left beside it.
  EXPECT_EQ(Entries(t.path / "A"), (std::set<std::string>{"JOM70501.LRG"}));

  const Rows paper = PrintedLines(t.path / "PRINTER.TXT");
  const Rows report = ReportLines(r.sheet);
  // The paper holds the report, 53 letter lines and 11 label lines, in that order. The checks
  // below slice it by these counts, so the test stops here if the total differs.
  ASSERT_EQ(paper.size(), report.size() + 53 + 11);
  AnswerSheet letterSheet = r.sheet;
  letterSheet.dataFileName = "JOM70501.LRG";  // printed before the prefix was put on
  EXPECT_EQ(Rows(paper.begin() + report.size(), paper.end() - 11), LetterLines(letterSheet));
  EXPECT_EQ(paper[report.size() + 7], "from:JANE DOE");
  EXPECT_EQ(paper[report.size() + 21], Blanks(16) + "**   JOM70501.LRG   **");
  EXPECT_EQ(
      Rows(paper.end() - 11, paper.end()),
      (Rows{"  cut with scissors and stick on your disk with tape ", "",
            Blanks(5) + std::string(45, '_'), Sided("     l  A:\\JOM70501.LRG"),
            Sided("     l  JANE DOE"), Sided("     l  1 RUE X"), Sided("     l  QUEBEC,  Canada"),
            Sided(Padded("     l  G1A 0A1", 37) + "10-05-1991"), Blanks(5) + std::string(45, '_'),
            "", Blanks(22)}));
  EXPECT_EQ(r.screen.rowText(22).substr(44, 28), "PROGRAM HOLVENTA version 1.0");
}

}  // namespace
}  // namespace holventa
