/*
 * Runs the surroundings section on scripted lines and compares the screens and the stored answers.
 * One test walks a path that opens the follow-up questions, one looks at how refused answers
 * repeat on screen, and a table tries single answers and limits. Positions count from 0: the
 * window at position n is the one shown while line n is awaited, so it holds earlier answers but
 * not that one.
 */
#include "quest/questions/surroundings.h"

#include <gtest/gtest.h>

#include "quest/questions/section_fixture.h"

namespace holventa {
namespace {

const std::string kFactory = "which emits fumes or bad odours (Y/N)?";
const Rows kWhiteDust = {"Have you ever noticed white dust deposits on your furniture when your",
                         "humidifier has been working for a few days (Y/N)?"};
const Rows kWorseWithHumidifier = {"Have you ever noticed that your symptoms were worse when a",
                                   " ... humidifier was working (Y/N)?"};
const Rows kParasiteMenu = {
    "** Answer with a capital letter from these choices **", "",
    "Is there any presence of one of these parasites in your home (ex.: Ants,",
    "Cockroaches, mIce, Rats, Mosquitoes, Others, No parasites (A/C/I/R/M/O/N)"};
// Tab 40 leaves 39 blank columns before the empty prompt's question mark; the blank written after
// the mark is dropped from the row.
const std::string kParasites = std::string(39, ' ') + "?";
const std::string kPesticides = "Have you used pesticides (Y/N)?";
const std::string kWorseAfter = "Do your symptoms get worse after using those pesticides (Y/N)?";
const std::string kWaterLine =
    "Do you drink chlorinated water distributed by the municipality (D),";
const std::string kWater =
    "water in bottles (B), home filtered (F), boiled water (E), private well (P)?";
const std::string kCarbon = "Does this filter contain activated coal (Y/N)?";
const std::string kAirFilters = "Do you have one or more INTERIOR AIR filtering instruments (Y/N)?";
const std::string kReplace = "After how many days do you replace these filters (2-200)?";
const std::string kDucts = "your central heating or air-conditioning system (.1 - 30)?";
const std::string kGlues = "Do you use glues like epoxy or plastic glues (Y/N)?";

// The duct question comes only for heating system "A", so this setup opens it.
void FurnaceAir(AnswerSheet& s) {
  s.heatingSystem = "A";
}

TEST(Surroundings, APathWithFilteredWaterAndAFurnaceStoresEachAnswerUnderItsScreen) {
  SectionRun r(FurnaceAir);
  // In order: factory N, white dust Y, worse with humidifier N, parasites C, pesticides Y, worse
  // after them N, water F, carbon Y, air filters Y, interval 90, ducts 2, glues N. The positions
  // below follow this order, so a question added to the section shifts those after it.
  r.run(AskSurroundings, {"N", "Y", "N", "C", "Y", "N", "F", "Y", "Y", "90", "2", "N"});
  EXPECT_TRUE(r.ended);
  EXPECT_TRUE(r.keys.finished());
  const AnswerSheet& s = r.sheet;
  EXPECT_EQ(s.nearbyFactory, "N");
  EXPECT_EQ(s.humidifierWhiteDust, "Y");
  EXPECT_EQ(s.worseWithHumidifier, "N");
  EXPECT_EQ(s.parasites, "C");
  EXPECT_EQ(s.pesticidesUsed, "Y");
  EXPECT_EQ(s.worseAfterPesticides, "N");
  EXPECT_EQ(s.drinkingWater, "F");
  EXPECT_EQ(s.carbonFilter, "Y");
  EXPECT_EQ(s.airFilters, "Y");
  EXPECT_EQ(s.airFilterReplaceDays, 90.0f);
  EXPECT_EQ(s.yearsSinceDuctCleaning, 2.0f);
  EXPECT_EQ(s.gluesUsed, "N");

  EXPECT_EQ(
      r.windowAtLine(0),
      Window(With(kCapitalHint,
                  {"", "Is there a factory near your home (less than 1300 feet or 400 meters away)",
                   kFactory})));
  EXPECT_EQ(r.windowAtLine(1), Window(With(kCapitalHint, kWhiteDust)));
  // The second humidifier question clears nothing, so the first stays above it with its answer Y,
  // then a blank line.
  EXPECT_EQ(r.windowAtLine(2),
            Window(With(kCapitalHint, {kWhiteDust[0], kWhiteDust[1] + " Y", "",
                                       kWorseWithHumidifier[0], kWorseWithHumidifier[1]})));
  // The empty prompt's "? " at column 40 of the row under the menu.
  EXPECT_EQ(r.windowAtLine(3), Window(With(With(kCapitalHint, kParasiteMenu), {kParasites})));
  // The four menu rows stand on 10 to 13, so the prompt is on row 14. The question mark and its
  // blank take columns 40 and 41, which leaves the cursor on 42.
  EXPECT_EQ(r.at(3).cursorRow(), 14);
  EXPECT_EQ(r.at(3).cursorCol(), 42);
  EXPECT_EQ(r.windowAtLine(4),
            Window(With(kCapitalHint,
                        {"     In the last three months..., inside the house,", kPesticides})));
  EXPECT_EQ(r.windowAtLine(5),
            Window(With(kCapitalHint, {"     In the last three months..., inside the house,",
                                       kPesticides + " Y", "", kWorseAfter})));
  EXPECT_EQ(r.windowAtLine(6), Window(With(kCapitalHint, {kWaterLine, kWater})));
  // The section writes a blank after this comma, which kWaterLine leaves out. 66 characters come
  // before the comma, hence the offset.
  EXPECT_EQ(r.at(6).rowText(10).substr(66, 2), ", ");
  // The filter question on the row right under the water answer.
  EXPECT_EQ(r.windowAtLine(7), Window(With(kCapitalHint, {kWaterLine, kWater + " F", kCarbon})));
  EXPECT_EQ(r.windowAtLine(8), Window(With(kCapitalHint, {kAirFilters})));
  EXPECT_EQ(r.windowAtLine(9), Window(With(kNumberHint, {kReplace})));
  EXPECT_EQ(r.windowAtLine(10),
            Window(With(
                kNumberHint,
                {"How many years has it been since you cleaned the forced air ducks of", kDucts})));
  EXPECT_EQ(r.windowAtLine(11), Window(With(kCapitalHint, {kGlues})));
}

TEST(Surroundings, RefusedAnswersUnderTheirQuestionRepeatBelowThem) {
  SectionRun r(FurnaceAir);
  // Position 2 is the refused n and position 7 the refused y, so their repeats are seen at 3 and
  // 8. The script stops short at the air filter prompt.
  r.run(AskSurroundings, {"N", "N", "n", "N", "N", "N", "F", "y", "N"});
  EXPECT_EQ(r.windowAtLine(3),
            Window(With(kCapitalHint, {kWhiteDust[0], kWhiteDust[1] + " N", "",
                                       kWorseWithHumidifier[0], kWorseWithHumidifier[1] + " n", "",
                                       kWorseWithHumidifier[0], kWorseWithHumidifier[1]})));
  // The carbon question has no screen step, so its repeat comes without the blank line that
  // separates the humidifier repeats.
  EXPECT_EQ(r.windowAtLine(8),
            Window(With(kCapitalHint, {kWaterLine, kWater + " F", kCarbon + " y", kCarbon})));
  EXPECT_EQ(r.sheet.carbonFilter, "N");
}

// The fourth N means no parasites and the fifth no pesticides, which skips the follow-up, so the
// next prompt is the water question.
const std::vector<std::string> kToWater = {"N", "N", "N", "N", "N"};
// D skips the carbon filter question. This must stay below kToWater, since constants of one file
// are initialised in the order they are written.
const std::vector<std::string> kToAirFilters = With(kToWater, {"D"});

TEST(Surroundings, EachRefusalAndLimitLeadsToItsNextPrompt) {
  const auto heating = [](const char* letter) {
    // The letter is captured by value because the setup runs after this function has returned.
    return [letter](AnswerSheet& s) { s.heatingSystem = letter; };
  };
  // FurnaceAir runs before a row's own setup, so heating("H") replaces the "A" and the duct
  // question is skipped. The third field, a string and not a list of rows, selects the Outcome
  // overload.
  CheckRefusals(
      AskSurroundings, FurnaceAir,
      {
          {"y for the factory: the hint again", {"y"}, kCapital, kFactory, {}},
          {"a for parasites: the hint and menu again, no message",
           {"N", "N", "N", "a"},
           kCapital,
           kParasites,
           {{&AnswerSheet::parasites, ""}}},
          {"I for parasites taken",
           {"N", "N", "N", "I"},
           kCapital,
           kPesticides,
           {{&AnswerSheet::parasites, "I"}}},
          {"Y for parasites: again", {"N", "N", "N", "Y"}, kCapital, kParasites, {}},
          {"no pesticides: no follow-up",
           kToWater,
           kCapital,
           kWater,
           {{&AnswerSheet::worseAfterPesticides, ""}}},
          {"pesticides: worse afterwards?", {"N", "N", "N", "N", "Y"}, kCapital, kWorseAfter, {}},
          {"home filtered water: the filter question",
           With(kToWater, {"F"}),
           kCapital,
           kCarbon,
           {}},
          {"municipal water: no filter question",
           With(kToWater, {"D"}),
           kCapital,
           kAirFilters,
           {{&AnswerSheet::carbonFilter, ""}}},
          {"bottled water: none", With(kToWater, {"B"}), kCapital, kAirFilters, {}},
          {"boiled water: none", With(kToWater, {"E"}), kCapital, kAirFilters, {}},
          {"a private well: none", With(kToWater, {"P"}), kCapital, kAirFilters, {}},
          {"f for the water: again", With(kToWater, {"f"}), kCapital, kWater, {}},
          {"no air filters: no interval",
           With(kToAirFilters, {"N"}),
           "",
           kDucts,
           {{&AnswerSheet::airFilterReplaceDays, 0.0f}}},
          {"interval 0: again", With(kToAirFilters, {"Y", "0"}), "", kReplace, {}},
          {"interval -1: again", With(kToAirFilters, {"Y", "-1"}), "", kReplace, {}},
          {"interval 0.5 taken",
           With(kToAirFilters, {"Y", "0.5"}),
           "",
           kDucts,
           {{&AnswerSheet::airFilterReplaceDays, 0.5f}}},
          {"hot water heating: no duct question",
           With(kToAirFilters, {"N"}),
           kCapital,
           kGlues,
           {{&AnswerSheet::yearsSinceDuctCleaning, 0.0f}},
           heating("H")},
          {"electric baseboards: none",
           With(kToAirFilters, {"N"}),
           kCapital,
           kGlues,
           {},
           heating("E")},
          {"0 years since the ducts were cleaned taken",
           With(kToAirFilters, {"N", "0"}),
           kCapital,
           kGlues,
           {{&AnswerSheet::yearsSinceDuctCleaning, 0.0f}}},
          {"-0.5 years: again",
           With(kToAirFilters, {"N", "-0.5"}),
           "",
           kDucts,
           {{&AnswerSheet::yearsSinceDuctCleaning, 0.0f}}},
          {"45 years taken: no upper limit",
           With(kToAirFilters, {"N", "45"}),
           kCapital,
           kGlues,
           {{&AnswerSheet::yearsSinceDuctCleaning, 45.0f}}},
          {"n for glues: again", With(kToAirFilters, {"N", "1", "n"}), kCapital, kGlues, {}},
          {"Y for glues ends the section",
           With(kToAirFilters, {"N", "1", "Y"}),
           kSectionEnded,
           kSectionEnded,
           {{&AnswerSheet::gluesUsed, "Y"}}},
      });
}

}  // namespace
}  // namespace holventa
