// The five sections from heating to habits, one after the other on one sheet, as a user of a
// served country meets them: each section hands over to the next, and the answers of the first
// steer the questions of the later ones.
#include <gtest/gtest.h>

#include "quest/questions/activities.h"
#include "quest/questions/habits.h"
#include "quest/questions/heating.h"
#include "quest/questions/moisture.h"
#include "quest/questions/section_fixture.h"
#include "quest/questions/surroundings.h"

namespace holventa {
namespace {

void HeatingToHabits(Console& c, AnswerSheet& s) {
  AskHeating(c, s);
  AskMoisture(c, s);
  AskActivities(c, s);
  AskSurroundings(c, s);
  AskHabits(c, s);
}

// As the earlier sections leave the sheet: a user in Canada, 38, living alone in a renovated
// house of 25 years.
void LivesAloneInCanada(AnswerSheet& s) {
  s.fullName = "ANNE TREMBLAY";
  s.city = "QUEBEC";
  s.country = "Canada";
  s.gender = "F";
  s.age = 38;
  s.householdSize = 1;
  s.hadSymptoms = "Y";
  s.symptomCells = {2, 0, 1, 0, 0, 3};
  s.houseAge = 25;
  s.renovated = "Y";
}

TEST(HeatingToHabits, TheFiveSectionsJoinOnOneSheet) {
  SectionRun r(LivesAloneInCanada);
  const Screen framed = r.screen;
  const std::vector<std::string> heating = {"E", "7", "2.5", "Y",  "E", "E",
                                            "N", "N", "Y",   "60", "18"};
  const std::vector<std::string> moisture = {"Y", "O", "N",  "Y",  "N", "Y",
                                             "N", "Y", "40", "14", "R"};
  const std::vector<std::string> activities = {"N", "Y", "R", "P", "N", "N", "4", "1",
                                               "N", "N", "Y", "N", "O", "N", "R", "N",
                                               "N", "0", "N", "N", "N", "R"};
  const std::vector<std::string> surroundings = {"N", "N", "N", "A", "N", "D", "N", "N"};
  const std::vector<std::string> habits = {"N", "N", "N", "Y", "N", "6", "Y", "N", "10", "N",
                                           "Y", "N", "N", "N", "Y", "3", "0", "N", "S",  "Y"};
  r.run(HeatingToHabits,
        With(With(With(With(heating, moisture), activities), surroundings), habits));
  EXPECT_TRUE(r.ended);
  EXPECT_TRUE(r.keys.finished());

  // Each section opens on its own first screen, right after the last answer of the one before.
  const size_t moistureStarts = heating.size();
  const size_t activitiesStarts = moistureStarts + moisture.size();
  const size_t surroundingsStarts = activitiesStarts + activities.size();
  const size_t habitsStarts = surroundingsStarts + surroundings.size();
  EXPECT_EQ(r.windowAtLine(moistureStarts - 1)[10], "And the lowest reading was (10-90)?");
  // A lowest reading of 18 asks about dry air.
  EXPECT_EQ(
      r.windowAtLine(moistureStarts),
      Window(With(kCapitalHint,
                  {"    ...when the relative moistness of the air is low, we commonly say ...",
                   "      ...that the air is very dry...", "",
                   "Were your symptoms worse when the air was dry (Y/N)?"})));
  // Electric baseboards ask about a humidifier in the heating system.
  EXPECT_EQ(r.promptAt(moistureStarts + 7), "Is there a humidifier in your heating system (Y/N)?");
  EXPECT_EQ(r.windowAtLine(activitiesStarts), Window({"", "Do you own a dishwasher (Y/N)?"}));
  EXPECT_EQ(
      r.windowAtLine(surroundingsStarts),
      Window(With(kCapitalHint,
                  {"", "Is there a factory near your home (less than 1300 feet or 400 meters away)",
                   "which emits fumes or bad odours (Y/N)?"})));
  // Not air from a furnace: after the air filters come the glues, without the ducts.
  EXPECT_EQ(r.promptAt(habitsStarts - 1), "Do you use glues like epoxy or plastic glues (Y/N)?");
  EXPECT_EQ(r.windowAtLine(habitsStarts),
            Window(With(kCapitalHint,
                        {"Are you involved in activities where there is a lot of noise (Y/N)?"})));
  EXPECT_EQ(r.promptAt(habitsStarts + 5),
            "For how many years have you lived in your house (.1 - 38 )?");
  // Living alone: after the plants question nothing asks about small children.
  EXPECT_EQ(r.promptAt(habitsStarts + 14), "Is the paint on your walls old and flaking (Y/N)?");
  EXPECT_EQ(r.promptAt(habitsStarts + 15),
            "How many green plants (approximation) are there in your house (1-99)?");

  const AnswerSheet& s = r.sheet;
  EXPECT_EQ(s.heatingSystem, "E");
  EXPECT_EQ(s.electricHeating, "Y");
  EXPECT_EQ(s.airExchangerAlwaysOn, "");
  EXPECT_EQ(s.humidityLow, 18.0f);
  EXPECT_EQ(s.worseWhenDry, "Y");
  EXPECT_EQ(s.furnaceHumidifierLevel, 40.0f);
  EXPECT_EQ(s.furnaceHumidifierCleanDays, 14.0f);
  EXPECT_EQ(s.portableHumidifierCleanDays, 0.0f);
  EXPECT_EQ(s.stoveUse, "P");
  EXPECT_EQ(s.birdsFlyFree, "");
  EXPECT_EQ(s.paintedRecently, "");
  EXPECT_EQ(s.liverKidneyMeals, "R");
  EXPECT_EQ(s.parasites, "A");
  EXPECT_EQ(s.carbonFilter, "");
  EXPECT_EQ(s.yearsSinceDuctCleaning, 0.0f);
  EXPECT_EQ(s.gluesUsed, "N");
  EXPECT_EQ(s.yearsInHouse, 6.0f);
  EXPECT_EQ(s.handWashesPerDay, 10.0f);
  EXPECT_EQ(s.worseSinceRenovation, "Y");
  EXPECT_EQ(s.flakingPaint, "Y");
  EXPECT_EQ(s.toddlers, "");
  EXPECT_EQ(s.environmentRating, "S");
  EXPECT_EQ(s.environmentBlame, "Y");
  // What the earlier sections left stays as it was.
  EXPECT_EQ(s.fullName, "ANNE TREMBLAY");
  EXPECT_EQ(s.age, 38.0f);
  EXPECT_EQ(s.symptomCells[5], 3.0f);

  // Nothing of the five sections wrote outside the question window, and the colours are normal.
  for (int row : {1, 2, 3, 4, 5, 21, 22, 23, 24, 25}) {
    EXPECT_EQ(r.screen.rowText(row), framed.rowText(row)) << row;
    EXPECT_EQ(r.screen.rowStyle(row), "3/1 x80") << row;
  }
  for (int row = 6; row <= 20; ++row) EXPECT_EQ(r.screen.rowStyle(row), "3/1 x80") << row;
}

}  // namespace
}  // namespace holventa
