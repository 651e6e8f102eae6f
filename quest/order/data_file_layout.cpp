/*
 * Describes the 202 lines of the data file as constant data and ties those that carry an answer to
 * a member of AnswerSheet. kRows is the table edited by hand; at compile time ByLine unrolls it
 * into kLayout, one entry per line, and Fields collects the entries with a value into kFields. Two
 * static_asserts stop the build when the table has a hole or a field lacks its texts. At run time
 * a caller takes a row from either list and passes it with a sheet to TextOf or NumberOf to reach
 * the value, or with a code to CodeMeaning.
 */
#include "quest/order/data_file_layout.h"

#include <array>

namespace holventa {
namespace {

using S = AnswerSheet;

// The menus: each code as the answer sheet holds it, with what it stands for.
constexpr MenuCode kYesNo[] = {{"Y", "Yes"}, {"N", "No"}};
// Same codes as kOftenRarely but other wording: here R covers never and O covers sometimes. It
// serves lines such as window condensation (82) and aerosols (102), while the two fan questions
// (70 and 72) take the other table, so swapping them changes what CodeMeaning returns.
constexpr MenuCode kRarelyOften[] = {{"R", "Rarely (never)"}, {"O", "Often (sometimes)"}};
constexpr MenuCode kOftenRarely[] = {{"O", "Often"}, {"R", "Rarely"}};
// Each country is its own code, so CodeMeaning finds the entry yet returns an empty view: for
// "Canada" the meaning would only repeat the answer.
constexpr MenuCode kCountry[] = {{"Australia", "Australia"}, {"United States", "United States"},
                                 {"Canada", "Canada"},       {"France", "France"},
                                 {"England", "England"},     {"Belgium", "Belgium"}};
constexpr MenuCode kNorthSouth[] = {{"N", "more Northern"}, {"S", "more Southern"}};
constexpr MenuCode kGender[] = {{"M", "male"}, {"F", "female"}};
// A letter has a meaning only inside its own table: W is work outside the home here, a workshop in
// kWorkplace, wood dust in kWorkAreaDust and a wood stove in kHeating. A row must therefore carry
// the table of its own question.
constexpr MenuCode kWorstAt[] = {
    {"W", "at work outside the home"}, {"M", "at work done at home"}, {"H", "at home"}};
constexpr MenuCode kWorkplace[] = {{"O", "an office"}, {"F", "a factory"}, {"W", "a workshop"}};
constexpr MenuCode kWorkAreaDust[] = {{"W", "wood dust"},           {"C", "chemical fumes"},
                                      {"S", "soldering fumes"},     {"D", "other kind of dust"},
                                      {"K", "other kind of fumes"}, {"N", "no dust, no fumes"},
                                      {"A", "dust and fumes"}};
constexpr MenuCode kHeating[] = {{"A", "air coming from a furnace"},
                                 {"H", "hot water"},
                                 {"E", "electric baseboards"},
                                 {"W", "wood stove"},
                                 {"N", "no heating system"}};
constexpr MenuCode kOven[] = {{"G", "gas"}, {"E", "electricity"}};
constexpr MenuCode kWaterHeater[] = {{"O", "oil"}, {"G", "gas"}, {"E", "electricity"}};
constexpr MenuCode kDryer[] = {{"Y", "Yes"}, {"N", "No"}, {"D", "no dryer"}};
constexpr MenuCode kFireplace[] = {{"R", "Rarely"}, {"O", "Often"}, {"P", "no fireplace"}};
// Kept apart from kFireplace although the codes are the same, because P means no slow-burning
// stove here and no fireplace there.
constexpr MenuCode kStove[] = {{"R", "Rarely"}, {"O", "Often"}, {"P", "no slow-burning stove"}};
// The code is not always the first letter of the word: M is mosquitoes, so mice are I. R and O
// mean rats and other parasites here, not Rarely and Often.
constexpr MenuCode kParasites[] = {
    {"A", "ants"},       {"C", "cockroaches"},     {"I", "mice"},        {"R", "rats"},
    {"M", "mosquitoes"}, {"O", "other parasites"}, {"N", "no parasites"}};
constexpr MenuCode kWater[] = {{"D", "chlorinated water distributed by the municipality"},
                               {"B", "water in bottles"},
                               {"F", "home filtered"},
                               {"E", "boiled water"},
                               {"P", "private well"}};
constexpr MenuCode kRating[] = {
    {"V", "very satisfying"}, {"S", "satisfying"}, {"M", "average"}, {"P", "poor"}};
constexpr MenuCode kBlame[] = {{"L", "the source of many problems"},
                               {"Y", "the source of some problems"},
                               {"P", "the source of only a few problems"},
                               {"N", "not at all"}};

// A row of the source table below, which gives each run of reserved lines once.
struct Row {
  // Both ends are included, and a row for a single line has first equal to last. The run from 22
  // to 37 stands for 37 - 22 + 1 = 16 lines.
  int first, last;
  LayoutLine line;
};

// For lines whose kind alone decides the content. No name is given, and NamedWhereAFieldIs would
// reject one on such a row.
constexpr Row Fixed(int n, LineKind kind) {
  return {n, n, {.kind = kind}};
}
// One row for a run with no answer behind it. DataFileLine writes an empty line for kReservedText
// and the number 0 for kReservedNumber, so reserved lines still take up their place and keep the
// later lines at their numbers.
constexpr Row Reserved(int first, int last, LineKind kind) {
  return {first, last, {.kind = kind}};
}
// Ties a line to one string member. The type of f makes the compiler refuse a float member, and
// TextIn later applies the pointer to whichever sheet it is given. codes stays empty for free text
// such as a name; otherwise the row keeps a view of the menu table, not a copy, so the table must
// live as long as the layout, as the constants above do.
constexpr Row Text(int n, std::string S::*f, std::string_view name, std::string_view question,
                   std::span<const MenuCode> codes = {}) {
  return {n,
          n,
          {.kind = LineKind::kText,
           .name = name,
           .field = name,
           .question = question,
           .codes = codes,
           .text = f}};
}
// The counterpart of Text for numbers, without a menu. The member must be a float, even for a
// whole count such as petCount, because NumberOf hands out a float pointer.
constexpr Row Number(int n, float S::*f, std::string_view name, std::string_view question) {
  return {
      n,
      n,
      {.kind = LineKind::kNumber, .name = name, .field = name, .question = question, .number = f}};
}
constexpr Row Element(int n, LineKind kind, SheetArray array, int index, std::string_view name,
                      std::string_view field, std::string_view question) {
  return {n,
          n,
          {.kind = kind,
           .name = name,
           .field = field,
           .question = question,
           .array = array,
           .index = index}};
}
constexpr Row Chemical(int n, int i, std::string_view name, std::string_view field) {
  return Element(n, LineKind::kText, SheetArray::kChemicals, i, name, field,
                 "A chemical you work with, and its use (up to four, in the order typed)");
}
constexpr Row SymptomCell(int n, int i, std::string_view name, std::string_view field) {
  return Element(n, LineKind::kNumber, SheetArray::kSymptomCells, i, name, field,
                 "Symptom flag: 1 on every interview that goes past the symptom questions");
}
constexpr Row Indicator(int n, int i, std::string_view name, std::string_view field,
                        std::string_view question) {
  return Element(n, LineKind::kNumber, SheetArray::kIndicators, i, name, field, question);
}

// Takes the member's name once and uses it twice: TEXT(7, city, "Your city") becomes Text(7,
// &S::city, "city", "Your city"). Renaming a member of AnswerSheet therefore forces its row to
// change, and with it the name and field texts that readers of the layout see. The variable
// arguments let a row add its menu or leave it out.
#define TEXT(n, f, ...) Text(n, &S::f, #f, __VA_ARGS__)
#define NUMBER(n, f, q) Number(n, &S::f, #f, q)

// The file, line by line. The order is the laboratory's and binds, also where it leaves the
// order of the questionnaire (59 after 58, the symptom cells as 1, 0, 3, 2, 4, 5, indicators 2
// before 1, 15 and futureChangeCount before 14).
constexpr Row kRows[] = {
    Fixed(1, LineKind::kProductName),
    // With its drive prefix: the path the file is written under.
    TEXT(2, dataFileName, "The data file's name on drive A: (A:\\ and 8.3)"),
    TEXT(3, todayDate, "The date of the interview (mm-dd-yyyy)"),
    {4,
     4,
     {.kind = LineKind::kTimeOfDay,
      .name = "timeWritten",
      .field = "timeWritten",
      .question = "The time of day the data file was written (hh:mm:ss)"}},
    TEXT(5, fullName, "Your full name"),
    TEXT(6, streetAddress, "Your street address"),
    TEXT(7, city, "Your city"),
    TEXT(8, stateOrProvince, "Your state or province"),
    TEXT(9, postalCode, "Your postal code"),
    TEXT(10, country, "Are you living in: (the country chosen)", kCountry),
    TEXT(11, northOrSouth,
         "Is the location of your city in your country more Northern or "
         "Southern (N/S)",
         kNorthSouth),
    NUMBER(12, cityPopulation, "What is the approximate number of inhabitants in your city"),
    TEXT(13, gender, "Enter your gender (M/F)", kGender),
    NUMBER(14, age, "Enter your age in years (1-140)"),
    NUMBER(15, hoursAtHome, "How many hours per day do you usually spend in your house (1-24)"),
    NUMBER(16, hoursAtWork,
           "If you work outside of your house, how many hours each day are you "
           "usually working (0-15); 0 when 15 years old or younger"),
    TEXT(17, smokes, "Do you regularly smoke cigarettes, a pipe or cigars (Y/N)", kYesNo),
    NUMBER(18, smokedPerDay, "How many cigarettes, cigars, or pipes do you regularly smoke a day"),
    TEXT(19, otherSmokersAtHome, "Are there other smokers in your house regularly (Y/N)", kYesNo),
    NUMBER(20, householdSize, "The number of people living in your house, yourself included"),
    NUMBER(21, roomCount, "How many rooms are there in your house (1-30)"),
    Reserved(22, 37, LineKind::kReservedText),
    TEXT(38, handWashAskMark, "Reserved for the hand-washing question (always empty)"),
    Reserved(39, 45, LineKind::kReservedText),
    TEXT(46, symptomsWorstAt,
         "Are your symptoms worse at Work outside your home, work done at "
         "hoMe or at Home (W/M/H)",
         kWorstAt),
    TEXT(47, jobDescription, "Enter a short description of your job"),
    TEXT(48, workplaceKind, "Do you work in an Office, in a Factory or in a Workshop (O/F/W)",
         kWorkplace),
    TEXT(49, noisyWorkplace, "Are there a lot of noises where you work (Y/N)", kYesNo),
    TEXT(50, worksWithChemicals, "Do you work with chemicals (Y/N)", kYesNo),
    Chemical(51, 1, "chemicals_1", "chemicals[1]"),
    Chemical(52, 2, "chemicals_2", "chemicals[2]"),
    Chemical(53, 3, "chemicals_3", "chemicals[3]"),
    Chemical(54, 4, "chemicals_4", "chemicals[4]"),
    TEXT(55, workAreaDust,
         "Is there often dust in your working area? The fact which best "
         "corresponds to your work area",
         kWorkAreaDust),
    TEXT(56, officeBuilding, "Do you work in a building with offices (Y/N)", kYesNo),
    TEXT(57, coworkersAffected, "Are there other persons affected by symptoms like yours (Y/N)",
         kYesNo),
    TEXT(58, betterAwayFromHome,
         "Do you feel better after you have been out of your home for a "
         "while (Y/N)",
         kYesNo),
    TEXT(59, worseWithHeatOrCooling,
         "Over the last year, did the symptoms become worse when you "
         "had to heat or to use the air-conditioner (Y/N)",
         kYesNo),
    SymptomCell(60, 1, "symptomCells_1", "symptomCells[1]"),
    SymptomCell(61, 0, "symptomCells_0", "symptomCells[0]"),
    SymptomCell(62, 3, "symptomCells_3", "symptomCells[3]"),
    SymptomCell(63, 2, "symptomCells_2", "symptomCells[2]"),
    SymptomCell(64, 4, "symptomCells_4", "symptomCells[4]"),
    SymptomCell(65, 5, "symptomCells_5", "symptomCells[5]"),
    NUMBER(66, houseAge, "Enter the approximate age of your house (0-1500)"),
    TEXT(67, renovated,
         "Has the house been renovated, or had its windows replaced, or had more "
         "insulation installed in the last 19 years (Y/N)",
         kYesNo),
    TEXT(68, wellInsulated, "Does your house seem well insulated from heat or cold (Y/N)", kYesNo),
    TEXT(69, kitchenFan,
         "In the kitchen, is there a fan which evacuates the polluted air "
         "outside (Y/N)",
         kYesNo),
    TEXT(70, kitchenFanUse, "Do you often use that fan (O/R)", kOftenRarely),
    TEXT(71, bathroomFan, "Is there a fan in the room where you take a shower or bath (Y/N)",
         kYesNo),
    TEXT(72, bathroomFanUse, "Do you often use that fan (O/R)", kOftenRarely),
    TEXT(73, heatingSystem, "What sort of central heating system do you have in your house",
         kHeating),
    TEXT(74, electricHeating, "Is it an electric heating system (Y/N)", kYesNo),
    TEXT(75, airExchanger, "Is there an air exchanger in your house (Y/N)", kYesNo),
    TEXT(76, airExchangerAlwaysOn, "Is it always working (Y/N)", kYesNo),
    TEXT(77, airConditioner, "Is there an air conditioner in your house (Y/N)", kYesNo),
    TEXT(78, hygrometer,
         "Do you have an instrument that measures the moisture [humidity] in "
         "the air (Y/N)",
         kYesNo),
    NUMBER(79, humidityHigh,
           "During the coldest periods, what was the highest level you read "
           "on the instrument (10-90); 0 when not known"),
    NUMBER(80, humidityLow, "And the lowest reading was (10-90); 0 when not known"),
    TEXT(81, worseWhenDry, "Were your symptoms worse when the air was dry (Y/N)", kYesNo),
    TEXT(82, windowCondensation,
         "During cold periods, can you see condensation on your windows "
         "or are they fogged up (R/O)",
         kRarelyOften),
    TEXT(83, mildewSeen, "Have you already seen mildew [mould] somewhere in your house (Y/N)",
         kYesNo),
    TEXT(84, blackSpots,
         "Have you ever seen blackish or coloured spots on the corners of your "
         "windows or on the walls of your washroom (Y/N)",
         kYesNo),
    TEXT(85, basementFlooded, "Has your basement already been flooded (Y/N)", kYesNo),
    TEXT(86, concreteBasementFloor, "Is your whole basement's floor made of concrete (Y/N)",
         kYesNo),
    TEXT(87, sumpPump, "Do you have a pump in your basement to remove water (Y/N)", kYesNo),
    TEXT(88, furnaceHumidifier, "Is there a humidifier in your heating system (Y/N)", kYesNo),
    NUMBER(89, furnaceHumidifierLevel, "At what level is your humidifier set (0 - 100)"),
    TEXT(90, portableHumidifierUse, "Do you Rarely or Often use a portable humidifier (R/O)",
         kRarelyOften),
    NUMBER(91, portableHumidifierCleanDays,
           "After how many days do you clean it (the portable humidifier) (1-40)"),
    TEXT(92, dishwasher, "Do you own a dishwasher (Y/N)", kYesNo),
    TEXT(93, dryerVentsOutside, "Does your dryer evacuate the air outside (Y/N/D)", kDryer),
    TEXT(94, fireplaceUse, "If you own a fireplace, do you use it Often (R/O/P)", kFireplace),
    TEXT(95, stoveUse, "If you own a slow-burning stove, is it used Often (R/O/P)", kStove),
    TEXT(96, basementHeated, "When it's cold, do you heat the basement (Y/N)", kYesNo),
    TEXT(97, firewoodInBasement, "Is there firewood stored in your basement (Y/N)", kYesNo),
    NUMBER(98, petCount, "How many pets are there in your house (cats, dogs...)"),
    TEXT(99, featherPillows, "Do you have feather-stuffed pillows or cushions (Y/N)", kYesNo),
    TEXT(100, worseWhenVacuuming,
         "Are your symptoms sometimes worse during the day you vacuum "
         "(Y/N)",
         kYesNo),
    TEXT(101, centralVacuumVented,
         "Do you have a central vacuum cleaner which sends the air "
         "outside (Y/N)",
         kYesNo),
    TEXT(102, aerosolUse, "Do you Often use aerosols (ex.:spray, fixatives, easy-off...) (R/O)",
         kRarelyOften),
    TEXT(103, attachedGarage, "Do you have a garage that communicates with your house (Y/N)",
         kYesNo),
    TEXT(104, solventUse, "Do you Often use solvents in your house (R/O)", kRarelyOften),
    TEXT(105, woodworkAtHome, "Is there someone doing woodwork in your house (Y/N)", kYesNo),
    TEXT(106, solderingAtHome,
         "Do you (or anyone else) do soldering in your spare time in your "
         "house (Y/N)",
         kYesNo),
    NUMBER(107, wildFishMealsPerWeek,
           "How many meals consisting of fish from a river or lake "
           "do you eat on average in a week (0-15)"),
    TEXT(108, sandedOldPaint,
         "Have you recently worked on old furniture or old paints using "
         "sand paper (Y/N)",
         kYesNo),
    TEXT(109, paintedRecently, "Have you done any painting lately (Y/N)", kYesNo),
    TEXT(110, leadCrystalDishes, "Do you sometimes eat in lead crystal or pottery dishes (Y/N)",
         kYesNo),
    TEXT(111, brokenThermometer,
         "Have you broken a mercury thermometer (in the house) in the "
         "last two years (Y/N)",
         kYesNo),
    TEXT(112, liverKidneyMeals, "Do you often eat liver or kidney (R/O)", kRarelyOften),
    TEXT(113, nearbyFactory,
         "Is there a factory near your home (less than 1300 feet or 400 "
         "meters away) which emits fumes or bad odours (Y/N)",
         kYesNo),
    TEXT(114, humidifierWhiteDust,
         "Have you ever noticed white dust deposits on your furniture "
         "when your humidifier has been working for a few days (Y/N)",
         kYesNo),
    TEXT(115, worseWithHumidifier,
         "Have you ever noticed that your symptoms were worse when a "
         "humidifier was working (Y/N)",
         kYesNo),
    TEXT(116, parasites,
         "Is there any presence of one of these parasites in your home "
         "(A/C/I/R/M/O/N)",
         kParasites),
    TEXT(117, pesticidesUsed,
         "Have you used pesticides (inside the house, in the last three "
         "months) (Y/N)",
         kYesNo),
    TEXT(118, worseAfterPesticides,
         "Do your symptoms get worse after using those pesticides "
         "(Y/N)",
         kYesNo),
    TEXT(119, drinkingWater, "Which water do you drink (D/B/F/E/P)", kWater),
    TEXT(120, carbonFilter, "Does this filter contain activated coal (Y/N)", kYesNo),
    TEXT(121, airFilters, "Do you have one or more INTERIOR AIR filtering instruments (Y/N)",
         kYesNo),
    NUMBER(122, airFilterReplaceDays,
           "After how many days do you replace these filters "
           "(2-200)"),
    Indicator(123, 2, "indicators_2", "indicators[2]",
              "Indicator counter 2, fed by: carpet in more than one room; pets; "
              "birds; feather pillows; woodwork; parasites; air ducts not cleaned "
              "for 2.5 years or more; epoxy or plastic glues; much wooden furniture"),
    Indicator(124, 1, "indicators_1", "indicators[1]",
              "Indicator counter 1, fed by: smoking in the house; less than one "
              "room per person; a house younger than 23 years, and again when "
              "younger than 11; renovation; good insulation; no kitchen or no "
              "bathroom exhaust fan; an air conditioner"),
    Indicator(125, 3, "indicators_3", "indicators[3]",
              "Indicator counter 3, fed by: smoking; an air conditioner; soldering; "
              "river or lake fish; sanding old paint; recent painting; lead crystal "
              "or pottery dishes; a broken mercury thermometer; liver or kidney; a "
              "nearby factory; pesticides; noisy activities; headphones; shooting; "
              "a nearby highway; a portable dehumidifier; old flaking paint"),
    Indicator(126, 4, "indicators_4", "indicators[4]",
              "Indicator counter 4, fed by: smoking; less than one room per person; "
              "aerosols; a garage that communicates with the house; solvents; a "
              "nearby highway; a nearby dump"),
    Indicator(127, 5, "indicators_5", "indicators[5]",
              "Indicator counter 5, fed by: smoking; a house younger than 1.8 "
              "years; an air conditioner; very dry air (lowest humidity reading "
              "below 25); aerosols; solvents; recent painting; a nearby factory; "
              "white dust from a humidifier; a basement floor not all of concrete, "
              "or a basement pump; glues; a nearby highway; a gas oven"),
    Indicator(128, 6, "indicators_6", "indicators[6]",
              "Indicator counter 6, fed by: less than two rooms per person (again "
              "below one); high humidity readings; window condensation; mildew; "
              "black spots; a furnace humidifier set above 44; a portable "
              "humidifier used often; a dishwasher; a dryer that does not vent "
              "outside; more than 4 green plants"),
    Indicator(129, 7, "indicators_7", "indicators[7]",
              "Indicator counter 7, fed by: good insulation; no kitchen fan; no "
              "bathroom fan; an air conditioner"),
    Indicator(130, 8, "indicators_8", "indicators[8]",
              "Indicator counter 8, fed by: smoking; a house younger than 1.8 "
              "years; wood-stove heating; a fireplace or a slow-combustion stove "
              "used often; aerosols; solvents; recent painting; a nearby factory; a "
              "nearby highway; a nearby dump"),
    Indicator(131, 9, "indicators_9", "indicators[9]",
              "Indicator counter 9, fed by: no bathroom fan; mildew; black spots; a "
              "flooded basement; an unheated basement; firewood in the basement; "
              "more than 3 pets; birds flying free; parasites; a basement pump; "
              "going out bare-headed in the cold; fewer than 6 hand washes a day; "
              "children under 3"),
    Indicator(132, 10, "indicators_10", "indicators[10]",
              "Indicator counter 10, fed by: the user's own observations tying "
              "health to the home: better away from home; worse when the air is "
              "dry, when vacuuming, with a humidifier, after pesticides, since "
              "moving in, since renovations; discomfort from drafts; skin problems "
              "passed to or from others; discomfort from dust or from smoke"),
    Indicator(133, 11, "indicators_11", "indicators[11]",
              "Indicator counter 11, fed by: humidifier cleaning: a portable "
              "humidifier cleaned less often than every day, a furnace humidifier "
              "less often than every 29 days"),
    Indicator(134, 12, "indicators_12", "indicators[12]",
              "Indicator counter 12, fed by: drinking water from a private well, a "
              "home filter or bottles"),
    Indicator(135, 13, "indicators_13", "indicators[13]",
              "Indicator counter 13, fed by: an air exchanger (2) and interior air "
              "filters (1)"),
    NUMBER(136, yearsSinceDuctCleaning,
           "How many years has it been since you cleaned the forced "
           "air ducts of your central heating or air-conditioning "
           "system (.1 - 30)"),
    TEXT(137, gluesUsed, "Do you use glues like epoxy or plastic glues (Y/N)", kYesNo),
    TEXT(138, headphones, "Are you often using a portable radio [walkman] with headphones (Y/N)",
         kYesNo),
    TEXT(139, shooting, "Do you practice activities involving shooting a gun (Y/N)", kYesNo),
    TEXT(140, draftDiscomfort,
         "Do you sometimes feel uncomfortable when there are drafts in the "
         "house (Y/N)",
         kYesNo),
    TEXT(141, nearHighway, "Do you live near (less than 80 meters or 250 feet) a highway (Y/N)",
         kYesNo),
    TEXT(142, worseSinceMovingIn,
         "Did your symptoms begin or worsen after you moved into this "
         "house (Y/N)",
         kYesNo),
    NUMBER(143, yearsInHouse, "For how many years have you lived in your house"),
    TEXT(144, bareHeadInCold,
         "Do you sometimes go outside without putting something on your "
         "head or without a scarf when it's cold outside (Y/N)",
         kYesNo),
    NUMBER(145, handWashesPerDay, "How many times do you usually wash your hands in a day (0-12)"),
    TEXT(146, portableDehumidifier, "When it's cold, do you use a portable de-humidifier (Y/N)",
         kYesNo),
    TEXT(147, worseSinceRenovation,
         "Did your symptoms begin or worsen after these renovations "
         "were done in your house (Y/N)",
         kYesNo),
    TEXT(148, nearDump, "Do you live near (less than 80 meters or 250 feet) a dump (Y/N)", kYesNo),
    TEXT(149, skinProblemContagious,
         "Did these skin problems seem to be transmitted to/by "
         "others (Y/N)",
         kYesNo),
    TEXT(150, woodenFurniture,
         "Is there a lot of wooden furniture or walls inside your home "
         "(Y/N)",
         kYesNo),
    TEXT(151, flakingPaint, "Is the paint on your walls old and flaking (Y/N)", kYesNo),
    TEXT(152, toddlers, "Are there one or more kids under the age of 3 in your house (Y/N)",
         kYesNo),
    TEXT(153, noisyActivities,
         "Are you involved in activities where there is a lot of noise "
         "(Y/N)",
         kYesNo),
    TEXT(154, productMade, "The name of the product or service made where you work"),
    TEXT(155, hadSymptoms, "Have you had any of the symptoms on the list (Y/N)", kYesNo),
    TEXT(156, smokeDiscomfort,
         "Do you sometimes feel uncomfortable when someone is smoking in "
         "front of you (Y/N)",
         kYesNo),
    TEXT(157, dustDiscomfort,
         "Have you already been feeling uncomfortable by the presence of "
         "dust in the air of the room you were in (Y/N)",
         kYesNo),
    TEXT(158, ovenEnergy, "Does the oven work with Gas or with Electricity (G/E)", kOven),
    TEXT(159, waterHeaterEnergy, "Does your water heater use Oil, Gas or Electricity (O/G/E)",
         kWaterHeater),
    TEXT(160, sunbathing,
         "Do you sometimes take a sun bath without any protective cream or "
         "lotion (Y/N)",
         kYesNo),
    Reserved(161, 183, LineKind::kReservedText),
    // With its trailing blank.
    TEXT(184, reportPrice, "The price of the complete report in the country's currency"),
    TEXT(185, wantsTaxReceipt, "Do you want to have a receipt for income tax purposes (Y/N)",
         kYesNo),
    TEXT(186, environmentRating,
         "What do you think of the quality of your personal "
         "environment (V/S/M/P)",
         kRating),
    TEXT(187, birds, "Do you have one or several birds (Y/N)", kYesNo),
    TEXT(188, birdsFlyFree, "Do you sometimes let it (them) fly around in a room (Y/N)", kYesNo),
    TEXT(189, environmentBlame,
         "Do you think your environment is the source of your health "
         "problems (L/Y/P/N)",
         kBlame),
    NUMBER(190, symptomCount, "How many symptoms on this list have already affected you (1-25)"),
    NUMBER(191, furnaceHumidifierCleanDays,
           "After how many days do you clean it (the heating "
           "system's humidifier) (1-365)"),
    Indicator(192, 15, "indicators_15", "indicators[15]",
              "Indicator counter 15, fed by: habits: air filters replaced late; "
              "fans used rarely; the air exchanger not always on; humidifier set "
              "high or cleaned late; more than one pet; birds flying free; "
              "aerosols; soldering; river or lake fish; lead crystal dishes; liver "
              "or kidney; headphones; going out bare-headed in the cold; fewer than "
              "6 hand washes a day; sunbathing without protection"),
    NUMBER(193, futureChangeCount,
           "Counter of answers telling that the environment should need changes, "
           "fed by: answers telling that the home should be changed: better away "
           "from home; high humidity readings; window condensation; mildew; "
           "black spots; discomfort from drafts; worse since moving in; a "
           "portable dehumidifier; worse since renovations; symptoms worst at "
           "home; discomfort from dust or smoke"),
    Indicator(194, 14, "indicators_14", "indicators[14]",
              "Indicator counter 14, fed by: the general count of sources of "
              "environmental problems in the home and its surroundings (40 rules)"),
    NUMBER(195, greenPlants,
           "How many green plants (approximation) are there in your house "
           "(1-99)"),
    NUMBER(196, heatingMonths, "How many months do you need to heat (.5 -12)"),
    NUMBER(197, summerMonths,
           "How many months does the summer last, the temperature at noon "
           "above 71°F (or 21°C) (0-12)"),
    NUMBER(198, neonHoursPerDay,
           "If you use NEONs, for how many hours per day are you exposed "
           "to these lights (0-24)"),
    Reserved(199, 201, LineKind::kReservedNumber),
    Fixed(202, LineKind::kEndMarker),
};

#undef TEXT
#undef NUMBER

// The rows follow each other without a gap or an overlap, from line 1 to line 202.
constexpr bool CoversEveryLineOnce() {
  int next = 1;
  for (const Row& row : kRows) {
    // The first test catches a gap, a repeat and a row out of order: after the run 22 to 37 next
    // is 38, so a row starting at 37 or 39 fails. The second refuses a reversed run, say 22 to 20,
    // which starts at the right line but would set next back to 21.
    if (row.first != next || row.last < row.first) return false;
    next = row.last + 1;
  }
  // Catches lines missing at the end: the last row is 202, so next must finish at 203. Adding a
  // line to the file means changing kDataFileLines too.
  return next == kDataFileLines + 1;
}
static_assert(CoversEveryLineOnce());

// Unrolls the rows so that line n is found at index n - 1 without a search, which is how
// DataFileLine reads it. The four reserved runs become 16, 7, 23 and 3 entries; the other 153 rows
// give one entry each, 202 in all.
constexpr std::array<LayoutLine, kDataFileLines> ByLine() {
  std::array<LayoutLine, kDataFileLines> lines{};
  for (const Row& row : kRows) {
    for (int n = row.first; n <= row.last; ++n) {
      lines[static_cast<size_t>(n - 1)] = row.line;
      lines[static_cast<size_t>(n - 1)].line = n;
    }
  }
  return lines;
}
// Built at compile time and kept for the whole run, so spans over it and the pointers in kFields
// stay valid. It has to stay an object with static storage: kFields is a constant that holds
// addresses of its entries, and the language allows that for no other kind.
constexpr std::array<LayoutLine, kDataFileLines> kLayout = ByLine();

constexpr bool HoldsAField(const LayoutLine& l) {
  return l.kind == LineKind::kText || l.kind == LineKind::kNumber || l.kind == LineKind::kTimeOfDay;
}
// A separate pass, because the size of kFields must be known before it is filled. The result is
// 151: 202 lines less 2 fixed ones and 49 reserved.
constexpr size_t CountFields() {
  size_t n = 0;
  for (const LayoutLine& l : kLayout) n += HoldsAField(l) ? 1 : 0;
  return n;
}
constexpr std::array<const LayoutLine*, CountFields()> Fields() {
  std::array<const LayoutLine*, CountFields()> fields{};
  size_t i = 0;
  for (const LayoutLine& l : kLayout) {
    // i cannot pass the end, because the array was sized with the same test. A narrower condition
    // here would leave null pointers at the end, a wider one would not compile.
    if (HoldsAField(l)) fields[i++] = &l;
  }
  return fields;
}
constexpr std::array<const LayoutLine*, CountFields()> kFields = Fields();

// Every field has a name and a question, and only the lines that hold one have a name.
constexpr bool NamedWhereAFieldIs() {
  for (const LayoutLine& l : kLayout) {
    // Compares two truth values, so both mistakes fail: a text row with an empty name gives true
    // against false, a reserved row with a name false against true.
    if (HoldsAField(l) != !l.name.empty()) return false;
    if (HoldsAField(l) && l.question.empty()) return false;
  }
  return true;
}
static_assert(NamedWhereAFieldIs());

// One body for both TextOf overloads. Sheet is deduced as AnswerSheet or const AnswerSheet, and
// the pointer returned is const to match. fullName is not read; its address type only names the
// result type, so that the null return and the two real ones agree, as a deduced return type
// requires.
template <typename Sheet>
auto* TextIn(Sheet& s, const LayoutLine& row) {
  using Result = decltype(&s.fullName);
  if (row.kind != LineKind::kText) return Result{nullptr};
  // Must come before the member pointer is used: a row built by Chemical sets array and index but
  // gives no member to follow.
  if (row.array == SheetArray::kChemicals) return &s.chemicals[static_cast<size_t>(row.index)];
  return &(s.*row.text);
}

template <typename Sheet>
auto* NumberIn(Sheet& s, const LayoutLine& row) {
  using Result = decltype(&s.age);
  // The time of day ends here too, since the clock supplies it and not the sheet, and so does
  // kReservedNumber, whose 0 comes from DataFileLine.
  if (row.kind != LineKind::kNumber) return Result{nullptr};
  switch (row.array) {
    case SheetArray::kSymptomCells:
      return &s.symptomCells[static_cast<size_t>(row.index)];
    case SheetArray::kIndicators:
      return &s.indicators[static_cast<size_t>(row.index)];
    // Rows made with NUMBER name no array and come through here. A new array of numbers needs its
    // own case above: without one, its rows would follow a member pointer that Element does not
    // set.
    default:
      return &(s.*row.number);
  }
}

}  // namespace

std::span<const LayoutLine> DataFileLayout() {
  return kLayout;
}

// For callers that want just the lines with a field. The pointers lead to the same entries as
// DataFileLayout, so a row from either list can be passed to TextOf, NumberOf or CodeMeaning.
std::span<const LayoutLine* const> DataFileFields() {
  return kFields;
}

// Null unless the row is kText, so a caller tests the kind or the pointer before using it;
// DataFileLine does the first through its switch. The pointer leads into s and must not outlive
// it.
const std::string* TextOf(const AnswerSheet& s, const LayoutLine& row) {
  return TextIn(s, row);
}
// Writing through the result changes the sheet itself. The text is stored as given, without a
// comparison against the row's menu.
std::string* TextOf(AnswerSheet& s, const LayoutLine& row) {
  return TextIn(s, row);
}
// Gives the stored float; the number format and the blank after it are added by DataFileLine. Null
// for the kinds other than kNumber.
const float* NumberOf(const AnswerSheet& s, const LayoutLine& row) {
  return NumberIn(s, row);
}
float* NumberOf(AnswerSheet& s, const LayoutLine& row) {
  return NumberIn(s, row);
}

std::string_view CodeMeaning(const LayoutLine& row, std::string_view code) {
  for (const MenuCode& c : row.codes) {
    if (c.code == code) return c.meaning == code ? std::string_view() : c.meaning;
  }
  return {};
}

}  // namespace holventa
