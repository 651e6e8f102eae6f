/*
 * Runs AskHabits on scripted keyboard answers and compares what the user would see, and what the
 * answer sheet holds, with fixed expectations. Household fills in the answers of earlier sections
 * that decide which questions appear, and SectionRun or CheckRefusals then plays a list of answers
 * against it. One test walks a long path screen by screen, one repeats the final menus after a
 * wrong letter, and a table covers limits and skipped questions. Answers are matched to prompts by
 * position alone, so adding, dropping or moving a question in AskHabits shifts the scripts, the
 * window indexes and the kTo prefixes together.
 */
#include "quest/questions/habits.h"

#include <gtest/gtest.h>

#include "quest/questions/section_fixture.h"

namespace holventa {
namespace {

// The prompts in AskHabits carry no question mark; it is added when the prompt is shown, so the
// expected texts end in one. The blank after it is missing here because windows are compared
// without trailing blanks.
const std::string kNoise = "Are you involved in activities where there is a lot of noise (Y/N)?";
// The 45 is the age that Household sets, printed by con.number with a blank on both sides. Change
// that age and this text must change with it; the 32.5 case in the table spells out its own
// prompt.
const std::string kYears = "For how many years have you lived in your house (.1 - 45 )?";
const std::string kMovedIn =
    "Did your symptoms begin or worsen after you moved into this house (Y/N)?";
// The 0-12 is display text and not a limit: AskHabits accepts any number from 0 up, so 20 is
// stored as typed.
const std::string kHandWash = "How many times do you usually wash your hands in a day (0-12)?";
const std::string kDehumidifier = "do you use a portable de-humidifier (Y/N)?";
// Last of three rows: the two above it are printed as screen lines, and this one is the prompt
// proper.
const std::string kRenovations = "were done in your house (Y/N)?";
const std::string kDump = "Do you live near (less than 80 meters or 250 feet) a dump (Y/N)?";
const std::string kSkin = "Did these skin problems seem to be transmitted to/by others (Y/N)?";
const std::string kScabies =
    "The more common skin problem WHICH IS OFTEN TRANSMITTED IS \"scabies\".";
// The four blanks before the question mark belong to the prompt string itself, so they lie inside
// the row and survive the comparison.
const std::string kPause = "Press the ENTER key to continue.    ?";
const std::string kWooden = "Is there a lot of wooden furniture or walls inside your home (Y/N)?";
const std::string kFlaking = "Is the paint on your walls old and flaking (Y/N)?";
const std::string kToddlers = "Are there one or more kids under the age of 3 in your house (Y/N)?";
// The range shown is narrower than the range taken: 0 and 100 pass, 100.01 does not.
const std::string kPlants = "How many green plants (approximation) are there in your house (1-99)?";
// The nine leading blanks come from Indented(9, ...) and are part of the comparison.
const std::string kNeon = "         are you exposed to these lights (0-24)?";
const std::string kSun = "without any protective cream or lotion (Y/N)?";

// tab(45) moves to column 45 counted from 1, hence 44 blanks before each choice. The empty row is
// the fifth entry of the menu loop, a single blank that vanishes when the row is trimmed. The
// question has no prompt text, so its question mark stands alone on the last row.
const Rows kRatingScreen =
    With(kCapitalHint,
         {"Now that you have answered all these questions, what do you think",
          "of the quality of your personal environment...",
          std::string(44, ' ') + "Very satisfying (V)", std::string(44, ' ') + "Satisfying (S)",
          std::string(44, ' ') + "average (M)", std::string(44, ' ') + "Poor (P)", "", "?"});
// tab(20) gives 19 blanks here. The empty row comes from the blankLine after the loop, not from a
// blank menu entry as in the rating screen.
const Rows kBlameScreen =
    With(kCapitalHint, {"Do you think your environment is the source of your health problems ?",
                        std::string(19, ' ') + "the source of many probLems (L)",
                        std::string(19, ' ') + "the source of some problems (Y)",
                        std::string(19, ' ') + "the source of only a few Problems (P)",
                        std::string(19, ' ') + "Not at all (N)", "", "?"});

// A user of 45 in a house of 30 years, renovated, living with two others.
void Household(AnswerSheet& s) {
  // Also the upper figure in kYears, which has to agree with it.
  s.age = 45;
  // Above 1, so the question about small children is asked.
  s.householdSize = 3;
  // Above 8, so the question about flaking paint is asked.
  s.houseAge = 30;
  // AskHabits compares with exactly "Y"; an empty string or "N" skips the renovation question.
  s.renovated = "Y";
}

// Every conditional part is open on this path: 21 questions and the pause after the skin advice
// take 22 answers, none refused. Window index n is therefore the screen on which answer n of the
// list was typed, counted from 0. The empty string at index 13 is ENTER at the pause; without the
// advice, all later indexes would be one lower.
TEST(Habits, APathWithRenovationsSkinAdviceAndAFamilyStoresEachAnswerUnderItsScreen) {
  SectionRun r(Household);
  r.run(AskHabits, {"N", "N", "Y", "Y", "N", "12", "N", "Y",   "8", "N", "Y",
                    "N", "Y", "",  "Y", "N", "Y",  "5", "2.5", "N", "M", "L"});
  EXPECT_TRUE(r.ended);
  EXPECT_TRUE(r.keys.finished());
  const AnswerSheet& s = r.sheet;
  EXPECT_EQ(s.noisyActivities, "N");
  EXPECT_EQ(s.headphones, "N");
  EXPECT_EQ(s.shooting, "Y");
  EXPECT_EQ(s.draftDiscomfort, "Y");
  EXPECT_EQ(s.nearHighway, "N");
  EXPECT_EQ(s.yearsInHouse, 12.0f);
  EXPECT_EQ(s.worseSinceMovingIn, "N");
  EXPECT_EQ(s.bareHeadInCold, "Y");
  EXPECT_EQ(s.handWashesPerDay, 8.0f);
  // AskHabits does not write this field, so it keeps the empty value it started with even though
  // the hand washing question was asked.
  EXPECT_EQ(s.handWashAskMark, "");
  EXPECT_EQ(s.portableDehumidifier, "N");
  EXPECT_EQ(s.worseSinceRenovation, "Y");
  EXPECT_EQ(s.nearDump, "N");
  EXPECT_EQ(s.skinProblemContagious, "Y");
  EXPECT_EQ(s.woodenFurniture, "Y");
  EXPECT_EQ(s.flakingPaint, "N");
  EXPECT_EQ(s.toddlers, "Y");
  EXPECT_EQ(s.greenPlants, 5.0f);
  EXPECT_EQ(s.neonHoursPerDay, 2.5f);
  EXPECT_EQ(s.sunbathing, "N");
  EXPECT_EQ(s.environmentRating, "M");
  EXPECT_EQ(s.environmentBlame, "L");

  EXPECT_EQ(r.windowAtLine(0), Window(With(kCapitalHint, {kNoise})));
  EXPECT_EQ(
      r.windowAtLine(1),
      Window(With(kCapitalHint,
                  {"Are you often using a portable radio [walkman] with headphones (Y/N)?"})));
  EXPECT_EQ(
      r.windowAtLine(2),
      Window(With(kCapitalHint, {"Do you practice activities involving shooting a gun (Y/N)?"})));
  EXPECT_EQ(r.windowAtLine(3),
            Window(With(kCapitalHint, {"Do you sometimes feel uncomfortable when",
                                       "   there are drafts in the house (Y/N)?"})));
  EXPECT_EQ(r.windowAtLine(4),
            Window(With(kCapitalHint,
                        {"Do you live near (less than 80 meters or 250 feet) a highway (Y/N)?"})));
  // The age in the number format: a blank before and after it.
  EXPECT_EQ(r.windowAtLine(5), Window(With(kNumberHint, {kYears})));
  EXPECT_EQ(r.windowAtLine(6), Window(With(kCapitalHint, {kMovedIn})));
  EXPECT_EQ(r.windowAtLine(7),
            Window(With(kCapitalHint,
                        {"Do you sometimes go outside without putting something on your head",
                         "or without a scarf when it's cold outside (Y/N)?"})));
  EXPECT_EQ(r.windowAtLine(8), Window(With(kNumberHint, {kHandWash})));
  EXPECT_EQ(r.windowAtLine(9), Window(With(kCapitalHint, {"When it's cold...", kDehumidifier})));
  EXPECT_EQ(r.windowAtLine(10),
            Window(With(kCapitalHint, {"You said that significant renovations were done.",
                                       "Did your symptoms begin or worsen after these renovations",
                                       kRenovations})));
  EXPECT_EQ(r.windowAtLine(11), Window(With(kCapitalHint, {kDump})));
  EXPECT_EQ(
      r.windowAtLine(12),
      Window(With(kCapitalHint,
                  {"If you are having some skin problems (redness, irritations)...", kSkin})));

  // The advice blinks, and the normal colours come back for its pause.
  EXPECT_EQ(
      r.windowAtLine(13),
      Window({kScabies, "", "You should see a doctor for these SKIN problems...", "", kPause}));
  // The window's first row is screen row 6. The style strings count cells from the left: the
  // scabies line is 69 characters long, so 69 cells carry colour 19 and the other 11 of the 80
  // stay normal.
  const Screen& advice = r.at(13);
  EXPECT_EQ(advice.rowStyle(6), "19/1 x69 3/1 x11");
  // A blank line paints nothing, so this row keeps the normal colour although 19 is still in force
  // when it is passed.
  EXPECT_EQ(advice.rowStyle(7), "3/1 x80");
  EXPECT_EQ(advice.rowStyle(8), "19/1 x50 3/1 x30");
  EXPECT_EQ(advice.rowStyle(10), "3/1 x80");
  // The cells of row 10 show what was printed; this checks the colour left in force. AskHabits
  // sets no colour itself, so ShowSkinAdvice has to restore it before returning.
  EXPECT_EQ(advice.foreground(), 3);
  EXPECT_EQ(advice.background(), 1);
  // Columns count from 1: 59 characters precede the opening quotation mark of "scabies".
  EXPECT_EQ(advice.cell(6, 60).ch, '"');

  EXPECT_EQ(r.windowAtLine(14), Window(With(kCapitalHint, {kWooden})));
  // Row 6 held the blinking line one screen earlier; clearing for the next question must leave
  // none of that colour behind.
  EXPECT_EQ(r.at(14).rowStyle(6), "3/1 x80");
  EXPECT_EQ(r.windowAtLine(15), Window(With(kCapitalHint, {kFlaking})));
  EXPECT_EQ(r.windowAtLine(16), Window(With(kCapitalHint, {kToddlers})));
  EXPECT_EQ(r.windowAtLine(17), Window(With(kNumberHint, {kPlants})));
  EXPECT_EQ(r.windowAtLine(18),
            Window(With(kNumberHint, {"If you use NEONs, for how many hours per day,", kNeon})));
  EXPECT_EQ(r.windowAtLine(19),
            Window(With(kCapitalHint,
                        {"Do you sometimes take a sun bath [being exposed to the sun]", kSun})));
  EXPECT_EQ(r.windowAtLine(20), Window(kRatingScreen));
  // The window comparison drops trailing blanks, so the blank that ends this line is looked at
  // separately. Row 11 is the second line of the question, and offset 43, counted from 0, is where
  // the three dots begin.
  EXPECT_EQ(r.at(20).rowText(11).substr(43, 4), "... ");
  EXPECT_EQ(r.windowAtLine(21), Window(kBlameScreen));
}

// Letters must match in case, so "v" is refused although "V" is an answer, and "A" is refused
// because average is answered with "M". Skin problems are answered "N" here, so no pause is read
// and the rating comes at index 19 instead of 20.
TEST(Habits, AWrongAppraisalLetterShowsItsScreenAgainCleared) {
  for (const char* wrong : {"v", "A", "1"}) {
    SCOPED_TRACE(wrong);
    SectionRun r(Household);
    r.run(AskHabits, {"N", "N", "N", "N", "N", "1", "N", "N",   "3", "N", "N", "N",
                      "N", "N", "N", "N", "5", "2", "N", wrong, "S", "n", "N"});
    EXPECT_TRUE(r.ended);
    // Index 19 receives the wrong letter and index 20 the "S" that is taken. Equal windows show
    // that the repeat starts from a cleared screen, with no message and no trace of the refused
    // letter.
    EXPECT_EQ(r.windowAtLine(19), Window(kRatingScreen));
    EXPECT_EQ(r.windowAtLine(20), Window(kRatingScreen));
    // Index 21 received the refused "n"; this is the same menu shown again for the "N".
    EXPECT_EQ(r.windowAtLine(22), Window(kBlameScreen));
    EXPECT_EQ(r.sheet.environmentRating, "S");
    EXPECT_EQ(r.sheet.environmentBlame, "N");
  }
}

// Answers that lead up to the named prompt, without answering it. Each longer list extends an
// earlier one, so these definitions must stay in this order: variables at this level are
// initialised from top to bottom. The lengths hold for Household as it stands; a case that changes
// the sheet can arrive elsewhere, as kToRenovation does at the dump question when nothing was
// renovated.
const std::vector<std::string> kToYears = {"N", "N", "N", "N", "N"};
const std::vector<std::string> kToHandWash = With(kToYears, {"1", "N", "N"});
const std::vector<std::string> kToRenovation = With(kToHandWash, {"3", "N"});
// The first "N" answers the renovation question, which Household's "Y" opens, and the second the
// dump question.
const std::vector<std::string> kToSkin = With(kToRenovation, {"N", "N"});
// Skin, wooden furniture, flaking paint and small children, one "N" for each. The "N" for skin
// also keeps the advice and its pause out of the way.
const std::vector<std::string> kToPlants = With(kToSkin, {"N", "N", "N", "N"});
const std::vector<std::string> kToNeon = With(kToPlants, {"5"});
const std::vector<std::string> kToRating = With(kToNeon, {"2", "N"});

// Where a value alone cannot tell a refusal from an accepted answer, the next prompt does. A
// refused number leaves its field at 0, so "0" and "-1" for hand washing both expect 0, but the
// first moves on to the de-humidifier and the second stays. The two final menus are the reverse:
// both prompt with a bare question mark, so there the stored letter, or an empty field, tells them
// apart.
TEST(Habits, EachRefusalAndLimitLeadsToItsNextPrompt) {
  // Makes a change to one sheet field, for cases that need something other than Household. Taking
  // a pointer to member lets it serve numbers and strings alike, and the captures are copies
  // because the returned function outlives this call.
  const auto set = [](auto field, auto value) {
    return [field, value](AnswerSheet& s) { s.*field = value; };
  };
  // A case gives its description, the answers typed, a text expected on the screen, the prompt
  // reached, the field values to check and, if needed, a change to the sheet. Limits are probed on
  // both sides: 24.05 neon hours pass, while 24.1 is refused because the test is a strict n <
  // 24.1f, and -0.1 fails in the same way at the lower end. Conditions are probed likewise, with a
  // house of 9 years against one of 8. After the last question no prompt follows, so kSectionEnded
  // stands in both text columns.
  CheckRefusals(
      AskHabits, Household,
      {
          {"y for noise: again, no message", {"y"}, kCapital, kNoise, {}},
          {"80 years in the house at 45 taken",
           With(kToYears, {"80"}),
           kCapital,
           kMovedIn,
           {{&AnswerSheet::yearsInHouse, 80.0f}}},
          {"0 years taken", With(kToYears, {"0"}), kCapital, kMovedIn, {}},
          {"-1 year: again",
           With(kToYears, {"-1"}),
           "",
           kYears,
           {{&AnswerSheet::yearsInHouse, 0.0f}}},
          {"the age shows as typed",
           kToYears,
           "",
           "For how many years have you lived in your house (.1 - 32.5 )?",
           {},
           set(&AnswerSheet::age, 32.5f)},
          {"every user is asked about hand washing",
           With(kToYears, {"1", "N", "N"}),
           "",
           kHandWash,
           {}},
          {"-1 hand washing: again",
           With(kToHandWash, {"-1"}),
           "",
           kHandWash,
           {{&AnswerSheet::handWashesPerDay, 0.0f}}},
          {"0 hand washing taken",
           With(kToHandWash, {"0"}),
           kCapital,
           kDehumidifier,
           {{&AnswerSheet::handWashesPerDay, 0.0f}}},
          {"20 hand washing taken: no upper limit",
           With(kToHandWash, {"20"}),
           kCapital,
           kDehumidifier,
           {{&AnswerSheet::handWashesPerDay, 20.0f}, {&AnswerSheet::handWashAskMark, ""}}},
          {"renovated: asked about the renovations", kToRenovation, kCapital, kRenovations, {}},
          {"not renovated: skipped",
           kToRenovation,
           kCapital,
           kDump,
           {{&AnswerSheet::worseSinceRenovation, ""}},
           set(&AnswerSheet::renovated, std::string("N"))},
          {"a house too young for the question: skipped",
           kToRenovation,
           kCapital,
           kDump,
           {},
           set(&AnswerSheet::renovated, std::string())},
          {"no skin problems passed on: no advice",
           With(kToSkin, {"N"}),
           kCapital,
           kWooden,
           {{&AnswerSheet::pauseReply, ""}}},
          {"skin problems passed on: the advice", With(kToSkin, {"Y"}), kScabies, kPause, {}},
          {"any answer to the advice's pause is taken",
           With(kToSkin, {"Y", "X"}),
           kCapital,
           kWooden,
           {{&AnswerSheet::pauseReply, "X"}}},
          {"a comma at the advice's pause: Redo from start and the pause again",
           With(kToSkin, {"Y", "X,Y"}),
           kScabies,
           kPause,
           {{&AnswerSheet::pauseReply, ""}}},
          {"a house of 9 years: flaking paint asked",
           With(kToSkin, {"N", "N"}),
           kCapital,
           kFlaking,
           {},
           set(&AnswerSheet::houseAge, 9.0f)},
          {"a house of 8 years: skipped",
           With(kToSkin, {"N", "N"}),
           kCapital,
           kToddlers,
           {{&AnswerSheet::flakingPaint, ""}},
           set(&AnswerSheet::houseAge, 8.0f)},
          {"a household of 2: the toddler question",
           With(kToSkin, {"N", "N", "N"}),
           kCapital,
           kToddlers,
           {},
           set(&AnswerSheet::householdSize, 2.0f)},
          {"living alone: no toddler question",
           With(kToSkin, {"N", "N", "N"}),
           "",
           kPlants,
           {{&AnswerSheet::toddlers, ""}},
           set(&AnswerSheet::householdSize, 1.0f)},
          {"0 plants taken",
           With(kToPlants, {"0"}),
           "",
           kNeon,
           {{&AnswerSheet::greenPlants, 0.0f}}},
          {"100 plants taken",
           With(kToPlants, {"100"}),
           "",
           kNeon,
           {{&AnswerSheet::greenPlants, 100.0f}}},
          {"100.5 plants: again",
           With(kToPlants, {"100.5"}),
           "",
           kPlants,
           {{&AnswerSheet::greenPlants, 0.0f}}},
          {"-1 plant: again", With(kToPlants, {"-1"}), "", kPlants, {}},
          {"100.01 plants: again", With(kToPlants, {"100.01"}), "", kPlants, {}},
          {"24 neon hours taken",
           With(kToNeon, {"24"}),
           kCapital,
           kSun,
           {{&AnswerSheet::neonHoursPerDay, 24.0f}}},
          {"24.05 neon hours taken",
           With(kToNeon, {"24.05"}),
           kCapital,
           kSun,
           {{&AnswerSheet::neonHoursPerDay, 24.05f}}},
          {"24.1 neon hours: again",
           With(kToNeon, {"24.1"}),
           "",
           kNeon,
           {{&AnswerSheet::neonHoursPerDay, 0.0f}}},
          {"-0.1 neon hours: again", With(kToNeon, {"-0.1"}), "", kNeon, {}},
          {"-0.05 neon hours taken as typed",
           With(kToNeon, {"-0.05"}),
           kCapital,
           kSun,
           {{&AnswerSheet::neonHoursPerDay, -0.05f}}},
          {"y in the sun: again", With(kToNeon, {"2", "y"}), kCapital, kSun, {}},
          {"V: very satisfying",
           With(kToRating, {"V"}),
           kCapital,
           "?",
           {{&AnswerSheet::environmentRating, "V"}}},
          {"P: poor",
           With(kToRating, {"P"}),
           kCapital,
           "?",
           {{&AnswerSheet::environmentRating, "P"}}},
          {"M: average",
           With(kToRating, {"M"}),
           kCapital,
           "?",
           {{&AnswerSheet::environmentRating, "M"}}},
          {"A is no rating",
           With(kToRating, {"A"}),
           kCapital,
           "?",
           {{&AnswerSheet::environmentRating, ""}}},
          {"L: many problems ends the questions",
           With(kToRating, {"S", "L"}),
           kSectionEnded,
           kSectionEnded,
           {{&AnswerSheet::environmentBlame, "L"}}},
          {"Y: some problems",
           With(kToRating, {"S", "Y"}),
           kSectionEnded,
           kSectionEnded,
           {{&AnswerSheet::environmentBlame, "Y"}}},
          {"P: a few problems",
           With(kToRating, {"S", "P"}),
           kSectionEnded,
           kSectionEnded,
           {{&AnswerSheet::environmentBlame, "P"}}},
          {"N: not at all",
           With(kToRating, {"S", "N"}),
           kSectionEnded,
           kSectionEnded,
           {{&AnswerSheet::environmentBlame, "N"}}},
          {"l is no answer",
           With(kToRating, {"S", "l"}),
           kCapital,
           "?",
           {{&AnswerSheet::environmentBlame, ""}}},
          {"M is no blame",
           With(kToRating, {"S", "M"}),
           kCapital,
           "?",
           {{&AnswerSheet::environmentBlame, ""}}},
      });
}

}  // namespace
}  // namespace holventa
