#include "quest/order/data_file_format.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "devices/folder_drive.h"
#include "quest/order/order_fixture.h"
#include "testing/scripted_clock.h"
#include "testing/test_files.h"

namespace holventa {
namespace {

namespace fs = std::filesystem;

// Every text field holds its own name and every number field the number of its line, so the
// golden file reads like the table of lines it follows.
AnswerSheet SheetByLine() {
  AnswerSheet s;
  // The one text that can't be its own name: WriteDataFile creates the file under it, and the
  // first test reads JOM70501.LRG back from the folder.
  s.dataFileName = "A:\\JOM70501.LRG";
  s.todayDate = "todayDate";
  s.fullName = "fullName";
  s.streetAddress = "streetAddress";
  s.city = "city";
  s.stateOrProvince = "stateOrProvince";
  s.postalCode = "postalCode";
  s.country = "country";
  s.northOrSouth = "northOrSouth";
  s.cityPopulation = 12;
  s.gender = "gender";
  s.age = 14;
  s.hoursAtHome = 15;
  s.hoursAtWork = 16;
  s.smokes = "smokes";
  s.smokedPerDay = 18;
  s.otherSmokersAtHome = "otherSmokersAtHome";
  s.householdSize = 20;
  s.roomCount = 21;
  s.handWashAskMark = "handWashAskMark";
  s.symptomsWorstAt = "symptomsWorstAt";
  s.jobDescription = "jobDescription";
  s.workplaceKind = "workplaceKind";
  s.noisyWorkplace = "noisyWorkplace";
  s.worksWithChemicals = "worksWithChemicals";
  s.chemicals[1] = "chemicals[1]";
  s.chemicals[2] = "chemicals[2]";
  s.chemicals[3] = "chemicals[3]";
  s.chemicals[4] = "chemicals[4]";
  s.workAreaDust = "workAreaDust";
  s.officeBuilding = "officeBuilding";
  s.coworkersAffected = "coworkersAffected";
  s.betterAwayFromHome = "betterAwayFromHome";
  s.worseWithHeatOrCooling = "worseWithHeatOrCooling";
  s.symptomCells[1] = 60;
  s.symptomCells[0] = 61;
  s.symptomCells[3] = 62;
  s.symptomCells[2] = 63;
  s.symptomCells[4] = 64;
  s.symptomCells[5] = 65;
  s.houseAge = 66;
  s.renovated = "renovated";
  s.wellInsulated = "wellInsulated";
  s.kitchenFan = "kitchenFan";
  s.kitchenFanUse = "kitchenFanUse";
  s.bathroomFan = "bathroomFan";
  s.bathroomFanUse = "bathroomFanUse";
  s.heatingSystem = "heatingSystem";
  s.electricHeating = "electricHeating";
  s.airExchanger = "airExchanger";
  s.airExchangerAlwaysOn = "airExchangerAlwaysOn";
  s.airConditioner = "airConditioner";
  s.hygrometer = "hygrometer";
  s.humidityHigh = 79;
  s.humidityLow = 80;
  s.worseWhenDry = "worseWhenDry";
  s.windowCondensation = "windowCondensation";
  s.mildewSeen = "mildewSeen";
  s.blackSpots = "blackSpots";
  s.basementFlooded = "basementFlooded";
  s.concreteBasementFloor = "concreteBasementFloor";
  s.sumpPump = "sumpPump";
  s.furnaceHumidifier = "furnaceHumidifier";
  s.furnaceHumidifierLevel = 89;
  s.portableHumidifierUse = "portableHumidifierUse";
  s.portableHumidifierCleanDays = 91;
  s.dishwasher = "dishwasher";
  s.dryerVentsOutside = "dryerVentsOutside";
  s.fireplaceUse = "fireplaceUse";
  s.stoveUse = "stoveUse";
  s.basementHeated = "basementHeated";
  s.firewoodInBasement = "firewoodInBasement";
  s.petCount = 98;
  s.featherPillows = "featherPillows";
  s.worseWhenVacuuming = "worseWhenVacuuming";
  s.centralVacuumVented = "centralVacuumVented";
  s.aerosolUse = "aerosolUse";
  s.attachedGarage = "attachedGarage";
  s.solventUse = "solventUse";
  s.woodworkAtHome = "woodworkAtHome";
  s.solderingAtHome = "solderingAtHome";
  s.wildFishMealsPerWeek = 107;
  s.sandedOldPaint = "sandedOldPaint";
  s.paintedRecently = "paintedRecently";
  s.leadCrystalDishes = "leadCrystalDishes";
  s.brokenThermometer = "brokenThermometer";
  s.liverKidneyMeals = "liverKidneyMeals";
  s.nearbyFactory = "nearbyFactory";
  s.humidifierWhiteDust = "humidifierWhiteDust";
  s.worseWithHumidifier = "worseWithHumidifier";
  s.parasites = "parasites";
  s.pesticidesUsed = "pesticidesUsed";
  s.worseAfterPesticides = "worseAfterPesticides";
  s.drinkingWater = "drinkingWater";
  s.carbonFilter = "carbonFilter";
  s.airFilters = "airFilters";
  s.airFilterReplaceDays = 122;
  s.indicators[2] = 123;
  s.indicators[1] = 124;
  s.indicators[3] = 125;
  s.indicators[4] = 126;
  s.indicators[5] = 127;
  s.indicators[6] = 128;
  s.indicators[7] = 129;
  s.indicators[8] = 130;
  s.indicators[9] = 131;
  s.indicators[10] = 132;
  s.indicators[11] = 133;
  s.indicators[12] = 134;
  s.indicators[13] = 135;
  s.yearsSinceDuctCleaning = 136;
  s.gluesUsed = "gluesUsed";
  s.headphones = "headphones";
  s.shooting = "shooting";
  s.draftDiscomfort = "draftDiscomfort";
  s.nearHighway = "nearHighway";
  s.worseSinceMovingIn = "worseSinceMovingIn";
  s.yearsInHouse = 143;
  s.bareHeadInCold = "bareHeadInCold";
  s.handWashesPerDay = 145;
  s.portableDehumidifier = "portableDehumidifier";
  s.worseSinceRenovation = "worseSinceRenovation";
  s.nearDump = "nearDump";
  s.skinProblemContagious = "skinProblemContagious";
  s.woodenFurniture = "woodenFurniture";
  s.flakingPaint = "flakingPaint";
  s.toddlers = "toddlers";
  s.noisyActivities = "noisyActivities";
  s.productMade = "productMade";
  s.hadSymptoms = "hadSymptoms";
  s.smokeDiscomfort = "smokeDiscomfort";
  s.dustDiscomfort = "dustDiscomfort";
  s.ovenEnergy = "ovenEnergy";
  s.waterHeaterEnergy = "waterHeaterEnergy";
  s.sunbathing = "sunbathing";
  s.reportPrice = "reportPrice";
  s.wantsTaxReceipt = "wantsTaxReceipt";
  s.environmentRating = "environmentRating";
  s.birds = "birds";
  s.birdsFlyFree = "birdsFlyFree";
  s.environmentBlame = "environmentBlame";
  s.symptomCount = 190;
  s.furnaceHumidifierCleanDays = 191;
  s.indicators[15] = 192;
  s.futureChangeCount = 193;
  s.indicators[14] = 194;
  s.greenPlants = 195;
  s.heatingMonths = 196;
  s.summerMonths = 197;
  s.neonHoursPerDay = 198;
  return s;
}

TEST(DataFile, EveryLineInItsPlace) {
  TempFolder a;
  FolderDrive drive(a.path.string());
  ScriptedClock clock;
  WriteDataFile(drive, SheetByLine(), clock);
  const std::string bytes = ReadFile(a.path / "JOM70501.LRG");
  const std::string golden =
      ReadFile(fs::path(HOLVENTA_SOURCE_DIR) / "quest/order/testdata/sheet_by_line.LRG");
  // Two empty strings would compare equal, so a golden file that gave no bytes must stop the test
  // before the comparison.
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(bytes, golden);
  EXPECT_EQ(FileLines(bytes).size(), 202u);
}

TEST(DataFile, NumbersInTheNumberFormatWithTheirBlank) {
  struct Row {
    float population;
    const char* line12;
  } rows[] = {{20000000.0f, " 2E+07 "},
              {1234567.0f, " 1234567 "},
              {45.0f, " 45 "},
              {0.5f, " .5 "},
              {12.5f, " 12.5 "},
              {-2.0f, "-2 "},
              {0.0f, " 0 "}};
  // The rows show the limits of the format: seven digits are written out, while 20000000 with its
  // eight goes to the exponent form. A fraction below one has no zero before its point, and a
  // minus sign takes the place of the leading blank. The blank after the number is always there.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line12);
    AnswerSheet s;
    s.cityPopulation = row.population;
    ScriptedClock clock;
    EXPECT_EQ(DataFileLine(12, s, clock), row.line12);
  }
}

TEST(DataFile, ASheetOfTheOrderPathIs202CrLfLinesWithOneClockReading) {
  OrderRun r;
  // The fixture's sheet has the bare name; the writer is given the full "A:\..." form, which the
  // in-memory drive files under the bare name again.
  r.sheet.dataFileName = "A:\\JOM70501.LRG";
  r.sheet.cityPopulation = 1234567;
  r.sheet.symptomCells = {1, 1, 1, 1, 1, 1};
  r.clock.setSeconds({7});
  WriteDataFile(r.drive, r.sheet, r.clock);
  const std::string bytes = r.drive.files.at("JOM70501.LRG");
  const std::vector<std::string> lines = FileLines(bytes);
  ASSERT_EQ(lines.size(), 202u);
  size_t sum = 0;
  for (const std::string& l : lines) sum += l.size();
  // Two bytes for each of the 202 lines, 404 in all, so the last line has its CR LF as well.
  EXPECT_EQ(bytes.size(), sum + 2 * 202);
  EXPECT_EQ(lines[0], "HOLVENTA");
  EXPECT_EQ(lines[1], "A:\\JOM70501.LRG");
  EXPECT_EQ(lines[2], "10-05-1991");
  EXPECT_EQ(lines[3], "12:00:07");
  EXPECT_EQ(lines[11], " 1234567 ");
  EXPECT_EQ(lines[12], "");  // gender: not asked here
  EXPECT_EQ(lines[13], " 0 ");
  // Lines count from 1 and the vector from 0, hence n - 1 here and below.
  for (int n = 60; n <= 65; ++n) EXPECT_EQ(lines[n - 1], " 1 ") << n;
  for (int n : {22, 37, 38, 39, 45, 161, 183}) EXPECT_EQ(lines[n - 1], "") << n;
  for (int n = 199; n <= 201; ++n) EXPECT_EQ(lines[n - 1], " 0 ") << n;
  EXPECT_EQ(lines[183], "$46 dollars Can. ");
  // Ten letters and the two bytes of the line end make the 12 taken from the end.
  EXPECT_EQ(bytes.substr(bytes.size() - 12), "finalement\r\n");
  EXPECT_EQ(r.clock.readings(), 1);
}

}  // namespace
}  // namespace holventa
