/*
 * Checks the evaluation from two sides: by running it on answer sheets and by reading its rule
 * table. Most tests start from a neutral sheet, change an answer or two, call `Evaluate` and
 * compare the counters that moved, written as one short string, with the string in a table row.
 * Because the neutral sheet moves nothing, whatever appears in that string comes from the changed
 * answers. Further tests cover the room ratio, the reset of the counters and the price texts. The
 * last one does not evaluate a sheet: it lists which rules feed each counter.
 */
#include "quest/evaluation/evaluation.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <sstream>

namespace holventa {
namespace {

// A sheet on which no rule fires: two rooms for one person, a house of 23 years, no parasites,
// six hand washes a day, every other answer at its start value.
AnswerSheet Neutral() {
  // A new rule that fires on these values would add its counters to nearly all the expected
  // strings below, so the values must stay outside the limits of the rules.
  AnswerSheet s;
  s.country = "Canada";
  s.householdSize = 1;
  // Two rooms for one person give a ratio of 2, which is enough to keep rules 3 and 4 quiet; the
  // combined rows show rule 3 still firing at 5 rooms for 3 persons, about 1.67.
  s.roomCount = 2;
  // 23 is the first whole year above the reach of rule 6, which still fires at 22.
  s.houseAge = 23;
  // Has to be set: rule 59 fires on an empty text too, so a sheet without this answer would move
  // counters 2 and 9.
  s.parasites = "N";
  // Has to be set as well: rule 76 fires from 5 washes down to 0, so an unset count of 0 would
  // move counters 9 and 15.
  s.handWashesPerDay = 6;
  return s;
}

// The counters that moved, as "1:1 3:0.5 14:2 F:1" (indicators in order, then F).
std::string Moved(const AnswerSheet& s) {
  // Default stream formatting keeps the strings short: 1.0f is written as "1" and 0.5f as "0.5".
  std::ostringstream out;
  auto add = [&](const std::string& name, float v) {
    // Counters at 0 are left out, so an evaluation that moves nothing gives the empty string.
    if (v == 0.0f) return;
    // The write position is 0 until the first counter is written, which puts a blank between
    // entries but none in front.
    if (out.tellp() > 0) out << ' ';
    out << name << ':' << v;
  };
  // Starts at 1 because the counters are numbered 1 to 15; whatever lies in element 0 is not
  // shown.
  for (int i = 1; i <= 15; ++i) add(std::to_string(i), s.indicators[i]);
  add("F", s.futureChangeCount);
  return out.str();
}

// Each call builds its own neutral sheet, so rows cannot influence each other. The answers are set
// before `Evaluate`, since the rules read them there. The result holds totals: rules 6 and 8
// firing together show as "1:2".
std::string MovedBy(const std::function<void(AnswerSheet&)>& answers) {
  AnswerSheet s = Neutral();
  answers(s);
  Evaluate(s);
  return Moved(s);
}

// The baseline of the tests that use `MovedBy`. When this one fails, look here first, because the
// stray counters turn up in the other results too.
TEST(Evaluation, TheNeutralSheetFiresNoRule) {
  EXPECT_EQ(MovedBy([](AnswerSheet&) {}), "");
}

// Rules whose condition is one text field equal to one letter: that letter fires the rule; the
// other answer of the question, the letter in lower case and the empty text of a question that
// was not asked do not.
TEST(Evaluation, LetterRules) {
  // Some rules have two rows because their question has more than one silent answer: rule 32 fires
  // on "N" and is tried against both "D" and "Y", rule 86 on "H" against both "W" and "M". Rule 59
  // cannot stand in this table, since the empty text fires it.
  struct Row {
    // Used only to label a failure. A row does not prove which rule moved the counters; the link
    // between rule numbers and counters is checked by the last test.
    int rule;
    // A pointer to member, so that one loop can set a different text field of the sheet for each
    // row.
    std::string AnswerSheet::*field;
    const char* fires;
    const char* other;
    const char* moved;
  } rows[] = {
      {1, &AnswerSheet::smokes, "Y", "N", "1:1 3:1 4:1 5:1 8:1 14:1"},
      {2, &AnswerSheet::otherSmokersAtHome, "Y", "N", "1:1 3:1 4:1 5:1 8:1 14:1"},
      {5, &AnswerSheet::betterAwayFromHome, "Y", "N", "10:1 F:1"},
      {9, &AnswerSheet::renovated, "Y", "N", "1:1"},
      {10, &AnswerSheet::wellInsulated, "Y", "N", "1:1 7:1"},
      {11, &AnswerSheet::kitchenFan, "N", "Y", "1:1 7:1 14:1"},
      {13, &AnswerSheet::kitchenFanUse, "R", "O", "14:1 15:1"},
      {14, &AnswerSheet::bathroomFan, "N", "Y", "1:1 7:1 9:1 14:1"},
      {15, &AnswerSheet::bathroomFanUse, "R", "O", "14:1 15:1"},
      {16, &AnswerSheet::heatingSystem, "W", "A", "8:1"},
      {17, &AnswerSheet::airExchanger, "Y", "N", "13:2"},
      {18, &AnswerSheet::airExchangerAlwaysOn, "N", "Y", "15:1"},
      {19, &AnswerSheet::airConditioner, "Y", "N", "1:1 3:0.5 5:1 7:0.5"},
      {23, &AnswerSheet::worseWhenDry, "Y", "N", "10:1"},
      {24, &AnswerSheet::windowCondensation, "O", "R", "6:1 F:1"},
      {25, &AnswerSheet::mildewSeen, "Y", "N", "6:1 9:1 14:1 F:1"},
      {26, &AnswerSheet::blackSpots, "Y", "N", "6:1 9:1 14:1 F:1"},
      {27, &AnswerSheet::basementFlooded, "Y", "N", "9:1 14:1"},
      {29, &AnswerSheet::portableHumidifierUse, "O", "R", "6:1 14:1"},
      {31, &AnswerSheet::dishwasher, "Y", "N", "6:1 14:1"},
      {32, &AnswerSheet::dryerVentsOutside, "N", "D", "6:2 14:1"},
      {32, &AnswerSheet::dryerVentsOutside, "N", "Y", "6:2 14:1"},
      {33, &AnswerSheet::fireplaceUse, "O", "R", "8:1 14:1"},
      {34, &AnswerSheet::stoveUse, "O", "R", "8:1 14:1"},
      {35, &AnswerSheet::basementHeated, "N", "Y", "9:1 14:1"},
      {36, &AnswerSheet::firewoodInBasement, "Y", "N", "9:1 14:1"},
      {41, &AnswerSheet::birdsFlyFree, "Y", "N", "9:1 15:1"},
      {42, &AnswerSheet::birds, "Y", "N", "2:1"},
      {43, &AnswerSheet::featherPillows, "Y", "N", "2:1"},
      {44, &AnswerSheet::worseWhenVacuuming, "Y", "N", "10:1"},
      {45, &AnswerSheet::aerosolUse, "O", "R", "4:1 5:1 8:1 14:1 15:1"},
      {46, &AnswerSheet::attachedGarage, "Y", "N", "4:1 14:1"},
      {47, &AnswerSheet::solventUse, "O", "R", "4:1 5:1 8:1 14:1"},
      {48, &AnswerSheet::woodworkAtHome, "Y", "N", "2:1"},
      {49, &AnswerSheet::solderingAtHome, "Y", "N", "3:1 14:1 15:1"},
      {51, &AnswerSheet::sandedOldPaint, "Y", "N", "3:1 14:1"},
      {52, &AnswerSheet::paintedRecently, "Y", "N", "3:1 5:1 8:1 14:1"},
      {53, &AnswerSheet::leadCrystalDishes, "Y", "N", "3:1 15:1"},
      {54, &AnswerSheet::brokenThermometer, "Y", "N", "3:1 14:1"},
      {55, &AnswerSheet::liverKidneyMeals, "O", "R", "3:1 15:1"},
      {56, &AnswerSheet::nearbyFactory, "Y", "N", "3:1 5:1 8:1 14:1"},
      {57, &AnswerSheet::humidifierWhiteDust, "Y", "N", "5:1"},
      {58, &AnswerSheet::worseWithHumidifier, "Y", "N", "10:1"},
      {60, &AnswerSheet::pesticidesUsed, "Y", "N", "3:1"},
      {61, &AnswerSheet::worseAfterPesticides, "Y", "N", "10:1"},
      {63, &AnswerSheet::airFilters, "Y", "N", "13:1"},
      {68, &AnswerSheet::gluesUsed, "Y", "N", "2:1 5:1 14:1"},
      {69, &AnswerSheet::noisyActivities, "Y", "N", "3:1"},
      {70, &AnswerSheet::headphones, "Y", "N", "3:1 15:1"},
      {71, &AnswerSheet::shooting, "Y", "N", "3:1 14:1"},
      {72, &AnswerSheet::draftDiscomfort, "Y", "N", "10:1 F:1"},
      {73, &AnswerSheet::nearHighway, "Y", "N", "3:1 4:1 5:1 8:1 14:1"},
      {74, &AnswerSheet::worseSinceMovingIn, "Y", "N", "10:1 F:1"},
      {75, &AnswerSheet::bareHeadInCold, "Y", "N", "9:1 15:1"},
      {77, &AnswerSheet::portableDehumidifier, "Y", "N", "3:1 F:1"},
      {78, &AnswerSheet::worseSinceRenovation, "Y", "N", "10:1 F:1"},
      {79, &AnswerSheet::sunbathing, "Y", "N", "15:1"},
      {80, &AnswerSheet::nearDump, "Y", "N", "4:1 8:1 14:1"},
      {81, &AnswerSheet::skinProblemContagious, "Y", "N", "10:1"},
      {82, &AnswerSheet::woodenFurniture, "Y", "N", "2:1"},
      {83, &AnswerSheet::flakingPaint, "Y", "N", "3:1 14:1"},
      {84, &AnswerSheet::toddlers, "Y", "N", "9:1 14:1"},
      {86, &AnswerSheet::symptomsWorstAt, "H", "W", "F:1"},
      {86, &AnswerSheet::symptomsWorstAt, "H", "M", "F:1"},
      {87, &AnswerSheet::ovenEnergy, "G", "E", "5:1 14:1"},
      {88, &AnswerSheet::dustDiscomfort, "Y", "N", "10:1 F:1"},
      {89, &AnswerSheet::smokeDiscomfort, "Y", "N", "10:1 F:1"},
      {90, &AnswerSheet::waterHeaterEnergy, "G", "E", "14:1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("rule " + std::to_string(row.rule) + " on \"" + row.fires + "\"");
    // `std::tolower` returns an int, so the result is cast back to char before the one-letter
    // string is built from it.
    const std::string lower(1, static_cast<char>(std::tolower(row.fires[0])));
    // In `s.*row.field` the dot binds tighter than `.*`, so `row.field` is read first and then
    // applied to the sheet.
    EXPECT_EQ(MovedBy([&](AnswerSheet& s) { s.*row.field = row.fires; }), row.moved);
    // All three must leave the counters alone. The lower-case letter shows that the conditions
    // compare exactly: "y" does not count as "Y".
    for (const std::string& other : {std::string(row.other), lower, std::string()}) {
      SCOPED_TRACE("answer \"" + other + "\"");
      EXPECT_EQ(MovedBy([&](AnswerSheet& s) { s.*row.field = other; }), "");
    }
  }
}

// Rules on one number field: the value that fires, and the nearest value that does not.
TEST(Evaluation, NumberRulesAndTheirLimits) {
  // Where a rule has a second row with a fraction, the pair narrows down the limit. Rule 12 fires
  // at 31 and also at 30.5 but not at 30, so its condition cannot be "31 or more". Rewriting such
  // a condition for whole numbers would break the fractional row.
  struct Row {
    int rule;
    // Same device as in the letter rules, here for the float fields.
    float AnswerSheet::*field;
    float fires;
    float stays;
    const char* moved;
  } rows[] = {
      {12, &AnswerSheet::airFilterReplaceDays, 31, 30, "15:1"},
      {12, &AnswerSheet::airFilterReplaceDays, 30.5f, 30, "15:1"},
      {28, &AnswerSheet::furnaceHumidifierLevel, 45, 44, "6:1 14:1 15:1"},
      {28, &AnswerSheet::furnaceHumidifierLevel, 44.5f, 44, "6:1 14:1 15:1"},
      {30, &AnswerSheet::portableHumidifierCleanDays, 2, 1, "11:1 14:1 15:1"},
      {37, &AnswerSheet::carpetedRooms, 2, 1, "2:1"},
      {50, &AnswerSheet::wildFishMealsPerWeek, 1.2f, 1.1f, "3:1 14:1 15:1"},
      {50, &AnswerSheet::wildFishMealsPerWeek, 2, 1, "3:1 14:1 15:1"},
      {66, &AnswerSheet::yearsSinceDuctCleaning, 2.5f, 2.4f, "2:1"},
      {67, &AnswerSheet::furnaceHumidifierCleanDays, 30, 29, "11:1 15:1"},
      {76, &AnswerSheet::handWashesPerDay, 5, 6, "9:1 15:1"},
      {76, &AnswerSheet::handWashesPerDay, 0, 6, "9:1 15:1"},  // a question not asked
      {85, &AnswerSheet::greenPlants, 5, 4, "6:1 14:1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("rule " + std::to_string(row.rule) + " on " + std::to_string(row.fires));
    EXPECT_EQ(MovedBy([&](AnswerSheet& s) { s.*row.field = row.fires; }), row.moved);
    // The silent value is written to a fresh neutral sheet. For rule 76 it is 6, the value the
    // neutral sheet already has.
    EXPECT_EQ(MovedBy([&](AnswerSheet& s) { s.*row.field = row.stays; }), "");
  }
}

// Rules that read more than one field, or one field against several limits.
TEST(Evaluation, CombinedRulesAndThresholdsThatAddUp) {
  // A function per row, instead of a field and a value, lets a row set several answers. The
  // expected string is the sum over the rules named in brackets. For 3 persons in 2 rooms the
  // ratio is about 0.67: rule 3 gives 6:1 14:1, rule 4 gives 1:1 4:1 6:1 14:1, together "1:1 4:1
  // 6:2 14:2".
  struct Row {
    const char* name;
    std::function<void(AnswerSheet&)> answers;
    const char* moved;
  } rows[] = {
      // roomsPerPerson: rules 3 and 4
      {"3 persons in 2 rooms (3, 4)", [](AnswerSheet& s) { s.householdSize = 3, s.roomCount = 2; },
       "1:1 4:1 6:2 14:2"},
      {"2 persons in 2 rooms (3)", [](AnswerSheet& s) { s.householdSize = 2, s.roomCount = 2; },
       "6:1 14:1"},
      {"3 persons in 5 rooms (3)", [](AnswerSheet& s) { s.householdSize = 3, s.roomCount = 5; },
       "6:1 14:1"},
      {"2 persons in 4 rooms", [](AnswerSheet& s) { s.householdSize = 2, s.roomCount = 4; }, ""},
      // houseAge: rules 6, 7 and 8
      {"house of 22 years (6)", [](AnswerSheet& s) { s.houseAge = 22; }, "1:1"},
      {"house of 11 years (6)", [](AnswerSheet& s) { s.houseAge = 11; }, "1:1"},
      {"house of 10 years (6, 8)", [](AnswerSheet& s) { s.houseAge = 10; }, "1:2"},
      {"house of 2 years (6, 8)", [](AnswerSheet& s) { s.houseAge = 2; }, "1:2"},
      {"house of 1 year (6, 7, 8)", [](AnswerSheet& s) { s.houseAge = 1; }, "1:2 5:1 8:1 14:1"},
      {"house of 0 years (6, 7, 8)", [](AnswerSheet& s) { s.houseAge = 0; }, "1:2 5:1 8:1 14:1"},
      {"house of 1.8 years (6, 8)", [](AnswerSheet& s) { s.houseAge = 1.8f; }, "1:2"},
      {"house of 23 years", [](AnswerSheet& s) { s.houseAge = 23; }, ""},
      // humidity readings: rules 20, 21 and 22
      {"highest 45 (20)", [](AnswerSheet& s) { s.humidityHigh = 45; }, "6:1 F:1"},
      {"highest 44.5", [](AnswerSheet& s) { s.humidityHigh = 44.5f; }, ""},
      {"highest 44", [](AnswerSheet& s) { s.humidityHigh = 44; }, ""},
      {"lowest 45 (21)", [](AnswerSheet& s) { s.humidityLow = 45; }, "6:1 F:1"},
      {"lowest 44.5 (21)", [](AnswerSheet& s) { s.humidityLow = 44.5f; }, "6:1 F:1"},
      {"lowest 44", [](AnswerSheet& s) { s.humidityLow = 44; }, ""},
      {"lowest 25", [](AnswerSheet& s) { s.humidityLow = 25; }, ""},
      {"lowest 24 (22)", [](AnswerSheet& s) { s.humidityLow = 24; }, "5:1"},
      {"lowest 0.5 (22)", [](AnswerSheet& s) { s.humidityLow = 0.5f; }, "5:1"},
      {"no readings", [](AnswerSheet& s) { s.humidityLow = 0, s.humidityHigh = 0; }, ""},
      {"highest 50, lowest 20 (20, 22)",
       [](AnswerSheet& s) { s.humidityHigh = 50, s.humidityLow = 20; }, "5:1 6:1 F:1"},
      // pets: rules 38, 39 and 40
      {"1 pet (38)", [](AnswerSheet& s) { s.petCount = 1; }, "2:1"},
      {"1.5 pets (38, 39)", [](AnswerSheet& s) { s.petCount = 1.5f; }, "2:1 15:1"},
      {"3 pets (38, 39)", [](AnswerSheet& s) { s.petCount = 3; }, "2:1 15:1"},
      {"4 pets (38, 39, 40)", [](AnswerSheet& s) { s.petCount = 4; }, "2:1 9:1 15:1"},
      {"birds flying free (41, 42)", [](AnswerSheet& s) { s.birds = "Y", s.birdsFlyFree = "Y"; },
       "2:1 9:1 15:1"},
      // parasites: rule 59 fires on every letter but "N"
      {"parasites M (59)", [](AnswerSheet& s) { s.parasites = "M"; }, "2:1 9:1"},
      {"parasites A (59)", [](AnswerSheet& s) { s.parasites = "A"; }, "2:1 9:1"},
      {"parasites O (59)", [](AnswerSheet& s) { s.parasites = "O"; }, "2:1 9:1"},
      {"parasites not asked (59)", [](AnswerSheet& s) { s.parasites = ""; }, "2:1 9:1"},
      // drinking water: rule 62, one rule with three letters
      {"water P (62)", [](AnswerSheet& s) { s.drinkingWater = "P"; }, "12:1"},
      {"water F (62)", [](AnswerSheet& s) { s.drinkingWater = "F"; }, "12:1"},
      {"water B (62)", [](AnswerSheet& s) { s.drinkingWater = "B"; }, "12:1"},
      {"water D", [](AnswerSheet& s) { s.drinkingWater = "D"; }, ""},
      {"water E", [](AnswerSheet& s) { s.drinkingWater = "E"; }, ""},
      {"water p", [](AnswerSheet& s) { s.drinkingWater = "p"; }, ""},
      // basement pump and floor: rules 64 and 65
      {"pump Y, concrete Y (64, 65)",
       [](AnswerSheet& s) { s.sumpPump = "Y", s.concreteBasementFloor = "Y"; }, "5:1 9:1 14:1"},
      {"pump Y, concrete N (64 once, 65)",
       [](AnswerSheet& s) { s.sumpPump = "Y", s.concreteBasementFloor = "N"; }, "5:1 9:1 14:1"},
      {"pump N, concrete N (64)",
       [](AnswerSheet& s) { s.sumpPump = "N", s.concreteBasementFloor = "N"; }, "5:1 14:1"},
      {"pump N, concrete Y",
       [](AnswerSheet& s) { s.sumpPump = "N", s.concreteBasementFloor = "Y"; }, ""},
      // water heater: rule 90 on gas or oil
      {"water heater O (90)", [](AnswerSheet& s) { s.waterHeaterEnergy = "O"; }, "14:1"},
      // rules 1 and 2 add up
      {"smoker among smokers (1, 2)",
       [](AnswerSheet& s) { s.smokes = "Y", s.otherSmokersAtHome = "Y"; },
       "1:2 3:2 4:2 5:2 8:2 14:2"},
      // the air conditioner's halves
      {"air conditioner and insulation (10, 19)",
       [](AnswerSheet& s) { s.airConditioner = "Y", s.wellInsulated = "Y"; },
       "1:2 3:0.5 5:1 7:1.5"},
  };
  // Some rows are there for what must not happen. Humidity readings of 0 mean no reading, so rule
  // 22 stays quiet although 0 is below 24. With a pump and no concrete floor both halves of rule
  // 64 hold, yet it adds once: 5:1, not 5:2. The highest reading needs 45, while the lowest
  // already fires at 44.5.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // One string compares the whole outcome, so an extra counter fails the row just as a missing
    // one does.
    EXPECT_EQ(MovedBy(row.answers), row.moved);
  }
}

// Evaluates the same sheet twice to show that the ratio is computed anew from the current answers
// and not kept from the first call.
TEST(Evaluation, RoomsPerPersonIsKeptInSinglePrecision) {
  AnswerSheet s = Neutral();
  s.householdSize = 3;
  s.roomCount = 2;
  Evaluate(s);
  // Exact equality is intended. 2/3 has no finite binary form, so a ratio held in double precision
  // would differ from this float quotient.
  EXPECT_EQ(s.roomsPerPerson, 2.0f / 3.0f);
  s.householdSize = 2;
  s.roomCount = 4;
  Evaluate(s);
  // 4 rooms for 2 persons divide without rounding.
  EXPECT_EQ(s.roomsPerPerson, 2.0f);
}

// `Moved` would show a leftover 7 in any of the fifteen indicators, so a result with F alone
// proves that they were reset.
TEST(Evaluation, IndicatorsStartFromZeroButFutureChangeCountDoesNot) {
  AnswerSheet s = Neutral();
  // A nonzero start value is what makes the reset visible; on a fresh sheet a forgotten reset
  // would go unnoticed.
  s.indicators.fill(7);
  // Rule 86 adds 1 to this 2. The expected 3 rules out a reset, which would give 1.
  s.futureChangeCount = 2;
  s.symptomsWorstAt = "H";
  Evaluate(s);
  EXPECT_EQ(Moved(s), "F:3");
}

// The blank at the end belongs to the price text and is compared with it, so trimming the strings
// breaks these rows. A country that matches none of the names exactly, such as "CANADA", leaves
// the price empty.
TEST(Evaluation, PriceByCountryWithItsTrailingBlank) {
  struct Row {
    const char* country;
    const char* price;
  } rows[] = {
      {"Canada", "$46 dollars Can. "},
      {"Australia", "$47 dollars Aust. "},
      {"England", "27 pounds "},
      {"United States", "42 dollars U.S. "},
      {"France", "220 francs "},
      {"Belgium", "1600 francs cnv "},
      {"CANADA", ""},  // names compare exactly
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.country);
    AnswerSheet s = Neutral();
    s.country = row.country;
    Evaluate(s);
    EXPECT_EQ(s.reportPrice, row.price);
  }
}

// The rule table read the other way round: for each counter, the rules that feed it, with the
// three amounts that are not 1. A rule given the wrong counter shows here as two wrong lists.
TEST(Evaluation, EachCounterIsFedByItsRules) {
  // Amounts other than 1 follow the rule number in brackets, as in "17(2)". Adding a rule or
  // changing its counters means editing the lists here, with the numbers in the order the rules
  // run.
  const std::map<int, std::string> fedBy = {
      {1, "1 2 4 6 8 9 10 11 14 19"},
      {2, "37 38 42 43 48 59 66 68 82"},
      {3, "1 2 19(0.5) 49 50 51 52 53 54 55 56 60 69 70 71 73 77 83"},
      {4, "1 2 4 45 46 47 73 80"},
      {5, "1 2 7 19 22 45 47 52 56 57 64 68 73 87"},
      {6, "3 4 20 21 24 25 26 28 29 31 32(2) 85"},
      {7, "10 11 14 19(0.5)"},
      {8, "1 2 7 16 33 34 45 47 52 56 73 80"},
      {9, "14 25 26 27 35 36 40 41 59 65 75 76 84"},
      {10, "5 23 44 58 61 72 74 78 81 88 89"},
      {11, "30 67"},
      {12, "62"},
      {13, "17(2) 63"},
      {14,
       "1 2 3 4 7 11 13 14 15 25 26 27 28 29 30 31 32 33 34 35 36 45 46 47 49 50 51 52 54 56 64 "
       "68 71 73 80 83 84 85 87 90"},
      {15, "12 13 15 18 28 30 39 41 45 49 50 53 55 67 70 75 76 79"},
      {kFutureChangeCount, "5 20 21 24 25 26 72 74 77 78 86 88 89"},
  };
  // Filled from the table alone: the conditions are not called, so this test covers which counters
  // a rule feeds and by how much, not when it fires.
  std::map<int, std::string> found;
  int expectedNumber = 1;
  for (const IndicatorRule& rule : IndicatorRules()) {
    // The numbers must run 1, 2, 3 without gaps or repeats, and in the order of the table.
    EXPECT_EQ(rule.number, expectedNumber++);
    for (const CounterAmount& add : rule.counters) {
      // The lookup creates an empty list the first time a counter is met, so only counters with at
      // least one rule become keys.
      std::string& list = found[add.counter];
      if (!list.empty()) list += ' ';
      list += std::to_string(rule.number);
      // Comparing floats with `!=` is exact here, because 0.5, 1 and 2 are all representable
      // without rounding.
      if (add.amount != 1.0f) {
        // A stream writes 0.5 as "0.5"; `std::to_string` would write "0.500000" and miss the
        // expected text.
        std::ostringstream amount;
        amount << '(' << add.amount << ')';
        list += amount.str();
      }
    }
  }
  // The count stands one past the last rule, so 91 means 90 rules. Without this line a table cut
  // short at the end would still pass the number check in the loop.
  EXPECT_EQ(expectedNumber, 91);
  // Map equality compares keys as well as lists, so a rule that feeds an unknown counter fails
  // here even when the known lists are right.
  EXPECT_EQ(found, fedBy);
}

}  // namespace
}  // namespace holventa
