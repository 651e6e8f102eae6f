#include "quest/interview.h"

#include <gtest/gtest.h>

#include "console/ends.h"
#include "quest/evaluation/evaluation.h"
#include "quest/evaluation/summary_report.h"
#include "testing/console_fixture.h"
#include "testing/fake_drive.h"
#include "testing/fake_printer_sink.h"
#include "testing/rows.h"

namespace holventa {
namespace {

using Lines = std::vector<std::string>;

// A printer that is off for its first `failures` lines, then prints.
struct PrinterOffFor : PrinterSink {
  explicit PrinterOffFor(int n) : failures(n) {}
  void writeLine(std::string_view line) override {
    if (failures > 0) {
      --failures;
      throw PrinterFault("printer not ready");
    }
    paper.writeLine(line);
  }
  int failures;
  FakePrinterSink paper;
};

// Answers of a smoker with symptoms, worst at work, who drinks well water.
AnswerSheet Answered() {
  AnswerSheet s;
  s.country = "France";
  s.smokes = "Y";
  s.otherSmokersAtHome = "N";
  s.householdSize = 3;
  s.roomCount = 5;
  s.symptomCells.fill(1);
  s.symptomsWorstAt = "W";
  s.houseAge = 30;
  s.petCount = 2;
  s.featherPillows = "Y";
  s.woodworkAtHome = "Y";
  s.nearHighway = "Y";
  s.attachedGarage = "Y";
  s.dishwasher = "Y";
  s.mildewSeen = "Y";
  s.drinkingWater = "P";
  s.parasites = "N";
  s.handWashesPerDay = 8;
  return s;
}

// The order step that follows the report under the same trap: its pauses, "N" to the address,
// "N" to the receipt.
const Lines kOrderAnswers = {"", "", "N", "N", ""};

struct ReportPhase : ConsoleFixture {
  AnswerSheet sheet = Answered();
  ReportPhase() { console.screenFrame(); }
  void run(PrinterSink& sink, const Lines& typed) {
    type(typed);
    type(kOrderAnswers);
    Printer printer(sink);
    EvaluateReportAndOrderLetter(console, sheet, printer);
  }
};

const Lines kReportScreen = {"",
                             "                SUMMARY REPORT",
                             "The summary report must be printed. You need a working printer "
                             "to continue.",
                             "",
                             " Turn on your printer and insert paper to continue.....",
                             " Press the enter key ......?"};
const Lines kMessage = {"SERIOUS ERROR: HAVE YOUR PRINTER READY TO START",
                        "  press ENTER key to continue...", "?"};

// The report and the order letter after it, as a working printer prints them.
Lines WholeReport() {
  ReportPhase phase;
  FakePrinterSink paper;
  phase.run(paper, {""});
  return paper.lines();
}

// The lines of the report alone.
size_t ReportLength() {
  ConsoleFixture f;
  AnswerSheet sheet = Answered();
  FakePrinterSink paper;
  Printer printer(paper);
  f.type({""});
  Evaluate(sheet);
  SummaryReport(f.console, sheet, printer);
  return paper.lines().size();
}

TEST(PrinterTrap, TheCountersOfTheAnswersArePrinted) {
  ReportPhase phase;
  FakePrinterSink paper;
  phase.run(paper, {""});
  EXPECT_EQ(phase.sheet.reportPrice, "220 francs ");
  EXPECT_EQ(paper.lines().at(20), "IMPORTANT");
  // Allergy sources: pets, feather pillows, woodwork (3 x 0.7 prints 2). Habits: more than one
  // pet. General sources: smoking, rooms, mildew, highway, garage, dishwasher (6 - 3 = 3, x 0.9
  // prints 3). Changes needed: mildew. Water: the private well.
  const Lines printed(paper.lines().begin() + 28, paper.lines().begin() + 45);
  EXPECT_EQ(printed,
            (Lines{"    2 sources of allergic problems for",
                   "      certain people (possibly other than you...!)", "",
                   "    1 personal habits that must be changed to improve your health...", "",
                   "    3 sources of environmental problems that can negatively affect your",
                   "      quality of life.", "",
                   "    1 answers telling us that your environment should need changes",
                   "      in the future...", "",
                   "    1  potential problem with the quality of your water.", "", "",
                   "ALWAYS REMEMBER that smoking is EXTREMELY TOXIC for smokers",
                   "and the people breathing in the surrounding air !", ""}));
  EXPECT_EQ(phase.sheet.reportLineCount, 4);
  EXPECT_TRUE(phase.keys.finished());
}

TEST(PrinterTrap, APrinterOffAtTheFirstLineShowsTheMessageUnderTheScreenAndStartsOver) {
  ReportPhase phase;
  PrinterOffFor printer(1);
  phase.run(printer, {"", "", ""});
  EXPECT_EQ(phase.windowAtLine(0), Window(kReportScreen));
  EXPECT_EQ(phase.windowAtLine(1), Window(With(kReportScreen, kMessage)));
  EXPECT_EQ(phase.windowAtLine(2), Window(kReportScreen));
  EXPECT_EQ(printer.paper.lines(), WholeReport());
  EXPECT_TRUE(phase.keys.finished());
  // The counters are not recomputed: the rule of the answers at home is counted once.
  EXPECT_EQ(phase.sheet.futureChangeCount, 1);
}

TEST(PrinterTrap, AsOftenAsThePrinterFailsTheReportStartsOver) {
  ReportPhase phase;
  PrinterOffFor printer(3);
  phase.run(printer, {"", "", "", "", "", "", ""});
  for (size_t attempt = 0; attempt < 3; ++attempt) {
    SCOPED_TRACE(attempt);
    EXPECT_EQ(phase.windowAtLine(2 * attempt), Window(kReportScreen));
    EXPECT_EQ(phase.windowAtLine(2 * attempt + 1), Window(With(kReportScreen, kMessage)));
  }
  EXPECT_EQ(phase.windowAtLine(6), Window(kReportScreen));
  EXPECT_EQ(printer.paper.lines(), WholeReport());
  EXPECT_TRUE(phase.keys.finished());
}

// A printer that fails once, at any line of the report: the paper holds what the failed
// attempt printed, then one whole report.
TEST(PrinterTrap, AFailureAtAnyLineLeavesItsLinesAndThenOneWholeReport) {
  const Lines whole = WholeReport();
  for (size_t n = 1; n <= ReportLength(); ++n) {
    SCOPED_TRACE("failing at line " + std::to_string(n));
    ReportPhase phase;
    FakePrinterSink paper;
    paper.failAtLine(static_cast<int>(n));
    phase.run(paper, {"", "x", ""});
    EXPECT_EQ(paper.lines(), With(Lines(whole.begin(), whole.begin() + (n - 1)), whole));
    EXPECT_EQ(paper.abandoned(), Lines{"summary report"});
    EXPECT_EQ(paper.documents(), (Lines{"summary report", "order letter"}));
    EXPECT_EQ(phase.windowAtLine(1), Window(With(kReportScreen, kMessage)));
    EXPECT_EQ(phase.sheet.pauseReply, "");
    EXPECT_TRUE(phase.keys.finished());
    // The count is never set back: the counted lines that the failed attempt finished (the
    // allergy sources, the habits, the environmental sources and the water, ending at lines 31,
    // 33, 36 and 41) count again.
    float finished = 0;
    for (size_t last : {31u, 33u, 36u, 41u}) finished += last < n ? 1.0f : 0.0f;
    EXPECT_EQ(phase.sheet.reportLineCount, 4 + finished);
  }
}

TEST(PrinterTrap, ThePauseAfterTheMessageStillRefusesAComma) {
  ReportPhase phase;
  PrinterOffFor printer(1);
  phase.run(printer, {"", "a,b", "", ""});
  EXPECT_EQ(
      phase.windowAtLine(2),
      Window(With(kReportScreen, {kMessage[0], kMessage[1], "? a,b", "Redo from start", "?"})));
  EXPECT_EQ(printer.paper.lines(), WholeReport());
}

// From the first question to the heating menu: the sections from the age to the house join the
// identity questions and the heating questions, each opening on its own cleared window.
TEST(Interview, TheSectionsFollowOneAnotherEachOnAClearedWindow) {
  ConsoleFixture w;  // bare: the interview draws the frame itself
  AnswerSheet sheet;
  FakePrinterSink paper;
  FakeDrive drive;
  w.type({// identity and location
          "JOHN SMITH", "12 MAIN STREET", "MONTREAL", "QUEBEC", "H3C 3J7", "C", "N", "20000", "M",
          // profile and smoking (from line 9)
          "40", "12", "8", "N", "N", "N",
          // household and symptoms (from line 15)
          "2", "6", "N", "Y", "3", "Y", "W",
          // work (from line 22)
          "CLERK", "O", "N", "N", "N", "Y", "",
          // house (from line 29)
          "Y", "30", "N", "Y", "Y", "R", "N"});
  // The script ends at the heating menu, where the keyboard ends the run.
  EXPECT_THROW(RunInterview(w.console, sheet, Devices{paper, drive}), BreakPressed);
  EXPECT_TRUE(w.keys.finished());
  ASSERT_EQ(w.keys.linesRead(), 37u);

  EXPECT_EQ(sheet.gender, "M");
  EXPECT_EQ(sheet.age, 40.0f);
  EXPECT_EQ(sheet.smokeDiscomfort, "N");
  EXPECT_EQ(sheet.householdSize, 3.0f);
  EXPECT_EQ(sheet.symptomsWorstAt, "W");
  EXPECT_EQ(sheet.jobDescription, "CLERK");
  EXPECT_EQ(sheet.coworkersAffected, "Y");
  EXPECT_EQ(sheet.houseAge, 30.0f);
  EXPECT_EQ(sheet.renovated, "N");
  EXPECT_EQ(sheet.kitchenFanUse, "R");
  EXPECT_EQ(sheet.bathroomFan, "N");
  EXPECT_EQ(sheet.bathroomFanUse, "");

  EXPECT_EQ(w.windowAtLine(9),
            Window(With(kNumberHint, {"", "Enter your age in years (1-140) ?"})));
  EXPECT_EQ(
      w.windowAtLine(15),
      Window(With(kNumberHint,
                  {"", "Besides yourself, how many people are living in your house (0-15)?"})));
  EXPECT_EQ(w.windowAtLine(22), Window({"Enter a short description of your job. Don't use commas.",
                                        "Ex: REAL-ESTATE AGENT", "?"}));
  EXPECT_EQ(
      w.windowAtLine(29),
      Window(With(kCapitalHint, {"Do you feel better after you have been out of your home for "
                                 "a while (Y/N)?"})));
  const Lines heating = w.windowAtLine(36);
  EXPECT_EQ(heating[1], "What sort of central heating system do you have in your house");
  EXPECT_EQ(w.rows(1, 1), Lines{std::string(25, ' ') + "ENVIRONMENTAL QUESTIONNAIRE"});
}

}  // namespace
}  // namespace holventa
