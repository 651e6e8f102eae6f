/*
 * Asks who and where the user is and builds the data-file name along the way. The name needs the
 * full name, a number made from the clock and the random generator, and the city, so each part is
 * formed as soon as its inputs are on the sheet. The country letter then decides the result: a
 * listed country goes on to location, population and gender, any other returns early with only its
 * name typed. Text that must supply characters for the file name is checked for length first.
 */
#include "quest/questions/identity.h"

#include <string_view>

#include "console/number_format.h"
#include "quest/questions/question.h"
#include "quest/screens/opening_steps.h"

namespace holventa {
namespace {

// The seconds of the time of day, read afresh: a second may pass between two readings.
int ClockSeconds(Console& c) {
  return c.clock().time().seconds;
}

// The number of the data-file name, formed right after the street address: the seconds give
// the count of draws, a second reading the factor, a third the amount added to a small number.
void FormFileCode(Console& c, AnswerSheet& s, RandomGenerator& random) {
  s.clockSeconds = static_cast<float>(ClockSeconds(c));
  // Only the last draw is kept. At second 0 the loop makes no draw and randomDraw keeps what the
  // sheet held.
  for (int i = 0; i < static_cast<int>(s.clockSeconds); ++i) s.randomDraw = random.draw();
  // Adding 9 keeps the factor between 9 and 68, so second 0 does not wipe out the draw. A draw of
  // 0.5 with a reading of 21 gives 0.5 * 10000 * 30 = 150000.
  s.fileCodeNumber = s.randomDraw * 10000.0f * static_cast<float>(ClockSeconds(c) + 9);
  // Lifts small results to at least 101, so that there are three whole digits for the file name:
  // 40 at second 5 becomes 40 + 101 + 5 = 146.
  if (s.fileCodeNumber < 101.0f) {
    s.fileCodeNumber = s.fileCodeNumber + 101.0f + static_cast<float>(ClockSeconds(c));
  }
  s.fileCodeText = FormatNumber(s.fileCodeNumber);
}

// The data-file name, formed right after the city: two letters of the name, one of the city,
// three digits of the number and the seconds of a fresh reading (the last two characters of the
// time of day).
void FormFileName(Console& c, AnswerSheet& s) {
  // Position 6 is where the seconds start in a time such as 14:05:37, which leaves "37".
  const std::string seconds = FormatTime(c.clock().time()).substr(6);
  // Only the typed characters need cleaning; the rest is made here. The name "J. SMITH", the city
  // "YORK", the digits 150 and second 37 give "J_Y15037.LRG", eight characters before the
  // extension. That length relies on AtLeastTwo having passed both texts.
  s.dataFileName = DiskNameCharacters(s.fullName.substr(0, 2) + s.city.substr(0, 1)) +
                   s.fileCodeText.substr(1, 3) + seconds + ".LRG";
}

// The line is stored without a test, so an empty one is taken as well.
void AskForCountryName(Console& c, AnswerSheet& s) {
  ClearAndBlankLine(c);
  c.line("Please always answer in CAPITAL letters.");
  c.blankLine();
  c.line("This program only applies to people living in England, France,");
  c.line("Canada, Australia, United States and Belgium...");
  c.text("If you live in another country, enter the name of your country :");
  s.country = c.askWholeLine("");
}

// Counts characters of any kind, blanks included. It guarantees that FormFileName finds its two
// characters of the name and one of the city.
bool AtLeastTwo(const std::string& answer) {
  return answer.size() >= 2;
}

}  // namespace

float RandomGenerator::draw() {
  // The 32-bit product may wrap, but the mask keeps only the low 24 bits, which wrapping does not
  // change. From the starting state 0x50000 the first new state is 0xB49EC3.
  state_ = (state_ * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu;
  // Dividing by 2^24 gives a value from 0 up to but not including 1; a 24-bit state fits a float
  // exactly. 0xB49EC3 gives about 0.7055.
  return static_cast<float>(state_) / 16777216.0f;
}

// Replaces one character by one, so the length stays the same and the file name keeps its layout.
std::string DiskNameCharacters(std::string_view typed) {
  static constexpr std::string_view kRefused = "\"*+,./:;<=>?[\\]|";
  std::string out(typed);
  for (char& ch : out) {
    // Without this cast, bytes above 127 could be negative where char is signed and would be taken
    // for control characters.
    const auto u = static_cast<unsigned char>(ch);
    if (u < 32 || u == 127 || kRefused.find(ch) != std::string_view::npos) ch = '_';
  }
  return out;
}

Location AskIdentity(Console& c, AnswerSheet& s, RandomGenerator& random) {
  c.blankLine();
  c.blankLine();
  c.line(Indented(9, "*** Always answer in CAPITAL letters (press the CAPS lock) ***"));

  s.fullName = AskText(c,
                       {.screen = [](Console& con) { con.blankLine(); },
                        .prompt = Padded("Enter your complete name", 41),
                        .correction = Say(Padded("Please re-enter your COMPLETE name", 40))},
                       AtLeastTwo);
  // Not tested, so an empty address passes.
  s.streetAddress = c.ask("Enter your street name and address number");
  FormFileCode(c, s, random);

  s.city = AskText(c,
                   {.prompt = Padded("Enter the name of your city", 41),
                    .correction = Say(Padded("Enter the complete name of your city", 40))},
                   AtLeastTwo);
  FormFileName(c, s);
  ClearAndBlankLine(c);
  c.text("Your data file will be ");
  c.line(s.dataFileName);
  c.blankLine();
  c.blankLine();

  s.stateOrProvince = c.ask(Padded("Enter your state (or province)", 41));
  s.postalCode = c.ask(Padded("Enter your ZIP code (or postal code)", 41));
  s.todayDate = FormatDate(c.clock().date());

  const std::string letter = AskLetter(
      c,
      {.screen =
           [](Console& con) {
             ClearAndCapitalHint(con);
             con.blankLine();
             con.line(
                 "Answer with the letter corresponding to your "
                 "country.");
             con.blankLine();
             con.text("Are you living in:");
             for (std::string_view choice :
                  {"Australia         (A)", "United States     (U)", "Canada            (C)",
                   "France            (F)", "England           (E)", "Belgium           (B)"}) {
               con.tab(27);
               con.line(choice);
             }
             con.tab(27);
             con.text("AnOther country   (O)");
           }},
      {"A", "U", "C", "F", "E", "B", "O"});
  // Leaves before the north-south, population and gender questions, so those fields stay
  // untouched.
  if (letter == "O") {
    AskForCountryName(c, s);
    return Location::kOtherCountry;
  }
  // Has to cover every letter accepted above except "O", which has already returned; a letter
  // without a row would leave the country unset by this loop.
  static constexpr struct {
    std::string_view letter, name;
  } kCountries[] = {{"A", "Australia"}, {"U", "United States"}, {"C", "Canada"},
                    {"F", "France"},    {"E", "England"},       {"B", "Belgium"}};
  for (const auto& country : kCountries) {
    if (letter == country.letter) s.country = country.name;
  }

  s.northOrSouth = AskLetter(c,
                             {.screen =
                                  [&s](Console& con) {
                                    ClearAndCapitalHint(con);
                                    con.text("Is the location of ");
                                    con.text(s.city);
                                    con.line(" in your country");
                                  },
                              .prompt = "more Northern or Southern (N/S) "},
                             {"N", "S"});

  c.blankLine();
  c.line("DO NOT enter any decimal markers (commas,periods,spaces) in your numbers.");
  c.blankLine();
  c.text("What is the approximate number of inhabitants in ");
  c.text(s.city);
  c.line(" (1-20000000) ");
  // The range in the question is not checked: whatever number is read is stored.
  s.cityPopulation = c.askNumber("");

  // The screen is cleared once at the start and again by the correction, not by the screen step,
  // which would otherwise wipe "Incorrect answer !" before the user could read it.
  s.gender = AskLetter(c,
                       {.once = [](Console& con) { con.clear(); },
                        .screen =
                            [](Console& con) {
                              con.blankLine();
                              con.line("Answer M for male,");
                              con.line(Indented(7, "F for female."));
                              con.blankLine();
                            },
                        .prompt = Indented(7, "Enter your gender (M/F)"),
                        .correction =
                            [](Console& con) {
                              con.clear();
                              con.line("Incorrect answer !");
                              con.line("Always answer in CAPITAL letters!");
                            }},
                       {"M", "F"});
  return Location::kServedCountry;
}

}  // namespace holventa
