/*
 * Runs the moisture section against scripted answers and compares the sheet and the screen text
 * with what is expected. One test follows a long path through the furnace and portable
 * humidifiers, one looks at the full window after a refused level, and a table covers limits,
 * refusals and skipped questions. The scripts are positional: an answer belongs to whichever
 * question is being asked when it is read. A question added, removed or moved in the section
 * therefore shifts the answers and the window indexes after it.
 */
#include "quest/questions/moisture.h"

#include <gtest/gtest.h>

#include "quest/questions/section_fixture.h"

namespace holventa {
namespace {

// The twelve answers are numbered from 0, and `windowAtLine(n)` is the window as it stood when
// answer n was about to be read. Index 0 is thus the dry-air question, 7 the furnace humidifier, 8
// its level and 11 the portable humidifier's interval.
TEST(Moisture, APathWithAFurnaceHumidifierAndNoInstrumentStoresEachAnswerUnderItsScreen) {
  // Heating "A" opens the furnace humidifier branch. The humidity reading is left at 0, which is
  // below 20, so the dry-air question is asked as well.
  SectionRun r([](AnswerSheet& s) { s.heatingSystem = "A"; });
  r.run(AskMoisture, {"Y", "O", "Y", "N", "N", "Y", "Y", "Y", "45", "30", "O", "7"});
  // These two checks tie the script's length to the path: the section has to return, and it has to
  // use up the twelve answers in doing so.
  EXPECT_TRUE(r.ended);
  EXPECT_TRUE(r.keys.finished());
  EXPECT_EQ(r.sheet.worseWhenDry, "Y");
  EXPECT_EQ(r.sheet.windowCondensation, "O");
  EXPECT_EQ(r.sheet.mildewSeen, "Y");
  EXPECT_EQ(r.sheet.blackSpots, "N");
  EXPECT_EQ(r.sheet.basementFlooded, "N");
  EXPECT_EQ(r.sheet.concreteBasementFloor, "Y");
  EXPECT_EQ(r.sheet.sumpPump, "Y");
  EXPECT_EQ(r.sheet.furnaceHumidifier, "Y");
  // Exact comparison of floats works here because 45, 30 and 7 are whole numbers that a float
  // holds exactly.
  EXPECT_EQ(r.sheet.furnaceHumidifierLevel, 45.0f);
  EXPECT_EQ(r.sheet.furnaceHumidifierCleanDays, 30.0f);
  EXPECT_EQ(r.sheet.portableHumidifierUse, "O");
  EXPECT_EQ(r.sheet.portableHumidifierCleanDays, 7.0f);

  EXPECT_EQ(
      r.windowAtLine(0),
      Window(With(kCapitalHint,
                  {"    ...when the relative moistness of the air is low, we commonly say ...",
                   "      ...that the air is very dry...", "",
                   "Were your symptoms worse when the air was dry (Y/N)?"})));
  EXPECT_EQ(r.windowAtLine(1),
            Window(With(kRarelyOftenHint,
                        {"", "During cold periods, can you see condensation on your windows or",
                         "     are they fogged up (R/O)?"})));
  // `ClearAndBlankLine` gives this question an empty first row and no hint, unlike the
  // capital-letter questions around it.
  EXPECT_EQ(r.windowAtLine(2),
            Window({"", "Have you already seen mildew [mould] somewhere in your house (Y/N)?"}));
  EXPECT_EQ(r.windowAtLine(3),
            Window(With(
                kCapitalHint,
                {"", "Have you ever seen blackish or coloured spots on the corners of your windows",
                 "or on the walls of your washroom [along the bath...](Y/N)?"})));
  EXPECT_EQ(r.windowAtLine(4),
            Window(With(kCapitalHint, {"Has your basement already been flooded (Y/N)?"})));
  EXPECT_EQ(
      r.windowAtLine(5),
      Window(With(kCapitalHint, {"Is your whole basement's floor made of concrete  (Y/N)?"})));
  EXPECT_EQ(
      r.windowAtLine(6),
      Window(With(kCapitalHint, {"Do you have a pump in your basement to remove water (Y/N)?"})));
  // The level question does not clear; its screen step adds one blank line. The humidifier
  // question and its "Y" therefore still stand above it, which is why index 7 has no check of its
  // own.
  EXPECT_EQ(r.windowAtLine(8), Window({"", "Is there a humidifier in your heating system (Y/N)? Y",
                                       "", "At what level is your humidifier set (0 - 100)?"}));
  // Here the level question is gone again: the number hint starts a new window.
  EXPECT_EQ(r.windowAtLine(9),
            Window(With(kNumberHint, {"After how many days do you clean it (1-365)?"})));
  EXPECT_EQ(r.windowAtLine(10),
            Window(With(kRarelyOftenHint,
                        {"", "Do you Rarely or Often use a portable humidifier (R/O)?"})));
  EXPECT_EQ(r.windowAtLine(11),
            Window(With(kNumberHint, {"After how many days do you clean it (1-40)?"})));
}

// The level's screen step adds a blank line without clearing, so the correction stays visible
// above the repeated question. Answer 8 is the refused 101, which fails the strict `n < 101`.
// Index 9 is the next read, for which the script has no answer, so the window is caught while the
// question waits.
TEST(Moisture, ARefusedLevelIsAskedAgainUnderItsCorrection) {
  SectionRun r([](AnswerSheet& s) { s.heatingSystem = "E"; });
  r.run(AskMoisture, {"N", "R", "N", "N", "N", "N", "N", "Y", "101"});
  EXPECT_EQ(
      r.windowAtLine(9),
      Window(With(kIncorrectNumber, {"", "At what level is your humidifier set (0 - 100)?"})));
}

// With no instrument (`humidityLow` 0) and air from a furnace, up to the humidifier question.
const std::vector<std::string> kToHumidifier = {"N", "O", "N", "N", "N", "N", "N"};
// Namespace-scope variables in one file are initialised from top to bottom, so this list and the
// next must stay below `kToHumidifier`, which they extend. Seven answers lead to the humidifier
// question, and the eighth, "Y", leads on to its level.
const std::vector<std::string> kToLevel = With(kToHumidifier, {"Y"});
// "N" as the eighth answer skips the level and the interval and leads to the portable humidifier
// question.
const std::vector<std::string> kToPortable = With(kToHumidifier, {"N"});

// A row gives its answers, the message or hint expected, the prompt the section then waits at,
// fields to compare and, where needed, its own preparation of the sheet. The prompt texts are
// named here because many rows share them.
TEST(Moisture, EachRefusalAndLimitLeadsToItsNextPrompt) {
  const std::string dryAir = "Were your symptoms worse when the air was dry (Y/N)?";
  const std::string fogged = "     are they fogged up (R/O)?";
  const std::string humidifier = "Is there a humidifier in your heating system (Y/N)?";
  const std::string level = "At what level is your humidifier set (0 - 100)?";
  const std::string furnaceDays = "After how many days do you clean it (1-365)?";
  const std::string portable = "Do you Rarely or Often use a portable humidifier (R/O)?";
  const std::string portableDays = "After how many days do you clean it (1-40)?";
  // The returned lambda runs after `low` has returned, so it must hold `reading` by value; a
  // reference would dangle.
  const auto low = [](float reading) {
    return [reading](AnswerSheet& s) { s.humidityLow = reading; };
  };
  // Only the pointer is captured, so the letter must outlive the row. The string literals passed
  // here do, as they last for the whole program.
  const auto heating = [](const char* letter) {
    return [letter](AnswerSheet& s) { s.heatingSystem = letter; };
  };
  // Rows come in pairs around a limit: 100.9 is taken and 101 refused, 800 is taken and 800.5
  // refused, a humidity reading of 19.5 asks and 20 skips. A refused answer is not stored, so its
  // field still holds "" or 0. When 0 itself is the answer, the field cannot tell taken from
  // refused, and the prompt decides: after a furnace interval of 0 the section moves on to the
  // portable humidifier, while after a portable interval of 0 it asks for the interval again.
  CheckRefusals(
      AskMoisture, [](AnswerSheet& s) { s.heatingSystem = "A"; },
      {
          {"lowest reading 19.5 asks about dry air", {}, kCapital, dryAir, {}, low(19.5f)},
          {"lowest reading 20 skips it",
           {},
           "",
           fogged,
           {{&AnswerSheet::worseWhenDry, ""}},
           low(20.0f)},
          {"lowest reading 45 skips it", {}, "", fogged, {}, low(45.0f)},
          {"y about dry air: the hint and question again, no message",
           {"y"},
           kCapital,
           dryAir,
           {{&AnswerSheet::worseWhenDry, ""}}},
          {"r for condensation: again, its correction wiped",
           {"N", "r"},
           "",
           fogged,
           {{&AnswerSheet::windowCondensation, ""}}},
          {"n for mildew: again, its correction wiped",
           {"N", "O", "n"},
           "",
           "Have you already seen mildew [mould] somewhere in your house (Y/N)?",
           {}},
          {"y for a flooded basement: the hint again, its correction wiped",
           {"N", "O", "N", "N", "y"},
           kCapital,
           "Has your basement already been flooded (Y/N)?",
           {}},
          {"air from a furnace asks about its humidifier", kToHumidifier, "", humidifier, {}},
          {"electric baseboards ask it", kToHumidifier, "", humidifier, {}, heating("E")},
          {"hot water skips the three humidifier questions",
           kToHumidifier,
           "",
           portable,
           {{&AnswerSheet::furnaceHumidifier, ""},
            {&AnswerSheet::furnaceHumidifierLevel, 0.0f},
            {&AnswerSheet::furnaceHumidifierCleanDays, 0.0f}},
           heating("H")},
          {"a wood stove skips them", kToHumidifier, "", portable, {}, heating("W")},
          {"no heating skips them", kToHumidifier, "", portable, {}, heating("N")},
          {"no furnace humidifier: no level, no interval",
           kToPortable,
           "",
           portable,
           {{&AnswerSheet::furnaceHumidifierLevel, 0.0f}}},
          {"level 101: asked again under the correction",
           With(kToLevel, {"101"}),
           kIncorrect,
           level,
           {{&AnswerSheet::furnaceHumidifierLevel, 0.0f}}},
          {"level -0.1: asked again under the correction",
           With(kToLevel, {"-0.1"}),
           kIncorrect,
           level,
           {}},
          {"level 100.9 taken",
           With(kToLevel, {"100.9"}),
           "",
           furnaceDays,
           {{&AnswerSheet::furnaceHumidifierLevel, 100.9f}}},
          {"level 0 taken", With(kToLevel, {"0"}), "", furnaceDays, {}},
          {"furnace interval 0 taken",
           With(kToLevel, {"50", "0"}),
           "",
           portable,
           {{&AnswerSheet::furnaceHumidifierCleanDays, 0.0f}}},
          {"furnace interval 800 taken",
           With(kToLevel, {"50", "800"}),
           "",
           portable,
           {{&AnswerSheet::furnaceHumidifierCleanDays, 800.0f}}},
          {"furnace interval 800.5: the hint and question again, no message",
           With(kToLevel, {"50", "800.5"}),
           "",
           furnaceDays,
           {{&AnswerSheet::furnaceHumidifierCleanDays, 0.0f}}},
          {"furnace interval -1: again", With(kToLevel, {"50", "-1"}), "", furnaceDays, {}},
          {"o for the portable humidifier: again, no message",
           With(kToPortable, {"o"}),
           "",
           portable,
           {{&AnswerSheet::portableHumidifierUse, ""}}},
          {"rarely a portable humidifier: no interval, the section ends",
           With(kToPortable, {"R"}),
           kSectionEnded,
           kSectionEnded,
           {{&AnswerSheet::portableHumidifierCleanDays, 0.0f}}},
          {"portable interval 0: again, no message",
           With(kToPortable, {"O", "0"}),
           "",
           portableDays,
           {{&AnswerSheet::portableHumidifierCleanDays, 0.0f}}},
          {"portable interval 0.5 taken",
           With(kToPortable, {"O", "0.5"}),
           kSectionEnded,
           kSectionEnded,
           {{&AnswerSheet::portableHumidifierCleanDays, 0.5f}}},
          {"portable interval 1000 taken: no upper limit",
           With(kToPortable, {"O", "1000"}),
           kSectionEnded,
           kSectionEnded,
           {{&AnswerSheet::portableHumidifierCleanDays, 1000.0f}}},
      });
}

}  // namespace
}  // namespace holventa
