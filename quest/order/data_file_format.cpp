/*
 * Turns the answer sheet into the 202 lines of the personal data file. A constant table gives for
 * a line, or a reserved range of lines, the source of its content: fixed text, a sheet member, an
 * array element or the clock. DataFileLine finds the row for a number and renders it;
 * WriteDataFile asks for the lines in ascending order and commits after the last. The table's
 * numbering is checked at compile time, so a row added or dropped without renumbering does not
 * build.
 */
#include "quest/order/data_file_format.h"

#include <string_view>

#include "console/number_format.h"

namespace holventa {
namespace {

using S = AnswerSheet;

// Decides which field of a FileLine is read; the rest keep their defaults. A new kind needs its
// own case in DataFileLine, or its lines come out empty.
enum class Kind {
  kConstant,
  kText,
  kNumber,
  kChemical,     // chemicals[index]
  kSymptomCell,  // symptomCells[index]
  kIndicator,    // indicators[index]
  kTimeOfDay,    // the clock when the line is written, hh:mm:ss
  kEmptyLine,    // reserved text lines
  kZero,         // reserved number lines
};

// Lines `first` to `last` of the file and what they hold.
struct FileLine {
  // Both ends are included: a single line has first equal to last, and 22 to 37 is sixteen lines.
  int first, last;
  Kind kind;
  // A pointer to a member names a field without needing a sheet, so the table can be constexpr; it
  // is applied to the actual sheet with s.*row.text. Null except for kText.
  std::string S::*text = nullptr;
  float S::*number = nullptr;
  // The element of chemicals, symptomCells or indicators, whichever array the kind selects.
  int index = 0;
  std::string_view constant = {};
};

// The fields are filled by position, so the null pointers and the 0 are there only to reach the
// last one. Reordering the members of FileLine means changing these helpers as well.
constexpr FileLine Constant(int n, std::string_view t) {
  return {n, n, Kind::kConstant, nullptr, nullptr, 0, t};
}
constexpr FileLine Text(int n, std::string S::*f) {
  return {n, n, Kind::kText, f};
}
constexpr FileLine Number(int n, float S::*f) {
  return {n, n, Kind::kNumber, nullptr, f};
}
// The file line comes first, then the element: Chemical(51, 1) writes chemicals[1]. Elements 1 to
// 4 are written, element 0 is not.
constexpr FileLine Chemical(int n, int i) {
  return {n, n, Kind::kChemical, nullptr, nullptr, i};
}
constexpr FileLine SymptomCell(int n, int i) {
  return {n, n, Kind::kSymptomCell, nullptr, nullptr, i};
}
constexpr FileLine Indicator(int n, int i) {
  return {n, n, Kind::kIndicator, nullptr, nullptr, i};
}
constexpr FileLine TimeOfDay(int n) {
  return {n, n, Kind::kTimeOfDay};
}
// Reserved lines are still written, as empty ones, so the lines after them keep their numbers.
constexpr FileLine ReservedText(int first, int last) {
  return {first, last, Kind::kEmptyLine};
}
// Unlike reserved text, these lines are not empty: they hold a 0 in the same number format as an
// answer.
constexpr FileLine ReservedNumber(int first, int last) {
  return {first, last, Kind::kZero};
}

// The file, line by line. The order is the laboratory's and binds, also where it leaves the
// order of the questionnaire (59 after 58, the symptom cells as 1, 0, 3, 2, 4, 5, indicators 2
// before 1, 15 and futureChangeCount before 14).
constexpr FileLine kLines[] = {
    Constant(1, "HOLVENTA"),
    Text(2, &S::dataFileName),  // with its drive prefix: the path the file is written under
    Text(3, &S::todayDate),
    TimeOfDay(4),
    Text(5, &S::fullName),
    Text(6, &S::streetAddress),
    Text(7, &S::city),
    Text(8, &S::stateOrProvince),
    Text(9, &S::postalCode),
    Text(10, &S::country),
    Text(11, &S::northOrSouth),
    Number(12, &S::cityPopulation),
    Text(13, &S::gender),
    Number(14, &S::age),
    Number(15, &S::hoursAtHome),
    Number(16, &S::hoursAtWork),
    Text(17, &S::smokes),
    Number(18, &S::smokedPerDay),
    Text(19, &S::otherSmokersAtHome),
    Number(20, &S::householdSize),
    Number(21, &S::roomCount),
    ReservedText(22, 37),
    Text(38, &S::handWashAskMark),
    ReservedText(39, 45),
    Text(46, &S::symptomsWorstAt),
    Text(47, &S::jobDescription),
    Text(48, &S::workplaceKind),
    Text(49, &S::noisyWorkplace),
    Text(50, &S::worksWithChemicals),
    Chemical(51, 1),
    Chemical(52, 2),
    Chemical(53, 3),
    Chemical(54, 4),
    Text(55, &S::workAreaDust),
    Text(56, &S::officeBuilding),
    Text(57, &S::coworkersAffected),
    Text(58, &S::betterAwayFromHome),
    Text(59, &S::worseWithHeatOrCooling),
    SymptomCell(60, 1),
    SymptomCell(61, 0),
    SymptomCell(62, 3),
    SymptomCell(63, 2),
    SymptomCell(64, 4),
    SymptomCell(65, 5),
    Number(66, &S::houseAge),
    Text(67, &S::renovated),
    Text(68, &S::wellInsulated),
    Text(69, &S::kitchenFan),
    Text(70, &S::kitchenFanUse),
    Text(71, &S::bathroomFan),
    Text(72, &S::bathroomFanUse),
    Text(73, &S::heatingSystem),
    Text(74, &S::electricHeating),
    Text(75, &S::airExchanger),
    Text(76, &S::airExchangerAlwaysOn),
    Text(77, &S::airConditioner),
    Text(78, &S::hygrometer),
    Number(79, &S::humidityHigh),
    Number(80, &S::humidityLow),
    Text(81, &S::worseWhenDry),
    Text(82, &S::windowCondensation),
    Text(83, &S::mildewSeen),
    Text(84, &S::blackSpots),
    Text(85, &S::basementFlooded),
    Text(86, &S::concreteBasementFloor),
    Text(87, &S::sumpPump),
    Text(88, &S::furnaceHumidifier),
    Number(89, &S::furnaceHumidifierLevel),
    Text(90, &S::portableHumidifierUse),
    Number(91, &S::portableHumidifierCleanDays),
    Text(92, &S::dishwasher),
    Text(93, &S::dryerVentsOutside),
    Text(94, &S::fireplaceUse),
    Text(95, &S::stoveUse),
    Text(96, &S::basementHeated),
    Text(97, &S::firewoodInBasement),
    Number(98, &S::petCount),
    Text(99, &S::featherPillows),
    Text(100, &S::worseWhenVacuuming),
    Text(101, &S::centralVacuumVented),
    Text(102, &S::aerosolUse),
    Text(103, &S::attachedGarage),
    Text(104, &S::solventUse),
    Text(105, &S::woodworkAtHome),
    Text(106, &S::solderingAtHome),
    Number(107, &S::wildFishMealsPerWeek),
    Text(108, &S::sandedOldPaint),
    Text(109, &S::paintedRecently),
    Text(110, &S::leadCrystalDishes),
    Text(111, &S::brokenThermometer),
    Text(112, &S::liverKidneyMeals),
    Text(113, &S::nearbyFactory),
    Text(114, &S::humidifierWhiteDust),
    Text(115, &S::worseWithHumidifier),
    Text(116, &S::parasites),
    Text(117, &S::pesticidesUsed),
    Text(118, &S::worseAfterPesticides),
    Text(119, &S::drinkingWater),
    Text(120, &S::carbonFilter),
    Text(121, &S::airFilters),
    Number(122, &S::airFilterReplaceDays),
    Indicator(123, 2),
    Indicator(124, 1),
    Indicator(125, 3),
    Indicator(126, 4),
    Indicator(127, 5),
    Indicator(128, 6),
    Indicator(129, 7),
    Indicator(130, 8),
    Indicator(131, 9),
    Indicator(132, 10),
    Indicator(133, 11),
    Indicator(134, 12),
    Indicator(135, 13),
    Number(136, &S::yearsSinceDuctCleaning),
    Text(137, &S::gluesUsed),
    Text(138, &S::headphones),
    Text(139, &S::shooting),
    Text(140, &S::draftDiscomfort),
    Text(141, &S::nearHighway),
    Text(142, &S::worseSinceMovingIn),
    Number(143, &S::yearsInHouse),
    Text(144, &S::bareHeadInCold),
    Number(145, &S::handWashesPerDay),
    Text(146, &S::portableDehumidifier),
    Text(147, &S::worseSinceRenovation),
    Text(148, &S::nearDump),
    Text(149, &S::skinProblemContagious),
    Text(150, &S::woodenFurniture),
    Text(151, &S::flakingPaint),
    Text(152, &S::toddlers),
    Text(153, &S::noisyActivities),
    Text(154, &S::productMade),
    Text(155, &S::hadSymptoms),
    Text(156, &S::smokeDiscomfort),
    Text(157, &S::dustDiscomfort),
    Text(158, &S::ovenEnergy),
    Text(159, &S::waterHeaterEnergy),
    Text(160, &S::sunbathing),
    ReservedText(161, 183),
    Text(184, &S::reportPrice),  // with its trailing blank
    Text(185, &S::wantsTaxReceipt),
    Text(186, &S::environmentRating),
    Text(187, &S::birds),
    Text(188, &S::birdsFlyFree),
    Text(189, &S::environmentBlame),
    Number(190, &S::symptomCount),
    Number(191, &S::furnaceHumidifierCleanDays),
    Indicator(192, 15),
    Number(193, &S::futureChangeCount),
    Indicator(194, 14),
    Number(195, &S::greenPlants),
    Number(196, &S::heatingMonths),
    Number(197, &S::summerMonths),
    Number(198, &S::neonHoursPerDay),
    ReservedNumber(199, 201),
    Constant(202, "finalement"),
};

// The rows follow each other without a gap or an overlap, from line 1 to line 202.
constexpr bool CoversEveryLineOnce() {
  // The line the next row has to start at. After ReservedText(22, 37) it is 38, which Text(38,
  // ...) meets.
  int next = 1;
  for (const FileLine& row : kLines) {
    // The second test catches a reversed range: 22 to 20 starts where it should, but would set
    // next back to 21.
    if (row.first != next || row.last < row.first) return false;
    next = row.last + 1;
  }
  // Ties the end of the table to kDataFileLines, the bound of the writing loop, so neither can
  // change alone.
  return next == kDataFileLines + 1;
}
// Only the numbering is checked. A row that points at the wrong sheet member still compiles.
static_assert(CoversEveryLineOnce());

// A number line: the number format with its trailing blank, as on the screen.
std::string NumberLine(float x) {
  return FormatNumber(x) + " ";
}

}  // namespace

// Searches the rows from the top for the one whose range holds n; n = 30 lands in the row for 22
// to 37 and gives an empty line. Text is returned as the sheet has it, with nothing trimmed or
// padded.
std::string DataFileLine(int n, const AnswerSheet& s, Clock& clock) {
  for (const FileLine& row : kLines) {
    if (n < row.first || n > row.last) continue;
    switch (row.kind) {
      case Kind::kConstant:
        return std::string(row.constant);
      case Kind::kText:
        return s.*row.text;
      case Kind::kNumber:
        return NumberLine(s.*row.number);
      case Kind::kChemical:
        return s.chemicals[static_cast<size_t>(row.index)];
      case Kind::kSymptomCell:
        return NumberLine(s.symptomCells[static_cast<size_t>(row.index)]);
      case Kind::kIndicator:
        return NumberLine(s.indicators[static_cast<size_t>(row.index)]);
      case Kind::kTimeOfDay:
        // The clock is read at the moment of the call, so asking for this line twice can give two
        // different times.
        return FormatTime(clock.time());
      case Kind::kEmptyLine:
        return {};
      case Kind::kZero:
        return NumberLine(0);
    }
  }
  // Reached only when n is below 1 or above 202, since the table has no gaps and each kind returns
  // from the switch. Such a number gives an empty string, not an error.
  return {};
}

// The name must already carry its drive prefix, because it serves both as the path to create and
// as the second line of the file.
void WriteDataFile(Drive& drive, const AnswerSheet& s, Clock& clock) {
  const std::unique_ptr<DriveFile> file = drive.create(s.dataFileName);
  // writeLine is given no number, so a line's place in the file comes only from the order of these
  // calls.
  for (int n = 1; n <= kDataFileLines; ++n) file->writeLine(DataFileLine(n, s, clock));
  // Comes after the last line, so an exception while writing leaves the function before anything
  // is committed.
  file->commit();
}

}  // namespace holventa
