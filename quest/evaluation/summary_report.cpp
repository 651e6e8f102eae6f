/*
 * Asks for the printer on screen, then prints the report from counters that Evaluate must already
 * have put in the sheet. Fixed text surrounds blocks that appear only when their indicators and
 * symptom cells are above zero. Finished blocks of findings add to `reportLineCount`, which
 * decides whether the report says that nothing was found. That count lives in the sheet and is not
 * reset here, so it carries over when the caller starts the report again after a printer failure.
 */
#include "quest/evaluation/summary_report.h"

#include <cmath>
#include <string>

#include "console/rounding.h"
#include "quest/screens/opening_steps.h"

namespace holventa {
namespace {

void ReportScreen(Console& c, AnswerSheet& s) {
  ClearAndBlankLine(c);
  c.line(Indented(16, "SUMMARY REPORT"));
  c.line("The summary report must be printed. You need a working printer to continue.");
  c.blankLine();
  c.line(Indented(1, "Turn on your printer and insert paper to continue....."));
  s.pauseReply = c.ask(Indented(1, "Press the enter key ......"));
}

// Twenty lines that do not depend on the answers. The interview test finds the first conditional
// line at index 20, so a line added or removed here shifts its expectations.
void Head(Printer& p) {
  p.line();
  p.line(Indented(29, "SUMMARY REPORT"));
  p.line(Indented(31, "(HOLVENTA)"));
  p.line();
  p.line(Indented(16, "on the personal environment of the user"));
  p.line();
  p.line("IMPORTANT:  THE RELIABILITY OF THIS REPORT DEPENDS ON HOW WELL YOU ANSWERED");
  p.line("THE QUESTIONS OF THIS PROGRAM...");
  p.line();
  p.line(Indented(20, "bad answers = less reliable report"));
  p.line();
  p.line("THIS REPORT CANNOT IN ANY WAY BE TAKEN AS A LEGAL DOCUMENT FOR ");
  p.line("LAW SUITS, OR LEGAL PROCEEDINGS");
  p.line(Indented(18, "...THIS REPORT'S ONLY AIM IS TO HELP USERS"));
  p.line("BETTER UNDERSTAND THEIR ENVIRONMENT AS AN ENTITY THAT INFLUENCES");
  p.line("THEIR WELLBEING AND THEIR QUALITY OF LIFE.");
  p.line();
  p.line("The answers you gave to this program are used as INDICATORS");
  p.line("of the following environmental problems:");
  p.line();
}

// Decides both the opening notice and the closing remark about job hazards, so the two appear
// together or not at all.
bool WorstAtWork(const AnswerSheet& s) {
  return s.symptomsWorstAt == "W" || s.symptomsWorstAt == "M";
}

void PrintedReport(AnswerSheet& s, Printer& p) {
  Head(p);
  if (WorstAtWork(s)) {
    p.line("IMPORTANT");
    p.line("You wrote that your health problems affect you most at work.");
    p.line("If you order a written report, you will receive general");
    p.line("information on some of the possible risks of your job.");
    p.line();
    p.line();
    p.line("The following was deducted from your personal environment.");
    p.line();
  }
  // Needs both the count and the symptom. A count of 1 scales to 0.7 and prints 1, so this block
  // does not announce 0 sources; 3 scales to 2.1 and prints 2. The tab and the number leave the
  // line open, and the text after them ends it.
  if (s.indicators[2] > 0.0f && s.symptomCells[1] > 0.0f) {
    p.tab(4);
    p.number(Scaled(s.indicators[2], 0.7f));
    p.line("sources of allergic problems for");
    p.tab(7);
    p.line("certain people (possibly other than you...!)");
    p.line();
    // Added only after the block's last line, so a block cut short by a printer failure is not
    // counted, while one that finished counts again on the next attempt.
    s.reportLineCount += 1;
  }
  if (s.indicators[15] > 0.0f) {
    p.tab(4);
    p.number(s.indicators[15]);
    p.line("personal habits that must be changed to improve your health...");
    p.line();
    s.reportLineCount += 1;
  }
  if (s.indicators[10] > 0.0f) {
    p.tab(4);
    p.number(s.indicators[10]);
    p.line("indicators of links between your personal environment and your");
    p.tab(7);
    p.line("health problems. ");
    p.line();
    s.reportLineCount += 1;
  }
  // Depends on the symptom alone, not on the difference, so the block can print 0 and still counts
  // as a finding. With 6 general and 3 allergy sources the difference is 3, which scales to 2.7
  // and prints 3.
  if (s.symptomCells[5] > 0.0f) {
    // More allergy sources than general ones would make a negative count of sources, which no
    // report can mean: such a difference prints 0.
    const float difference = s.indicators[14] - s.indicators[2];
    p.tab(4);
    p.number(difference < 0.0f ? 0.0f : Scaled(difference, 0.9f));
    p.line("sources of environmental problems that can negatively affect your");
    p.tab(7);
    p.line("quality of life.");
    p.line();
    s.reportLineCount += 1;
  }
  // Leaves `reportLineCount` alone. Its condition includes that of the block above, which has
  // already counted, so the "Bravo" text cannot follow it.
  if (s.symptomCells[5] > 0.0f && s.futureChangeCount > 0.0f) {
    p.tab(4);
    p.number(s.futureChangeCount);
    p.line("answers telling us that your environment should need changes");
    p.tab(7);
    // No blank line of its own: the water line's leading one, or the blank line after the
    // counted lines, follows.
    p.line("in the future...");
  }
  if (s.symptomCells[4] > 0.0f && s.indicators[12] > 0.0f) {
    p.line();
    p.tab(4);
    p.number(s.indicators[12]);
    p.line(" potential problem with the quality of your water.");
    p.line();
    s.reportLineCount += 1;
  }
  // The exact comparison is sound because the report only ever adds whole ones. A count left by a
  // failed attempt does not change the outcome either: the block that raised it depends on answers
  // that stay the same, so it prints again.
  if (s.reportLineCount == 0.0f) {
    p.line("Bravo ! Your environment seems to be perfect... We didn't find any");
    p.line("problems related to your environment !");
    p.line();
  }
  p.line();
  if (s.smokes == "Y" || s.otherSmokersAtHome == "Y") {
    p.line("ALWAYS REMEMBER that smoking is EXTREMELY TOXIC for smokers");
    p.line("and the people breathing in the surrounding air !");
    p.line();
  }
  p.line("INTERPRETATION OF THE RESULTS:");
  p.line();
  p.line("The following remarks must be consulted to understand this brief report:");
  p.line();
  p.line("One or many clues can prove that an important problem exists which needs");
  p.line("to be resolved.");
  // The same test as the habits block above, so this remark appears only when that count was
  // printed.
  if (s.indicators[15] > 0.0f) {
    p.line();
    p.line("Some habits can be very harmfull to your health and sometimes only");
    p.line("small changes need to be made to correct the situation...");
  }
  p.line();
  p.line(std::string(75, '-'));
  p.line("If the report provided some clues showing environmental problem(s), you");
  p.line("should order a complete report at our laboratories, which would provide");
  p.line("you:");
  p.tab(6);
  p.line("- A lot of pertinent information about details of your problems,");
  p.tab(6);
  p.line("- Each problem will be sorted in a priority order to help you find");
  p.tab(8);
  p.line("which problems are the most important ones to solve.");
  p.tab(6);
  p.line("- Each bad habit will be briefly described and suggested solutions.");
  p.tab(6);
  p.line("- Easy and helpful solutions will be mentioned for each problem.");
  if (WorstAtWork(s)) {
    p.tab(6);
    p.line("- Information will be provided about some general health hazards of");
    p.tab(8);
    p.line("your job.");
  }
  p.line(std::string(76, '-'));
}

}  // namespace

// Both operands are widened before multiplying. In single precision 5 x 0.7f would itself round to
// 3.5, and rounding halves away from zero would then print 4 instead of 3.
float Scaled(float count, float factor) {
  // Exact: a float times a small whole number fits a double. No product of a whole count and
  // these factors falls on a half, so how halves would go does not arise.
  return static_cast<float>(RoundHalfAway(static_cast<double>(count) * static_cast<double>(factor)));
}

void SummaryReport(Console& c, AnswerSheet& sheet, Printer& printer) {
  ReportScreen(c, sheet);
  // From here on a printer failure is caught by the printer trap (see RunInterview).
  printer.beginDocument("summary report");
  // A PrinterFault thrown in here skips endDocument and the final clearing. The caller's trap then
  // abandons the document and calls this function again, beginning with the report screen.
  PrintedReport(sheet, printer);
  printer.endDocument();
  ClearAndBlankLine(c);
}

}  // namespace holventa
