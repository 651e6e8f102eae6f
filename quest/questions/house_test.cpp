/*
 * Runs AskHouse on scripted answers and compares whole question windows, not single rows, so
 * leftovers of an earlier question or a correction that should be gone make a test fail. The
 * expected screens are put together from row lists at the top, because several questions appear
 * below different rows depending on what was typed before. One test follows the longest route
 * through the section; the other stops after short scripts to check limits, refusals and skipped
 * questions.
 */
#include "quest/questions/house.h"

#include <gtest/gtest.h>

#include "quest/questions/section_fixture.h"

namespace holventa {
namespace {

const Rows kBetterScreen = Window(With(
    kCapitalHint, {"Do you feel better after you have been out of your home for a while (Y/N)?"}));
// The space before the question mark comes from the prompt text in AskHouse, which ends in one.
const std::string kAgePrompt = "Enter the approximate age of your house (0-1500) ?";
const Rows kAgeScreen = Window(With(kNumberHint, {kAgePrompt}));
// Kept as bare rows without Window, since they are expected in two places: below the answered age
// on first showing, and below the correction after a refused letter.
const Rows kRenovationLines = {"", "Has the house been renovated",
                               " ... or had its windows replaced,",
                               " ... or had more insulation installed in the last 19 years (Y/N)?"};
const Rows kInsulationScreen =
    Window({"", "Does your house seem well insulated from heat or cold (Y/N) ?"});
const std::string kKitchenPrompt = "air outside (Y/N) ?";
// Leaves out the prompt row, so that it can be added either still waiting or with the typed Y
// behind it.
const Rows kKitchenFan = {"",
                          "In the kitchen, is there a fan which evacuates the polluted [vitiated]"};
const Rows kKitchenUseLines = {"", "Do you use this fan often when you cook",
                               "(O for Often, R for Rarely) (O/R) ?"};
const std::string kBathroomPrompt = "...where you take a shower or bath (Y/N)?";
const Rows kBathroomFan = {"", "Is there a fan in the bathroom..."};
const std::string kDots = "..." + std::string(28, ' ');
const Rows kBathroomUseLines = {"", "Do you often use that fan", kDots + "(O for often)",
                                kDots + "(R for Rarely)?"};

// The age screen once answered. It holds the text as typed, so 35.7 stays visible although the
// sheet stores 35.
Rows AgeAnswered(const std::string& typed) {
  return With(kNumberHint, {kAgePrompt + " " + typed});
}

// An age of 21 or more and Y to both fans bring all the follow-up questions, eight answers in
// total, index 0 to 7.
TEST(House, AnOldHouseWithBothFansStoresEachAnswerUnderItsScreen) {
  SectionRun w;
  w.run(AskHouse, {"Y", "35.7", "Y", "N", "Y", "O", "Y", "R"});
  EXPECT_TRUE(w.ended);
  EXPECT_EQ(w.sheet.betterAwayFromHome, "Y");
  // 35.7 is cut down, not rounded to 36.
  EXPECT_EQ(w.sheet.houseAge, 35.0f);
  EXPECT_EQ(w.sheet.renovated, "Y");
  EXPECT_EQ(w.sheet.wellInsulated, "N");
  EXPECT_EQ(w.sheet.kitchenFan, "Y");
  EXPECT_EQ(w.sheet.kitchenFanUse, "O");
  EXPECT_EQ(w.sheet.bathroomFan, "Y");
  EXPECT_EQ(w.sheet.bathroomFanUse, "R");

  EXPECT_EQ(w.windowAtLine(0), kBetterScreen);
  EXPECT_EQ(w.windowAtLine(1), kAgeScreen);
  // Renovation is asked on the same window as the age, so the hint and the answered prompt are
  // still above it.
  EXPECT_EQ(w.windowAtLine(2), Window(With(AgeAnswered("35.7"), kRenovationLines)));
  EXPECT_EQ(w.windowAtLine(3), kInsulationScreen);
  EXPECT_EQ(w.windowAtLine(4), Window(With(kKitchenFan, {kKitchenPrompt})));
  // The use question is added below the answered fan question; the next window, at index 6, starts
  // cleared again.
  EXPECT_EQ(w.windowAtLine(5),
            Window(With(With(kKitchenFan, {kKitchenPrompt + " Y"}), kKitchenUseLines)));
  EXPECT_EQ(w.windowAtLine(6), Window(With(kBathroomFan, {kBathroomPrompt})));
  EXPECT_EQ(w.windowAtLine(7),
            Window(With(With(kBathroomFan, {kBathroomPrompt + " Y"}), kBathroomUseLines)));
}

// Most scripts take the shortest way to their question. N and 0 lead straight to insulation, since
// age 0 skips renovation; a further Y leads to the kitchen fan, and N there goes on to the
// bathroom fan without asking about use.
TEST(House, EachAnswerLeadsToTheWindowThatFollows) {
  // Builds a check for one expected age. The inner lambda captures v by value, because it runs
  // only after this call has returned.
  auto age = [](float v) { return [v](const AnswerSheet& s) { EXPECT_EQ(s.houseAge, v); }; };
  const Rows kitchenScreen = Window(With(kKitchenFan, {kKitchenPrompt}));
  const Rows bathroomScreen = Window(With(kBathroomFan, {kBathroomPrompt}));
  // A case names the answers, the window expected afterwards and, where given, a check on the
  // sheet. age(0) fits a refused age as well as a stored 0, so the window decides: kAgeScreen
  // means the age was refused, kInsulationScreen that it was taken. The same goes for letters: a
  // repeated cleared screen or a correction above the question marks a refusal.
  CheckRefusals(AskHouse, {},
                {
                    {"'y': the letter correction is wiped at once",
                     {"y"},
                     kBetterScreen,
                     [](const AnswerSheet& s) { EXPECT_EQ(s.betterAwayFromHome, ""); }},
                    {"'yes' likewise", {"yes"}, kBetterScreen},
                    {"age 20.9 is stored as 20 and asks nothing about renovation",
                     {"N", "20.9"},
                     kInsulationScreen,
                     [](const AnswerSheet& s) {
                       // The comparison with 21 uses the age after the cut, so 20.9 counts as 20
                       // and misses the renovation question.
                       EXPECT_EQ(s.houseAge, 20.0f);
                       // Empty means not asked, which differs from a stored N.
                       EXPECT_EQ(s.renovated, "");
                     }},
                    {"age 21 asks about renovation",
                     {"N", "21"},
                     Window(With(AgeAnswered("21"), kRenovationLines)),
                     age(21)},
                    {"age 1500 is taken",
                     {"N", "1500"},
                     Window(With(AgeAnswered("1500"), kRenovationLines)),
                     age(1500)},
                    {"age 1500.5 is refused: the letter correction is wiped at once",
                     {"N", "1500.5"},
                     kAgeScreen,
                     age(0)},
                    {"age -0.5 is refused", {"N", "-0.5"}, kAgeScreen, age(0)},
                    {"ENTER alone is age 0", {"N", ""}, kInsulationScreen, age(0)},
                    {"age 0.9 is stored as 0", {"N", "0.9"}, kInsulationScreen, age(0)},
                    {"'y' to renovation: the correction stays, the question below it",
                     {"N", "40", "y"},
                     Window(With(kIncorrectLetter, kRenovationLines)),
                     [](const AnswerSheet& s) { EXPECT_EQ(s.renovated, ""); }},
                    {"'N' to renovation",
                     {"N", "40", "N"},
                     kInsulationScreen,
                     [](const AnswerSheet& s) { EXPECT_EQ(s.renovated, "N"); }},
                    {"'y' to insulation: the question again on a cleared window",
                     {"N", "0", "y"},
                     kInsulationScreen},
                    {"'y' to the kitchen fan likewise", {"N", "0", "Y", "y"}, kitchenScreen},
                    {"no kitchen fan skips its use",
                     {"N", "0", "Y", "N"},
                     bathroomScreen,
                     [](const AnswerSheet& s) { EXPECT_EQ(s.kitchenFanUse, ""); }},
                    {"'o' for the kitchen fan's use: the correction stays, the question below it",
                     {"N", "0", "Y", "Y", "o"},
                     Window(With(kIncorrectLetter, kKitchenUseLines))},
                    {"'y' to the bathroom fan: the question again",
                     {"N", "0", "Y", "N", "y"},
                     bathroomScreen},
                    {"no bathroom fan ends the section",
                     {"N", "0", "Y", "N", "N"},
                     Rows{kSectionEnded},
                     [](const AnswerSheet& s) { EXPECT_EQ(s.bathroomFanUse, ""); }},
                    {"'x' for the bathroom fan's use: the correction stays, the question below it",
                     {"N", "0", "Y", "N", "Y", "x"},
                     Window(With(kIncorrectLetter, kBathroomUseLines))},
                });
}

}  // namespace
}  // namespace holventa
