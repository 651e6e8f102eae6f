/*
 * Scores a filled answer sheet against a fixed table of rules and writes the results back into the
 * same sheet. Evaluate first looks up the report price by country, clears the numbered indicators
 * and works out the rooms per person, then goes through the table once. Each rule whose condition
 * holds adds its amounts to one or more counters, which Counter finds in the sheet. The conditions
 * see the sheet as const and none reads a counter, so no rule can set off another and a single
 * pass is enough.
 */
#include "quest/evaluation/evaluation.h"

#include <string_view>

namespace holventa {
namespace {

using S = const AnswerSheet&;
// Short name that keeps the table rows narrow. Its value must differ from the indicator numbers 1
// to 15, or Counter would send that indicator's points to futureChangeCount.
constexpr int F = kFutureChangeCount;

// Both views point at string literals, which live as long as the program, so the table owns
// nothing.
struct Price {
  std::string_view country;
  std::string_view price;
};

// The price table, tested in this order. Each price keeps its trailing blank.
constexpr Price kPrices[] = {
    {"Canada", "$46 dollars Can. "}, {"Australia", "$47 dollars Aust. "},
    {"England", "27 pounds "},       {"United States", "42 dollars U.S. "},
    {"France", "220 francs "},       {"Belgium", "1600 francs cnv "},
};

// Maps a counter number from a rule to the field that holds its total. It returns a reference so
// that Evaluate can add in place; a copy would lose the points.
float& Counter(AnswerSheet& sheet, int counter) {
  return counter == F ? sheet.futureChangeCount : sheet.indicators.at(counter);
}

}  // namespace

// The rule base, one row per rule: {number, condition, {{counter, amount}, ...}}, F standing for
// futureChangeCount, in the order the rules run. Numbers compare as stored, in single precision,
// with float constants: a limit typed as such never passes a strict test (1.1 fish meals a week
// do not fire rule 50). Texts compare exactly, letter case included. A field whose question was
// not asked holds its start value, empty or 0, and is read as such (0 hand washes a day fire
// rule 76).
const std::vector<IndicatorRule>& IndicatorRules() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. Evaluate runs whatever rows it finds and ignores the rule number, so a new rule needs
  // only a row here. Amounts are 1 except for 2 in rules 17 and 32 and two halves in rule 19,
  // which is why the counters are floats. In the humidity rules 0 means no reading: without that
  // test, rule 22 would take 0 as air drier than 25. Rule 59 is the one that tests for inequality,
  // so any text other than N fires it, an empty one included.
  static const std::vector<IndicatorRule> kRules = {
      {1, [](S s) { return s.smokes == "Y"; }, {{1, 1}, {8, 1}, {3, 1}, {4, 1}, {5, 1}, {14, 1}}},
      {2,
       [](S s) { return s.otherSmokersAtHome == "Y"; },
       {{1, 1}, {8, 1}, {3, 1}, {4, 1}, {5, 1}, {14, 1}}},
      {3, [](S s) { return s.roomsPerPerson < 2.0f; }, {{6, 1}, {14, 1}}},
      {4, [](S s) { return s.roomsPerPerson < 1.0f; }, {{6, 1}, {4, 1}, {1, 1}, {14, 1}}},
      {5, [](S s) { return s.betterAwayFromHome == "Y"; }, {{10, 1}, {F, 1}}},
      {6, [](S s) { return s.houseAge < 23.0f; }, {{1, 1}}},
      {7, [](S s) { return s.houseAge < 1.8f; }, {{5, 1}, {8, 1}, {14, 1}}},
      {8, [](S s) { return s.houseAge < 11.0f; }, {{1, 1}}},
      {9, [](S s) { return s.renovated == "Y"; }, {{1, 1}}},
      {10, [](S s) { return s.wellInsulated == "Y"; }, {{1, 1}, {7, 1}}},
      {11, [](S s) { return s.kitchenFan == "N"; }, {{1, 1}, {7, 1}, {14, 1}}},
      {12, [](S s) { return s.airFilterReplaceDays > 30.0f; }, {{15, 1}}},
      {13, [](S s) { return s.kitchenFanUse == "R"; }, {{14, 1}, {15, 1}}},
      {14, [](S s) { return s.bathroomFan == "N"; }, {{1, 1}, {7, 1}, {9, 1}, {14, 1}}},
      {15, [](S s) { return s.bathroomFanUse == "R"; }, {{14, 1}, {15, 1}}},
      {16, [](S s) { return s.heatingSystem == "W"; }, {{8, 1}}},
      {17, [](S s) { return s.airExchanger == "Y"; }, {{13, 2}}},
      {18, [](S s) { return s.airExchangerAlwaysOn == "N"; }, {{15, 1}}},
      {19, [](S s) { return s.airConditioner == "Y"; }, {{7, 0.5f}, {1, 1}, {5, 1}, {3, 0.5f}}},
      {20, [](S s) { return s.humidityHigh >= 45.0f && s.humidityHigh != 0.0f; }, {{6, 1}, {F, 1}}},
      {21, [](S s) { return s.humidityLow != 0.0f && s.humidityLow > 44.0f; }, {{6, 1}, {F, 1}}},
      {22, [](S s) { return s.humidityLow != 0.0f && s.humidityLow < 25.0f; }, {{5, 1}}},
      {23, [](S s) { return s.worseWhenDry == "Y"; }, {{10, 1}}},
      {24, [](S s) { return s.windowCondensation == "O"; }, {{6, 1}, {F, 1}}},
      {25, [](S s) { return s.mildewSeen == "Y"; }, {{6, 1}, {9, 1}, {14, 1}, {F, 1}}},
      {26, [](S s) { return s.blackSpots == "Y"; }, {{6, 1}, {9, 1}, {14, 1}, {F, 1}}},
      {27, [](S s) { return s.basementFlooded == "Y"; }, {{9, 1}, {14, 1}}},
      {28, [](S s) { return s.furnaceHumidifierLevel > 44.0f; }, {{6, 1}, {14, 1}, {15, 1}}},
      {29, [](S s) { return s.portableHumidifierUse == "O"; }, {{6, 1}, {14, 1}}},
      {30, [](S s) { return s.portableHumidifierCleanDays > 1.0f; }, {{15, 1}, {14, 1}, {11, 1}}},
      {31, [](S s) { return s.dishwasher == "Y"; }, {{6, 1}, {14, 1}}},
      {32, [](S s) { return s.dryerVentsOutside == "N"; }, {{6, 2}, {14, 1}}},
      {33, [](S s) { return s.fireplaceUse == "O"; }, {{8, 1}, {14, 1}}},
      {34, [](S s) { return s.stoveUse == "O"; }, {{8, 1}, {14, 1}}},
      {35, [](S s) { return s.basementHeated == "N"; }, {{9, 1}, {14, 1}}},
      {36, [](S s) { return s.firewoodInBasement == "Y"; }, {{9, 1}, {14, 1}}},
      {37, [](S s) { return s.carpetedRooms > 1.0f; }, {{2, 1}}},
      {38, [](S s) { return s.petCount > 0.0f; }, {{2, 1}}},
      {39, [](S s) { return s.petCount > 1.0f; }, {{15, 1}}},
      {40, [](S s) { return s.petCount > 3.0f; }, {{9, 1}}},
      {41, [](S s) { return s.birdsFlyFree == "Y"; }, {{15, 1}, {9, 1}}},
      {42, [](S s) { return s.birds == "Y"; }, {{2, 1}}},
      {43, [](S s) { return s.featherPillows == "Y"; }, {{2, 1}}},
      {44, [](S s) { return s.worseWhenVacuuming == "Y"; }, {{10, 1}}},

      {45, [](S s) { return s.aerosolUse == "O"; }, {{5, 1}, {8, 1}, {4, 1}, {14, 1}, {15, 1}}},
      {46, [](S s) { return s.attachedGarage == "Y"; }, {{4, 1}, {14, 1}}},
      {47, [](S s) { return s.solventUse == "O"; }, {{4, 1}, {8, 1}, {5, 1}, {14, 1}}},
      {48, [](S s) { return s.woodworkAtHome == "Y"; }, {{2, 1}}},
      {49, [](S s) { return s.solderingAtHome == "Y"; }, {{3, 1}, {14, 1}, {15, 1}}},
      {50, [](S s) { return s.wildFishMealsPerWeek > 1.1f; }, {{3, 1}, {14, 1}, {15, 1}}},
      {51, [](S s) { return s.sandedOldPaint == "Y"; }, {{3, 1}, {14, 1}}},
      {52, [](S s) { return s.paintedRecently == "Y"; }, {{8, 1}, {3, 1}, {5, 1}, {14, 1}}},
      {53, [](S s) { return s.leadCrystalDishes == "Y"; }, {{3, 1}, {15, 1}}},
      {54, [](S s) { return s.brokenThermometer == "Y"; }, {{3, 1}, {14, 1}}},
      {55, [](S s) { return s.liverKidneyMeals == "O"; }, {{3, 1}, {15, 1}}},
      {56, [](S s) { return s.nearbyFactory == "Y"; }, {{3, 1}, {8, 1}, {5, 1}, {14, 1}}},
      {57, [](S s) { return s.humidifierWhiteDust == "Y"; }, {{5, 1}}},
      {58, [](S s) { return s.worseWithHumidifier == "Y"; }, {{10, 1}}},
      {59, [](S s) { return s.parasites != "N"; }, {{2, 1}, {9, 1}}},
      {60, [](S s) { return s.pesticidesUsed == "Y"; }, {{3, 1}}},
      {61, [](S s) { return s.worseAfterPesticides == "Y"; }, {{10, 1}}},
      {62,
       [](S s) {
         // Any one of the three codes fires the rule, and it adds its single point to indicator 12
         // once; any other text adds nothing.
         return s.drinkingWater == "P" || s.drinkingWater == "F" || s.drinkingWater == "B";
       },
       {{12, 1}}},
      {63, [](S s) { return s.airFilters == "Y"; }, {{13, 1}}},
      {64,
       [](S s) { return s.concreteBasementFloor == "N" || s.sumpPump == "Y"; },
       {{5, 1}, {14, 1}}},
      {65, [](S s) { return s.sumpPump == "Y"; }, {{9, 1}}},
      {66, [](S s) { return s.yearsSinceDuctCleaning >= 2.5f; }, {{2, 1}}},
      {67, [](S s) { return s.furnaceHumidifierCleanDays > 29.0f; }, {{11, 1}, {15, 1}}},
      {68, [](S s) { return s.gluesUsed == "Y"; }, {{2, 1}, {5, 1}, {14, 1}}},
      {69, [](S s) { return s.noisyActivities == "Y"; }, {{3, 1}}},
      {70, [](S s) { return s.headphones == "Y"; }, {{3, 1}, {15, 1}}},
      {71, [](S s) { return s.shooting == "Y"; }, {{3, 1}, {14, 1}}},
      {72, [](S s) { return s.draftDiscomfort == "Y"; }, {{10, 1}, {F, 1}}},
      {73, [](S s) { return s.nearHighway == "Y"; }, {{4, 1}, {8, 1}, {5, 1}, {3, 1}, {14, 1}}},
      {74, [](S s) { return s.worseSinceMovingIn == "Y"; }, {{10, 1}, {F, 1}}},
      {75, [](S s) { return s.bareHeadInCold == "Y"; }, {{9, 1}, {15, 1}}},
      {76, [](S s) { return s.handWashesPerDay < 6.0f; }, {{9, 1}, {15, 1}}},
      {77, [](S s) { return s.portableDehumidifier == "Y"; }, {{3, 1}, {F, 1}}},
      {78, [](S s) { return s.worseSinceRenovation == "Y"; }, {{10, 1}, {F, 1}}},
      {79, [](S s) { return s.sunbathing == "Y"; }, {{15, 1}}},
      {80, [](S s) { return s.nearDump == "Y"; }, {{4, 1}, {8, 1}, {14, 1}}},
      {81, [](S s) { return s.skinProblemContagious == "Y"; }, {{10, 1}}},
      {82, [](S s) { return s.woodenFurniture == "Y"; }, {{2, 1}}},
      {83, [](S s) { return s.flakingPaint == "Y"; }, {{3, 1}, {14, 1}}},
      {84, [](S s) { return s.toddlers == "Y"; }, {{9, 1}, {14, 1}}},
      {85, [](S s) { return s.greenPlants > 4.0f; }, {{6, 1}, {14, 1}}},
      {86, [](S s) { return s.symptomsWorstAt == "H"; }, {{F, 1}}},
      {87, [](S s) { return s.ovenEnergy == "G"; }, {{5, 1}, {14, 1}}},
      {88, [](S s) { return s.dustDiscomfort == "Y"; }, {{10, 1}, {F, 1}}},
      {89, [](S s) { return s.smokeDiscomfort == "Y"; }, {{10, 1}, {F, 1}}},
      {90, [](S s) { return s.waterHeaterEnergy == "G" || s.waterHeaterEnergy == "O"; }, {{14, 1}}},
  };
  return kRules;
}

// Fills in reportPrice, roomsPerPerson and the counters of the sheet. The ratio must be set before
// the rules run, since rules 3 and 4 read it: 4 rooms for 4 people give 1, which fires rule 3
// (below 2) but not rule 4 (below 1). futureChangeCount is not cleared here, so the rules add to
// the value the sheet comes in with.
void Evaluate(AnswerSheet& sheet) {
  for (const Price& p : kPrices) {
    // The match is exact, and no country is listed twice, so at most one row applies. For a
    // country outside the table reportPrice keeps the value it had.
    if (sheet.country == p.country) sheet.reportPrice = p.price;
  }
  // Clears totals left by an earlier run, which the additions below would otherwise build on.
  // Element 0 is left alone, as no rule names it.
  for (int i = 1; i <= 15; ++i) sheet.indicators[i] = 0;
  // Read by rules 3 and 4. householdSize counts the user, so it is at least 1.
  sheet.roomsPerPerson = sheet.roomCount / sheet.householdSize;
  for (const IndicatorRule& rule : IndicatorRules()) {
    // Rules are tested independently and a hit does not end the search, so overlapping limits add
    // up. A house aged 5 fires rules 6 and 8 and gets 2 points on indicator 1; at age 1 rule 7
    // fires as well and adds 1 each to indicators 5, 8 and 14. In the same way 4 pets fire rules
    // 38, 39 and 40.
    if (!rule.condition(sheet)) continue;
    // With humidityHigh at 50, for example, rule 20 adds 1 to indicator 6 and, through F, 1 to
    // futureChangeCount.
    for (const CounterAmount& add : rule.counters) Counter(sheet, add.counter) += add.amount;
  }
}

}  // namespace holventa
