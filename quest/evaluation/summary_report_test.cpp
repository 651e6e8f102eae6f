/*
 * Prints reports into a fake printer sink and checks the lines that arrive there, along with the
 * screen shown before and after. Each test fills a sheet with counters by hand instead of running
 * the evaluation, so the report is tested on its own. Whole reports are compared with golden
 * files; the remaining tests look at single blocks, their scaled numbers and the running count of
 * blocks.
 */
#include "quest/evaluation/summary_report.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "testing/console_fixture.h"
#include "testing/fake_printer_sink.h"

namespace holventa {
namespace {

using Lines = std::vector<std::string>;

// A sheet as the questionnaire leaves it (all six symptom flags set), with the counters the
// evaluation would have given.
AnswerSheet Counted() {
  // With all flags set, the block of environmental sources prints in every report from this sheet,
  // even with a count of 0. The answers "N", "N" and "H" keep the smoking reminder and the work
  // passages out until a test asks for them.
  AnswerSheet s;
  s.symptomCells.fill(1);
  s.smokes = "N";
  s.otherSmokersAtHome = "N";
  s.symptomsWorstAt = "H";
  return s;
}

struct ReportRun : ConsoleFixture {
  // Declared before `printer`, which is built from it: members are constructed in the order of
  // declaration.
  FakePrinterSink paper;
  Printer printer{paper};

  ReportRun() { console.screenFrame(); }
  Lines print(AnswerSheet& s) {
    // The reply must be waiting before the call, because the report screen asks for it before
    // anything is printed.
    type({""});
    SummaryReport(console, s, printer);
    return paper.lines();
  }
};

// Takes the sheet by value, so the blocks counted during the run do not reach the caller's sheet.
// Tests can therefore print the same sheet several times, each time from the same
// `reportLineCount`.
Lines Print(AnswerSheet s) {
  ReportRun run;
  return run.print(s);
}

Lines Golden(const std::string& name) {
  std::ifstream in(std::string(HOLVENTA_SOURCE_DIR) + "/quest/evaluation/testdata/" + name);
  // Does not stop the run: a file that cannot be opened yields an empty list, and the comparison
  // with the report fails as well.
  EXPECT_TRUE(in) << name;
  Lines lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The line of a block that starts with its number field, or "" when the block is not printed.
std::string LineWith(const Lines& lines, const std::string& text) {
  // Returns the first match as a whole line, so a caller can check the indent and the number in
  // front of the text.
  for (const std::string& l : lines) {
    if (l.find(text) != std::string::npos) return l;
  }
  return "";
}

// Counts lines, not occurrences: a line that holds the text twice adds 1.
int Count(const Lines& lines, const std::string& text) {
  int n = 0;
  for (const std::string& l : lines) n += l.find(text) != std::string::npos ? 1 : 0;
  return n;
}

TEST(SummaryReport, ScreenAndPauseBeforeThePrintingAndAClearAfterIt) {
  ReportRun run;
  AnswerSheet s = Counted();
  // Types its own reply instead of using `print`, to show that any text passes the pause and is
  // kept.
  run.type({"anything"});
  SummaryReport(run.console, s, run.printer);
  EXPECT_EQ(run.windowAtLine(0),
            (Lines{"", "                SUMMARY REPORT",
                   "The summary report must be printed. You need a working "
                   "printer to continue.",
                   "", " Turn on your printer and insert paper to continue.....",
                   " Press the enter key ......?", "", "", "", "", "", "", "", "", ""}));
  // The 29 characters include the blank after the question mark, which the window rows above do
  // not show.
  EXPECT_EQ(run.keys.screenAtLine(0).rowText(11).substr(0, 29), " Press the enter key ......? ");
  EXPECT_EQ(s.pauseReply, "anything");
  // After the printing: the window cleared and a blank line, the cursor on its second row.
  EXPECT_EQ(run.rows(6, 20), Lines(15, ""));
  EXPECT_EQ(run.screen.cursorRow(), 7);
  EXPECT_EQ(run.screen.cursorCol(), 1);
}

TEST(SummaryReport, WholeReportsMatchTheirGoldenFilesLineForLine) {
  struct Row {
    const char* golden;
    AnswerSheet sheet;
    float countedBlocks;
  };
  // Five blocks are counted: allergy sources, habits, links, environmental sources and water. The
  // future changes print too but do not count. The scaled numbers are 5 x 0.7 giving 3, and 20 - 5
  // = 15 times 0.9 giving 13.
  AnswerSheet work = Counted();  // every counted line, work and smoking
  work.symptomsWorstAt = "W";
  work.smokes = "Y";
  work.indicators[2] = 5;
  work.indicators[15] = 3;
  work.indicators[10] = 2;
  work.indicators[14] = 20;
  work.indicators[12] = 1;
  work.futureChangeCount = 4;
  AnswerSheet home = Counted();  // the sources and the future changes; no habits, no smoking
  home.indicators[14] = 7;
  home.futureChangeCount = 2;
  // Starts from a plain sheet, not from `Counted`, because a set flag 5 would print a counted
  // block and suppress "Bravo". The other smokers show that the reminder still follows.
  AnswerSheet bravo;  // no counted block at all
  bravo.otherSmokersAtHome = "Y";
  const Row rows[] = {
      {"report_work_smoker.txt", work, 5},
      {"report_home.txt", home, 1},
      {"report_bravo.txt", bravo, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.golden);
    // The rows are const and the report adds to the sheet's count, so it works on a copy.
    AnswerSheet s = row.sheet;
    ReportRun run;
    EXPECT_EQ(run.print(s), Golden(row.golden));
    EXPECT_EQ(s.reportLineCount, row.countedBlocks);
  }
}

TEST(SummaryReport, AllergySourcesAreScaledBy0Point7AndNeedTheAllergyFlag) {
  const std::string text = "sources of allergic problems for";
  // Indexed by the count. The telling entry is 5: the exact product is just below 3.5 and prints
  // 3, where a product rounded to 3.5 would print 4.
  const char* printed[] = {"", "1", "1", "2", "3", "3", "4", "5", "6", "6"};
  for (int count = 0; count <= 9; ++count) {
    SCOPED_TRACE(count);
    AnswerSheet s = Counted();
    s.indicators[2] = static_cast<float>(count);
    s.indicators[14] = 20;
    const std::string expected =
        count == 0 ? "" : "    " + std::string(printed[count]) + " " + text;
    EXPECT_EQ(LineWith(Print(s), text), expected);
  }
  // The allergy sources also need the allergy flag of the symptoms.
  AnswerSheet s = Counted();
  s.indicators[2] = 3;
  s.symptomCells[1] = 0;
  EXPECT_EQ(LineWith(Print(s), text), "");
}

TEST(SummaryReport, EnvironmentalSourcesAreScaledBy0Point9AndNeverNegative) {
  const std::string text = "sources of environmental problems that can negatively affect your";
  // The counts 5, 15, 25 and 35 lie just below a half once multiplied by 0.9f, so they must round
  // down: 25 gives 22.4999994 and prints 22.
  struct Row {
    float general;
    float allergy;
    const char* printed;
  } rows[] = {
      {1, 0, "1"},
      {4, 0, "4"},
      {5, 0, "4"},
      {10, 0, "9"},
      {15, 0, "13"},
      {20, 0, "18"},
      {25, 0, "22"},
      {35, 0, "31"},
      {40, 0, "36"},
      {18, 3, "13"},
      {0, 0, "0"},
      {3, 3, "0"},
      // More allergy sources than general ones: no negative count of sources.
      {0, 2, "0"},
      {3, 8, "0"},
      {0, 9, "0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.general) + " - " + std::to_string(row.allergy));
    AnswerSheet s = Counted();
    s.indicators[14] = row.general;
    s.indicators[2] = row.allergy;
    // The line is expected in every row, also where the number is 0, because the block depends on
    // the flag alone.
    EXPECT_EQ(LineWith(Print(s), text), "    " + std::string(row.printed) + " " + text);
  }
}

TEST(SummaryReport, TheWaterLineFollowsTheFutureChangesOrABlankLine) {
  AnswerSheet s = Counted();
  s.indicators[12] = 1;
  s.futureChangeCount = 3;
  Lines lines = Print(s);
  auto at = std::find(lines.begin(), lines.end(), "      in the future...");
  // Stops the test when the line is missing; otherwise the range below would start at the end of
  // the list and run past it.
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(Lines(at, at + 5),
            (Lines{"      in the future...", "",
                   "    1  potential problem with the quality of your water.", "", ""}));
  // Without answers calling for changes, the water line follows the sources' blank line.
  s.futureChangeCount = 0;
  lines = Print(s);
  at = std::find(lines.begin(), lines.end(), "      quality of life.");
  ASSERT_NE(at, lines.end());
  // Two blank lines stand before the water line here: the one that closes the sources and the
  // water block's own leading one.
  EXPECT_EQ(Lines(at, at + 6),
            (Lines{"      quality of life.", "", "",
                   "    1  potential problem with the quality of your water.", "", ""}));
  // No water line without the flag of its symptoms.
  s.symptomCells[4] = 0;
  EXPECT_EQ(Count(Print(s), "potential problem"), 0);
}

TEST(SummaryReport, WorkSmokingAndHabitBlocksFollowTheirAnswers) {
  struct Row {
    const char* name;
    const char* worstAt;
    const char* smokes;
    const char* others;
    float habits;
    // How many matching lines are expected, 0 or 1. The "both" row expects a single reminder
    // although both smoking answers are "Y".
    int work, reminder, habitLines;
  } rows[] = {
      {"worst at work", "W", "N", "N", 0, 1, 0, 0},
      {"work done at home", "M", "N", "N", 0, 1, 0, 0},
      {"worst at home", "H", "N", "N", 0, 0, 0, 0},
      {"not said", "", "N", "N", 0, 0, 0, 0},
      {"a smoker", "H", "Y", "N", 0, 0, 1, 0},
      {"other smokers", "H", "N", "Y", 0, 0, 1, 0},
      {"both", "H", "Y", "Y", 0, 0, 1, 0},
      {"two habits", "H", "N", "N", 2, 0, 0, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AnswerSheet s = Counted();
    s.symptomsWorstAt = row.worstAt;
    s.smokes = row.smokes;
    s.otherSmokersAtHome = row.others;
    s.indicators[15] = row.habits;
    const Lines lines = Print(s);
    EXPECT_EQ(Count(lines, "You wrote that your health problems affect you most at work."),
              row.work);
    // The second work passage, near the end of the report, has to agree with the first.
    EXPECT_EQ(Count(lines, "general health hazards of"), row.work);
    EXPECT_EQ(Count(lines, "ALWAYS REMEMBER that smoking is EXTREMELY TOXIC"), row.reminder);
    EXPECT_EQ(Count(lines, "Some habits can be very harmfull"), row.habitLines);
    EXPECT_EQ(Count(lines, "personal habits that must be changed"), row.habitLines);
  }
}

// Uses one sheet for two runs, passed by reference, so the count carries over as it does when a
// report starts over. Each run has its own paper, so the second search sees only the second
// report.
TEST(SummaryReport, CountedBlocksAddUpAcrossAttemptsAndBravoNeedsNoneCounted) {
  AnswerSheet s = Counted();
  s.indicators[15] = 1;
  s.indicators[10] = 1;
  ReportRun first;
  first.print(s);
  EXPECT_EQ(s.reportLineCount, 3);  // habits, links, environmental sources
  ReportRun again;
  EXPECT_EQ(Count(again.print(s), "Bravo !"), 0);
  EXPECT_EQ(s.reportLineCount, 6);
  // Bravo only when no counted block is printed in a report from a count of 0.
  AnswerSheet none;
  // This sheet has no flags and no counters set, so not even the sources block is counted.
  EXPECT_EQ(Count(Print(none), "Bravo ! Your environment seems to be perfect"), 1);
}

}  // namespace
}  // namespace holventa
