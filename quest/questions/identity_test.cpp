/*
 * Runs the identity section on typed lines with a clock the tests can set, and checks the sheet,
 * the returned location and the windows shown. The first tests pin down the random draws and how
 * the data-file name follows from the clock readings. The later ones cover a full run, refused
 * answers, unusual answers that are accepted, and the early return for another country. Every run
 * has a fresh sheet and generator, so equal clock readings and typed names give equal file names.
 */
#include "quest/questions/identity.h"

#include <gtest/gtest.h>

#include "console/number_format.h"
#include "testing/console_fixture.h"

namespace holventa {
namespace {

using Rows = std::vector<std::string>;

struct IdentityRun : ConsoleFixture {
  AnswerSheet sheet;
  RandomGenerator random;
  Location location = Location::kServedCountry;

  // The frame is drawn first, as the section itself writes only inside the window.
  IdentityRun() { console.screenFrame(); }
  void run(const std::vector<std::string>& lines) {
    // The lines are queued before the section starts, because it reads them while it runs.
    type(lines);
    location = AskIdentity(console, sheet, random);
  }
};

const std::vector<std::string> kUpToCountry = {"JOHN SMITH", "12 MAIN STREET", "MONTREAL", "QUEBEC",
                                               "H3C 3J7"};

// The first list is taken by value, so extending it leaves the shared constant unchanged.
std::vector<std::string> With(std::vector<std::string> lines,
                              const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

TEST(RandomGenerator, FirstDrawsOfEveryRun) {
  RandomGenerator g;
  EXPECT_EQ(g.draw(), 0.7055475f);
  // FormatNumber writes a blank for the sign and no 0 before the point; the second draw is
  // compared in that form.
  EXPECT_EQ(FormatNumber(g.draw()), " .533424");
  EXPECT_EQ(g.draw(), 0.5795186f);
}

TEST(Identity, DataFileNameDigitsDependOnTheSeconds) {
  // One clock value per row, so each reading within a run gives the same second. At 0 nothing is
  // drawn and the code is 0 + 101 + 0. At 2 the second draw gives .533424 x 10000 x 11 = 58676.64,
  // hence "586" and "02". At 7 the code is 2242.823, and the name takes "224" and "07".
  struct Row {
    int seconds;
    const char* code;
    const char* name;
  } rows[] = {{0, " 101", "JOM10100.LRG"},
              {1, " 70554.75", "JOM70501.LRG"},
              {2, " 58676.64", "JOM58602.LRG"},
              {7, " 2242.823", "JOM22407.LRG"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.seconds);
    IdentityRun r;
    r.clock.setSeconds({row.seconds});
    r.run(With(kUpToCountry, {"C", "N", "1", "M"}));
    EXPECT_EQ(r.sheet.clockSeconds, static_cast<float>(row.seconds));
    EXPECT_EQ(r.sheet.fileCodeText, row.code);
    EXPECT_EQ(r.sheet.dataFileName, row.name);
  }
}

TEST(Identity, EachPartOfTheFileNameReadsTheClockAfresh) {
  IdentityRun r;
  // The first reading: 1 s (one draw); the second: 2 s, so the code is .7055475 x 10000 x 11;
  // the name's seconds: 3.
  r.clock.setSeconds({1, 2, 3});
  r.run(With(kUpToCountry, {"C", "N", "1", "M"}));
  EXPECT_EQ(r.sheet.randomDraw, 0.7055475f);
  EXPECT_EQ(r.sheet.fileCodeText, " 77610.23");
  EXPECT_EQ(r.sheet.dataFileName, "JOM77603.LRG");
  // Below 101 the code takes 101 and the seconds of a third reading.
  IdentityRun low;
  // No draw is made at second 0, so the code starts as 0 whatever the factor. The third reading
  // makes it 0 + 101 + 5 = 106, and the fourth ends the name with "06".
  low.clock.setSeconds({0, 0, 5, 6});
  low.run(With(kUpToCountry, {"C", "N", "1", "M"}));
  EXPECT_EQ(low.sheet.fileCodeNumber, 106.0f);
  EXPECT_EQ(low.sheet.dataFileName, "JOM10606.LRG");
}

TEST(Identity, NameCharactersADiskRefusesBecomeUnderscores) {
  EXPECT_EQ(DiskNameCharacters("J."), "J_");
  EXPECT_EQ(DiskNameCharacters("O/B"), "O_B");
  // The list holds 16 characters, and each becomes one "_", so the length stays the same.
  EXPECT_EQ(DiskNameCharacters("\"*+,./:;<=>?[\\]|"), std::string(16, '_'));
  EXPECT_EQ(DiskNameCharacters(" jo-'~"), " jo-'~");
  IdentityRun r;
  // The quotation marks are dropped from the stored name. Its first two characters are "J.", and
  // the point becomes "_" in the file name only; fullName keeps it.
  r.run({"\"J. SMITH\"", "", "ST. JOHN", "", "", "C", "N", "1", "M"});
  EXPECT_EQ(r.sheet.fullName, "J. SMITH");
  EXPECT_EQ(r.sheet.dataFileName, "J_S70501.LRG");
}

TEST(Identity, TheAnswersFillTheirFieldsAndTheFileNameIsShown) {
  IdentityRun r;
  r.clock.setDate({3, 7, 1992});
  // The four added lines are country, north or south, population and gender. The point in "20.000"
  // is read as a decimal point, so 20 is stored.
  r.run(With(kUpToCountry, {"U", "S", "20.000", "F"}));
  EXPECT_EQ(r.location, Location::kServedCountry);
  EXPECT_EQ(r.sheet.fullName, "JOHN SMITH");
  EXPECT_EQ(r.sheet.streetAddress, "12 MAIN STREET");
  EXPECT_EQ(r.sheet.city, "MONTREAL");
  EXPECT_EQ(r.sheet.stateOrProvince, "QUEBEC");
  EXPECT_EQ(r.sheet.postalCode, "H3C 3J7");
  EXPECT_EQ(r.sheet.todayDate, "03-07-1992");
  EXPECT_EQ(r.sheet.country, "United States");
  EXPECT_EQ(r.sheet.northOrSouth, "S");
  EXPECT_EQ(r.sheet.cityPopulation, 20.0f);
  EXPECT_EQ(r.sheet.gender, "F");

  EXPECT_EQ(
      r.windowAtLine(0),
      (Rows{"", "", "         *** Always answer in CAPITAL letters (press the CAPS lock) ***", "",
            "Enter your complete name                 ?", "", "", "", "", "", "", "", "", "", ""}));
  EXPECT_EQ(r.windowAtLine(3), (Rows{"", "Your data file will be JOM70501.LRG", "", "",
                                     "Enter your state (or province)           ?", "", "", "", "",
                                     "", "", "", "", "", ""}));
  EXPECT_EQ(r.windowAtLine(5),
            (Rows{"       Only answer with a CAPITAL LETTER.",
                  " example: Y = Yes, N = No, W = Work, H = Home...",
                  "    Possible answers are usually mentioned between brackets (  )", "", "",
                  "Answer with the letter corresponding to your country.", "",
                  "Are you living in:        Australia         (A)",
                  "                          United States     (U)",
                  "                          Canada            (C)",
                  "                          France            (F)",
                  "                          England           (E)",
                  "                          Belgium           (B)",
                  "                          AnOther country   (O)?", ""}));
  EXPECT_EQ(r.windowAtLine(6),
            (Rows{"       Only answer with a CAPITAL LETTER.",
                  " example: Y = Yes, N = No, W = Work, H = Home...",
                  "    Possible answers are usually mentioned between brackets (  )", "",
                  "Is the location of MONTREAL in your country",
                  "more Northern or Southern (N/S) ?", "", "", "", "", "", "", "", "", ""}));
  // The population question is written below the answered north-or-south question without
  // clearing. Rows 5 to 11 are compared, from that answer down to the lone "?" and the blank row
  // after it.
  const Rows population = r.windowAtLine(7);
  EXPECT_EQ(
      Rows(population.begin() + 5, population.begin() + 12),
      (Rows{"more Northern or Southern (N/S) ? S", "",
            "DO NOT enter any decimal markers (commas,periods,spaces) in your numbers.", "",
            "What is the approximate number of inhabitants in MONTREAL (1-20000000)", "?", ""}));
  // The first blank row comes from the screen function; no correction stands above it on the first
  // try.
  EXPECT_EQ(r.windowAtLine(8),
            (Rows{"", "Answer M for male,", "       F for female.", "",
                  "       Enter your gender (M/F)?", "", "", "", "", "", "", "", "", "", ""}));
}

TEST(Identity, RefusedAnswersComeBackAsTheirQuestionsSay) {
  struct Row {
    const char* name;
    std::vector<std::string> lines;
    size_t lookAt;  // the typed line whose prompt is checked
    // Short lists are enough: the comparison below stops after the rows given here.
    Rows window;    // rows from the top of the window, as far as given
  } rows[] = {
      {"one-letter name",
       {"J", "JO", "", "MONTREAL", "", "", "C", "N", "1", "M"},
       1,
       {"", "", "         *** Always answer in CAPITAL letters (press the CAPS lock) ***", "",
        "Enter your complete name                 ? J", "Please re-enter your COMPLETE name", "",
        "Enter your complete name                 ?"}},
      {"one-letter city",
       {"JO", "", "M", "MO", "", "", "C", "N", "1", "M"},
       3,
       {"", "", "         *** Always answer in CAPITAL letters (press the CAPS lock) ***", "",
        "Enter your complete name                 ? JO",
        "Enter your street name and address number?",
        "Enter the name of your city              ? M", "Enter the complete name of your city",
        "Enter the name of your city              ?"}},
      {"comma in the address",
       {"JO", "12, MAIN", "\"12, MAIN\"", "MO", "", "", "C", "N", "1", "M"},
       2,
       {"", "", "         *** Always answer in CAPITAL letters (press the CAPS lock) ***", "",
        "Enter your complete name                 ? JO",
        "Enter your street name and address number? 12, MAIN", "Redo from start",
        "Enter your street name and address number?"}},
      {"lower-case country letter brings the menu back and nothing else",
       {"JO", "", "MO", "", "", "a", "A", "N", "1", "M"},
       6,
       {"       Only answer with a CAPITAL LETTER."}},
      {"lower-case north",
       {"JO", "", "MO", "", "", "C", "n", "N", "1", "M"},
       7,
       {"       Only answer with a CAPITAL LETTER.",
        " example: Y = Yes, N = No, W = Work, H = Home...",
        "    Possible answers are usually mentioned between brackets (  )", "",
        "Is the location of MO in your country", "more Northern or Southern (N/S) ?", ""}},
      {"population with a comma",
       {"JO", "", "MO", "", "", "C", "N", "20,000", "20000", "M"},
       8,
       {"       Only answer with a CAPITAL LETTER.",
        " example: Y = Yes, N = No, W = Work, H = Home...",
        "    Possible answers are usually mentioned between brackets (  )", "",
        "Is the location of MO in your country", "more Northern or Southern (N/S) ? N", "",
        "DO NOT enter any decimal markers (commas,periods,spaces) in your numbers.", "",
        "What is the approximate number of inhabitants in MO (1-20000000)", "? 20,000",
        "Redo from start", "?"}},
      {"lower-case gender",
       {"JO", "", "MO", "", "", "C", "N", "1", "m", "M"},
       9,
       {"Incorrect answer !", "Always answer in CAPITAL letters!", "", "Answer M for male,",
        "       F for female.", "", "       Enter your gender (M/F)?", ""}},
  };
  // Each input holds one refused line followed by an accepted one, and lookAt points at the second
  // of them. The name, city, address and population keep the refused text in view, while the
  // country and north-or-south questions start on a cleared window. For the gender the correction
  // clears the window and its two rows remain above the question.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    IdentityRun r;
    r.run(row.lines);
    // Shows that the refusal used up exactly one extra line; otherwise typed lines would be left
    // over.
    EXPECT_TRUE(r.keys.finished());
    const Rows seen = r.windowAtLine(row.lookAt);
    // The cast turns the unsigned size into the signed offset that iterators work with.
    EXPECT_EQ(Rows(seen.begin(), seen.begin() + static_cast<long>(row.window.size())), row.window);
  }
}

TEST(Identity, AWrongCountryLetterShowsTheSameMenuAgain) {
  IdentityRun r;
  r.run({"JO", "", "MO", "", "", "a", "Z", "A", "N", "1", "M"});
  EXPECT_EQ(r.windowAtLine(6), r.windowAtLine(5));
  EXPECT_EQ(r.windowAtLine(7), r.windowAtLine(5));
  EXPECT_EQ(r.sheet.country, "Australia");
}

TEST(Identity, AcceptedEdgeAnswers) {
  IdentityRun r;
  // The quotation marks keep the leading blank, which then counts as a character: the file name
  // takes " J" and the "M" of the city.
  r.run({"\" JOHN\"", "", "MO", "", "", "A", "N", "-5", "M"});
  EXPECT_EQ(r.sheet.fullName, " JOHN");
  EXPECT_EQ(r.sheet.dataFileName, " JM70501.LRG");
  EXPECT_EQ(r.sheet.country, "Australia");
  EXPECT_EQ(r.sheet.cityPopulation, -5.0f);
  // Both values lie outside the 1-20000000 shown in the question and are stored as typed.
  for (const char* population : {"0", "50000000"}) {
    IdentityRun p;
    p.run({"JO", "", "MO", "", "", "B", "S", population, "F"});
    EXPECT_EQ(p.sheet.cityPopulation, std::stof(population));
    EXPECT_EQ(p.sheet.country, "Belgium");
  }
}

TEST(Identity, AnotherCountryTakesTheWholeLineAndAsksNothingMore) {
  IdentityRun r;
  // The seventh line is the country name, and its comma does not split it or cause a refusal.
  r.run({"JO", "", "MO", "", "", "O", "Sweden, north"});
  EXPECT_EQ(r.location, Location::kOtherCountry);
  EXPECT_EQ(r.sheet.country, "Sweden, north");
  EXPECT_TRUE(r.keys.finished());
  // These two fields are still empty because the section returned before it reached their
  // questions.
  EXPECT_EQ(r.sheet.northOrSouth, "");
  EXPECT_EQ(r.sheet.gender, "");
  // The typed name follows the colon directly: askWholeLine adds no question mark of its own.
  EXPECT_EQ(r.windowAtLine(6),
            (Rows{"", "Please always answer in CAPITAL letters.", "",
                  "This program only applies to people living in England, France,",
                  "Canada, Australia, United States and Belgium...",
                  "If you live in another country, enter the name of your country :", "", "", "",
                  "", "", "", "", "", ""}));
}

}  // namespace
}  // namespace holventa
