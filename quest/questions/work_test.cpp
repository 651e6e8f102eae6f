/*
 * Runs AskWork on typed answers and compares the answer sheet and the question window with what is
 * expected. The constants spell out the screens, and WorstAtWork prepares the sheet that lets the
 * questions start. The first test goes from the job to the closing pause, the second varies where
 * the symptoms are worst, and the third stops part-way to see which window comes next. Answers are
 * consumed in question order, so a question added or dropped shifts the typed lines and window
 * numbers after it.
 */
#include "quest/questions/work.h"

#include <gtest/gtest.h>

#include "quest/questions/section_fixture.h"

namespace holventa {
namespace {

const Rows kJobScreen = Window(
    {"Enter a short description of your job. Don't use commas.", "Ex: REAL-ESTATE AGENT", "?"});
// Kept apart from its screen because the answer is echoed after it: a test that types F expects
// this text plus " F" on the row.
const std::string kWorkplacePrompt =
    "Do you work in an Office, in a Factory or in a Workshop (O/F/W)?";
const Rows kWorkplaceScreen = Window(With(kCapitalHint, {kWorkplacePrompt}));
// Not wrapped in Window, because these rows are first added below an answered question; the
// leading empty string is the blank row between the two.
const Rows kProductLines = {
    "", "Then type in the name of the product or service made (ex:TOOLS FABRIC)", "?"};
const std::string kNoisePrompt = "Are there a lot of noises where you work (Y/N)?";
const Rows kNoiseScreen = Window(With(kCapitalHint, {kNoisePrompt}));
const Rows kChemicalsQuestion = Window(With(kCapitalHint, {"Do you work with chemicals (Y/N)?"}));
// Left without Window because the prompts below it grow by one row for each name typed; the last
// empty string keeps a blank row above the first question mark.
const Rows kChemicalsList = {"For the next questions, you will be allowed to type four",
                             "chemicals (and their uses) used where you work.",
                             "Write the exact name(s)",
                             "If you've finished, just press the ENTER key",
                             "Example: CALCIUM CHLORIDE USED TO MELT ICE",
                             "You can't insert commas (,) in your answers.",
                             ""};
// Leading blanks count in the comparison, since only trailing ones are dropped from the rows read
// back, so the 23 blanks before the question mark must match exactly.
const Rows kDustScreen =
    Window(With(kCapitalHint, {"Is there often dust in your working area ?",
                               "Enter the fact which best corresponds to "
                               "your work area:",
                               "        Wood dust (W)", "        Chemical fumes (C)",
                               "        Soldering fumes (S)", "        other kind of Dust (D)",
                               "        other Kind of fumes (K)", "        No dust, no fumes (N)",
                               "        dust And fumes (A)", std::string(23, ' ') + "?"}));
const Rows kCoworkersScreen =
    Window(With(kCapitalHint, {"Are there other persons affected by symptoms like yours (Y/N) ?"}));
const Rows kRecommendation =
    Window({"", "If you order a COMPLETE REPORT, we'll send you some good and pertinent infor-",
            "mation concerning health problems that can be related to your working",
            "                     conditions...", "", "", "To continue, press the ENTER key."});

// As Household leaves the sheet for a user whose symptoms are worst at work.
void WorstAtWork(AnswerSheet& s) {
  s.symptomCells.fill(1.0f);
  s.symptomsWorstAt = "W";
}

TEST(Work, AFactoryWorkerWithChemicalsStoresEachAnswerUnderItsScreen) {
  SectionRun w;
  WorstAtWork(w.sheet);
  w.run(AskWork,
        {"CARPENTER", "F", "TOOLS", "Y", "Y", "ACETONE USED TO CLEAN", "GLUE", "", "W", "N", "ok"});
  EXPECT_TRUE(w.ended);
  EXPECT_EQ(w.sheet.jobDescription, "CARPENTER");
  EXPECT_EQ(w.sheet.workplaceKind, "F");
  EXPECT_EQ(w.sheet.productMade, "TOOLS");
  EXPECT_EQ(w.sheet.noisyWorkplace, "Y");
  EXPECT_EQ(w.sheet.worksWithChemicals, "Y");
  // Names start at index 1, and the two elements left out of the braces are empty strings: the
  // empty third answer ended the list without filling [3].
  EXPECT_EQ(w.sheet.chemicals, (std::array<std::string, 5>{"", "ACETONE USED TO CLEAN", "GLUE"}));
  EXPECT_EQ(w.sheet.workAreaDust, "W");
  EXPECT_EQ(w.sheet.officeBuilding, "");
  EXPECT_EQ(w.sheet.coworkersAffected, "N");
  EXPECT_EQ(w.sheet.pauseReply, "ok");

  EXPECT_EQ(w.windowAtLine(0), kJobScreen);
  EXPECT_EQ(w.windowAtLine(1), kWorkplaceScreen);
  // The product question joins the workplace screen, with its answer F still on show, instead of
  // opening a new one.
  EXPECT_EQ(w.windowAtLine(2),
            Window(With(With(kCapitalHint, {kWorkplacePrompt + " F"}), kProductLines)));
  EXPECT_EQ(w.windowAtLine(3), kNoiseScreen);
  EXPECT_EQ(w.windowAtLine(4), kChemicalsQuestion);
  EXPECT_EQ(w.windowAtLine(5), Window(With(kChemicalsList, {"?"})));
  EXPECT_EQ(w.windowAtLine(7),
            Window(With(kChemicalsList, {"? ACETONE USED TO CLEAN", "? GLUE", "?"})));
  EXPECT_EQ(w.windowAtLine(8), kDustScreen);
  EXPECT_EQ(w.windowAtLine(9), kCoworkersScreen);
  EXPECT_EQ(w.windowAtLine(10), kRecommendation);
}

TEST(Work, OnlyWorkGetsTheQuestionsAndOnlyHomeMissesTheRecommendation) {
  SectionRun home;
  home.sheet.symptomCells.fill(1.0f);
  home.sheet.symptomsWorstAt = "H";
  // Puts text on the screen first, so that the blank window expected below shows that the section
  // clears it even when it asks nothing.
  home.console.line("the last answer of the household questions");
  home.run(AskWork, {});
  EXPECT_TRUE(home.ended);
  EXPECT_EQ(home.keys.linesRead(), 0u);
  EXPECT_EQ(home.rows(6, 20), Window({}));

  SectionRun notAsked;
  notAsked.sheet.symptomCells.fill(1.0f);
  notAsked.run(AskWork, {""});
  EXPECT_TRUE(notAsked.ended);
  // An empty symptomsWorstAt skips the questions but still leads to the recommendation, so the one
  // empty line typed answers its pause.
  EXPECT_EQ(notAsked.windowAtLine(0), kRecommendation);
  EXPECT_EQ(notAsked.sheet.jobDescription, "");
  EXPECT_EQ(notAsked.sheet.workplaceKind, "");

  SectionRun atHome;
  WorstAtWork(atHome.sheet);
  atHome.sheet.symptomsWorstAt = "M";
  atHome.run(AskWork, {});
  EXPECT_EQ(atHome.windowAtLine(0), kJobScreen);
}

TEST(Work, EachAnswerLeadsToTheWindowThatFollows) {
  using Chemicals = std::array<std::string, 5>;
  // The array is copied into the returned check, which runs after this parameter is gone.
  auto chemicals = [](Chemicals v) {
    return [v](const AnswerSheet& s) { EXPECT_EQ(s.chemicals, v); };
  };
  // Job, office, no noise, chemicals: the next answer typed is the first chemical. Choosing an
  // office avoids the product question.
  const std::vector<std::string> toChemicals = {"J", "O", "N", "Y"};
  // Each row gives its name, the answers typed, the window expected next and, for some, a check of
  // the sheet. A refused noise answer goes back one question further for a factory: after F,
  // TOOLS, y the product is asked again, and FABRIC overwrites TOOLS; after O, y only the noise
  // question returns.
  CheckRefusals(
      AskWork, WorstAtWork,
      {
          {"a comma in the job: Redo from start, the question mark again",
           {"SALES, RETAIL"},
           Window({"Enter a short description of your job. Don't use commas.",
                   "Ex: REAL-ESTATE AGENT", "? SALES, RETAIL", "Redo from start", "?"})},
          {"an empty job description is taken", {""}, kWorkplaceScreen},
          {"'f' at the workplace: the question again, no message",
           {"J", "f"},
           kWorkplaceScreen,
           [](const AnswerSheet& s) { EXPECT_EQ(s.workplaceKind, ""); }},
          {"an office skips the product",
           {"J", "O"},
           kNoiseScreen,
           [](const AnswerSheet& s) { EXPECT_EQ(s.productMade, ""); }},
          {"a workshop asks it",
           {"J", "W"},
           Window(With(With(kCapitalHint, {kWorkplacePrompt + " W"}), kProductLines))},
          {"factory, noise 'y': the product again below the refused answer",
           {"J", "F", "TOOLS", "y"},
           Window(With(With(kCapitalHint, {kNoisePrompt + " y"}), kProductLines)),
           [](const AnswerSheet& s) { EXPECT_EQ(s.noisyWorkplace, ""); }},
          {"the new product replaces the first",
           {"J", "F", "TOOLS", "y", "FABRIC"},
           kNoiseScreen,
           [](const AnswerSheet& s) { EXPECT_EQ(s.productMade, "FABRIC"); }},
          {"office, noise 'y': the noise question again", {"J", "O", "y"}, kNoiseScreen},
          {"'y' at chemicals: the question again", {"J", "O", "N", "y"}, kChemicalsQuestion},
          {"no chemicals: the work area follows", {"J", "O", "N", "N"}, kDustScreen, chemicals({})},
          {"an empty first chemical leaves all four empty", With(toChemicals, {""}), kDustScreen,
           chemicals({})},
          {"three names and an empty answer fill three", With(toChemicals, {"A", "B", "C", ""}),
           kDustScreen, chemicals({"", "A", "B", "C", ""})},
          {"four names fill all four, with no fifth prompt",
           With(toChemicals, {"A", "B", "C", "D"}), kDustScreen,
           chemicals({"", "A", "B", "C", "D"})},
          {"work area 'P' shows the whole screen again",
           {"J", "O", "N", "N", "P"},
           kDustScreen,
           [](const AnswerSheet& s) {
             EXPECT_EQ(s.workAreaDust, "");
             EXPECT_EQ(s.officeBuilding, "");
           }},
          {"work area 'w' likewise", {"J", "O", "N", "N", "w"}, kDustScreen},
          {"'y' at coworkers: the question again",
           {"J", "O", "N", "N", "A", "y"},
           kCoworkersScreen},
          {"'Y' at coworkers: the recommendation",
           {"J", "O", "N", "N", "A", "Y"},
           kRecommendation,
           [](const AnswerSheet& s) {
             EXPECT_EQ(s.workAreaDust, "A");
             EXPECT_EQ(s.coworkersAffected, "Y");
           }},
      });
}

}  // namespace
}  // namespace holventa
