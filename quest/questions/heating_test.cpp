/*
 * Drives AskHeating with scripted answers and compares the question window and the answer sheet it
 * leaves. A screen is picked by the index of the answer about to be typed, so windowAtLine(3) is
 * what the user sees before the fourth answer. Since a skipped question takes no answer, the first
 * letter and the exchanger answer shift the later indices. The first two tests walk whole paths to
 * the end. The last one takes many short scripts, each built on a shared run of valid answers, and
 * looks at where the section stands once the script is used up.
 */
#include "quest/questions/heating.h"

#include <gtest/gtest.h>

#include "console/cp437.h"
#include "quest/questions/section_fixture.h"

namespace holventa {
namespace {

// Cp437 turns the degree sign into its one-byte code, because the screen rows hold code page 437
// bytes and a plain UTF-8 literal would not compare equal.
const std::string kSummerPrompt = Cp437("above 71°F (or 21°C) (0-12)?");
// The leading spaces are part of the expected row, so the indentation of the prompt is checked
// together with its words.
const std::string kOvenPrompt = std::string(24, ' ') + "...or with Electricity (E)?";

// The longest route: A brings the electric question, the first Y of the exchanger pair brings the
// always-working question, and the Y at index 9 brings both readings. That makes twelve answers,
// index 0 to 11, and the window checks below use those indices. Leaving out an answer here would
// move the screens after it by one.
TEST(Heating, APathWithAFurnaceAndAnInstrumentStoresEachAnswerUnderItsScreen) {
  SectionRun r;
  r.run(AskHeating, {"A", "6.5", "3", "N", "G", "O", "Y", "Y", "N", "Y", "55", "25"});
  // Both checks are needed: the first shows that the section came to its end, the second that no
  // scripted answer was left over, which would mean a question was skipped.
  EXPECT_TRUE(r.ended);
  EXPECT_TRUE(r.keys.finished());
  EXPECT_EQ(r.sheet.heatingSystem, "A");
  // 6.5 has an exact binary form, so comparing floats for equality holds here.
  EXPECT_EQ(r.sheet.heatingMonths, 6.5f);
  EXPECT_EQ(r.sheet.summerMonths, 3.0f);
  EXPECT_EQ(r.sheet.electricHeating, "N");
  EXPECT_EQ(r.sheet.ovenEnergy, "G");
  EXPECT_EQ(r.sheet.waterHeaterEnergy, "O");
  EXPECT_EQ(r.sheet.airExchanger, "Y");
  EXPECT_EQ(r.sheet.airExchangerAlwaysOn, "Y");
  EXPECT_EQ(r.sheet.airConditioner, "N");
  EXPECT_EQ(r.sheet.hygrometer, "Y");
  EXPECT_EQ(r.sheet.humidityHigh, 55.0f);
  EXPECT_EQ(r.sheet.humidityLow, 25.0f);

  // The menu ends its last row, so the "? " stands alone at column 1.
  EXPECT_EQ(
      r.windowAtLine(0),
      Window(
          {"", "What sort of central heating system do you have in your house",
           "                A  ... Air coming from a furnace", "                H  ... Hot water",
           "                E  ... Electric baseboards [along the walls]",
           "                W  ... Wood stove", "                N  ... No heating system", "?"}));
  // The menu is gone at this point, which shows that the months question starts on a cleared
  // window.
  EXPECT_EQ(r.windowAtLine(1),
            Window(With(kNumberHint,
                        {"", "USUALLY...", "How many months do you need to heat (.5 -12)?"})));
  EXPECT_EQ(
      r.windowAtLine(2),
      Window(With(kNumberHint,
                  {"", "USUALLY...",
                   "How many months does the summer last - that is, the temperature at noon is",
                   kSummerPrompt})));
  // Checks the raw byte of the degree sign without going through Cp437, so a wrong conversion
  // cannot cancel itself out on both sides. The literal is split because a hex escape takes in
  // every hex digit that follows, and the F would otherwise become part of it. The length is 8
  // characters of "above 71", 1 byte for the sign and 5 of "F (or", 14 in all.
  EXPECT_EQ(r.at(2).rowText(13).substr(0, 14),
            "above 71\xF8"
            "F (or");
  // Shown here only because the first answer was A; after H, W or N the script would be at the
  // oven already.
  EXPECT_EQ(r.windowAtLine(3), Window({"", "Is it an electric heating system (Y/N)?"}));
  EXPECT_EQ(r.windowAtLine(4),
            Window(With(kCapitalHint, {"Does the oven work with Gas (G)", kOvenPrompt})));
  EXPECT_EQ(r.windowAtLine(5),
            Window(With(kCapitalHint, {"Does your water heater use Oil (O), Gas (G) or",
                                       std::string(23, ' ') + "Electricity (E)?"})));
  // The always-working question comes under the exchanger answer, without a clear.
  EXPECT_EQ(r.windowAtLine(7), Window({"", "Is there an air exchanger in your house (Y/N)? Y", "",
                                       "Is it always working (Y/N)?"}));
  // 80 characters fill the row: the "? " wraps to column 1 of the next.
  EXPECT_EQ(
      r.windowAtLine(9),
      Window({"",
              "Do you have an instrument that measures the moisture [humidity] in the air (Y/N)",
              "?"}));
  // The rows that both reading screens have in common. The second question is written below the
  // first one without a clear, so these rows are still there when the lowest reading is asked.
  const Rows readings =
      With(kNumberHint, {"", std::string(34, ' ') + "If you don't know, simply press ENTER.", "",
                         "During the coldest periods, what was the highest level you read on the"});
  EXPECT_EQ(r.windowAtLine(10), Window(With(readings, {"instrument (10-90)?"})));
  // The echoed 55 stays on its row, with a blank row and the second prompt below it.
  EXPECT_EQ(r.windowAtLine(11), Window(With(readings, {"instrument (10-90)? 55", "",
                                                       "And the lowest reading was (10-90)?"})));
}

// H skips the electric question and the first N the always-working one, so the lowest reading is
// reached at index 9. There 101 is refused, which gives the window at index 10. The text 12abc
// typed at index 10 gives the window at index 11, where 30 is finally taken.
TEST(Heating, ARefusedLowestReadingIsAskedAgainUnderItsCorrection) {
  SectionRun r;
  r.run(AskHeating, {"H", "6", "3", "G", "E", "N", "N", "Y", "40", "101", "12abc", "30"});
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.windowAtLine(10),
            Window(With(kIncorrectNumber, {"", "And the lowest reading was (10-90)?"})));
  // Text that is no number gets "Redo from start" before the reading's own test.
  EXPECT_EQ(r.windowAtLine(11)[5], "And the lowest reading was (10-90)? 12abc");
  // The message stands directly below the rejected text and the window keeps its rows, unlike a
  // refusal by range, which brings up the correction.
  EXPECT_EQ(r.windowAtLine(11)[6], "Redo from start");
  EXPECT_EQ(r.sheet.humidityLow, 30.0f);
}

// These lists build on one another, and namespace-scope objects of one file are initialised from
// top to bottom, so their order must stay. H gives the shortest way to the oven, as it brings no
// electric question.
const std::vector<std::string> kHotWater = {"H", "6", "3"};  // to the oven
const std::vector<std::string> kToExchanger = With(kHotWater, {"G", "E"});
// N to the exchanger leaves out the always-working question, so the second N already answers the
// air conditioner.
const std::vector<std::string> kToInstrument = With(kToExchanger, {"N", "N"});
const std::vector<std::string> kToReadings = With(kToInstrument, {"Y"});

// A case gives a label, the answers typed, the expected top row, the prompt left waiting and the
// sheet fields to compare. The top row tells a wiped correction from one that stays: a refused
// highest reading comes back under a blank row, a refused lowest reading under kIncorrect.
TEST(Heating, EachRefusalAndLimitLeadsToItsNextPrompt) {
  const std::string menuTop = "";
  const std::string months = "How many months do you need to heat (.5 -12)?";
  const std::string electric = "Is it an electric heating system (Y/N)?";
  const std::string highest = "instrument (10-90)?";
  const std::string lowest = "And the lowest reading was (10-90)?";
  // The limits tested are wider than the ranges printed in the prompts. Heating months take 12.1
  // and refuse 12.2, while summer months take 12.05 and already refuse 12.1; both readings take
  // values such as 100.5 or -0.5 and refuse 101. A refused number leaves its field at 0, the same
  // value ENTER stores, so for those cases it is the waiting prompt that shows whether the answer
  // was taken. Where the section has run to its end, kSectionEnded stands in place of both the row
  // and the prompt.
  CheckRefusals(AskHeating, {},
                {
                    {"lower-case heating letter: the menu again, its correction wiped",
                     {"a"},
                     menuTop,
                     "?",
                     {{&AnswerSheet::heatingSystem, ""}}},
                    {"A asks whether it is electric", {"A", "6", "3"}, "", electric, {}},
                    {"E asks whether it is electric", {"E", "6", "3"}, "", electric, {}},
                    {"H skips the electric question",
                     kHotWater,
                     kCapital,
                     kOvenPrompt,
                     {{&AnswerSheet::electricHeating, ""}}},
                    {"W skips it", {"W", "6", "3"}, kCapital, kOvenPrompt, {}},
                    {"N skips it", {"N", "6", "3"}, kCapital, kOvenPrompt, {}},
                    {"12.2 heating months: again, no message",
                     {"A", "12.2"},
                     "",
                     months,
                     {{&AnswerSheet::heatingMonths, 0.0f}}},
                    {"-0.1 heating months: again", {"A", "-0.1"}, "", months, {}},
                    {"12.1 heating months taken",
                     {"A", "12.1"},
                     "",
                     kSummerPrompt,
                     {{&AnswerSheet::heatingMonths, 12.1f}}},
                    {"0 heating months taken", {"A", "0"}, "", kSummerPrompt, {}},
                    {"-0.05 heating months taken as typed",
                     {"A", "-0.05"},
                     "",
                     kSummerPrompt,
                     {{&AnswerSheet::heatingMonths, -0.05f}}},
                    {"12.1 summer months: again, no message",
                     {"A", "6", "12.1"},
                     "",
                     kSummerPrompt,
                     {{&AnswerSheet::summerMonths, 0.0f}}},
                    {"12.05 summer months taken",
                     {"A", "6", "12.05"},
                     "",
                     electric,
                     {{&AnswerSheet::summerMonths, 12.05f}}},
                    {"lower-case electric answer: again, its correction wiped",
                     {"A", "6", "3", "y"},
                     "",
                     electric,
                     {}},
                    {"g for the oven: again, no message",
                     With(kHotWater, {"g"}),
                     kCapital,
                     kOvenPrompt,
                     {{&AnswerSheet::ovenEnergy, ""}}},
                    {"O for the oven: again", With(kHotWater, {"O"}), kCapital, kOvenPrompt, {}},
                    {"O for the water heater taken",
                     With(kHotWater, {"G", "O"}),
                     "",
                     "Is there an air exchanger in your house (Y/N)?",
                     {{&AnswerSheet::waterHeaterEnergy, "O"}}},
                    {"o for the water heater: again, no message",
                     With(kHotWater, {"G", "o"}),
                     kCapital,
                     std::string(23, ' ') + "Electricity (E)?",
                     {{&AnswerSheet::waterHeaterEnergy, ""}}},
                    {"an exchanger that is always on",
                     With(kToExchanger, {"Y", "n"}),
                     kIncorrect,
                     "Is it always working (Y/N)?",
                     {{&AnswerSheet::airExchanger, "Y"}}},
                    {"no exchanger: the always-working question is not shown",
                     With(kToExchanger, {"N"}),
                     "",
                     "Is there an air conditioner in your house (Y/N)?",
                     {{&AnswerSheet::airExchangerAlwaysOn, ""}}},
                    {"no instrument: no readings, both stay 0",
                     With(kToInstrument, {"N"}),
                     kSectionEnded,
                     kSectionEnded,
                     {{&AnswerSheet::humidityHigh, 0.0f}, {&AnswerSheet::humidityLow, 0.0f}}},
                    {"lower-case instrument answer: again",
                     With(kToInstrument, {"y"}),
                     "",
                     "?",
                     {{&AnswerSheet::hygrometer, ""}}},
                    {"100.5 highest reading taken",
                     With(kToReadings, {"100.5"}),
                     "",
                     lowest,
                     {{&AnswerSheet::humidityHigh, 100.5f}}},
                    {"101 highest reading: the reading screen again, cleared",
                     With(kToReadings, {"101"}),
                     "",
                     highest,
                     {{&AnswerSheet::humidityHigh, 0.0f}}},
                    {"-1 highest reading: again", With(kToReadings, {"-1"}), "", highest, {}},
                    {"ENTER alone at the highest reading is 0 and taken",
                     With(kToReadings, {""}),
                     "",
                     lowest,
                     {{&AnswerSheet::humidityHigh, 0.0f}}},
                    {"101 lowest reading: asked again under the correction",
                     With(kToReadings, {"50", "101"}),
                     kIncorrect,
                     lowest,
                     {{&AnswerSheet::humidityLow, 0.0f}}},
                    {"-0.5 lowest reading taken, the section ends",
                     With(kToReadings, {"50", "-0.5"}),
                     kSectionEnded,
                     kSectionEnded,
                     {{&AnswerSheet::humidityLow, -0.5f}}},
                });
}

}  // namespace
}  // namespace holventa
