/*
 * Checks the activities section by typing a list of answers and comparing the window at chosen
 * reads with the expected rows, and the sheet with the expected values. Reads are counted from 0,
 * and a window is the one seen just before that answer is typed, so it ends with an open prompt.
 * The first test walks one full path, the second looks at questions that share a window, and the
 * third stops after chosen answers to check which prompt comes next. Questions that are skipped
 * shift the later read numbers, so an index holds only for its own list of answers.
 */
#include "quest/questions/activities.h"

#include <gtest/gtest.h>

#include "quest/questions/section_fixture.h"

namespace holventa {
namespace {

// Prompts as the screen shows them: the question mark is added when the question is asked and is
// not part of the text in the section's code. The blank after it does not show up in a row.
const std::string kFireplace = "If you own a fireplace, do you use it Often (R/O/P)?";
const std::string kStove = "If you own a slow-burning stove, is it used Often (R/O/P)?";
const std::string kRooms = "How many rooms have carpentry in your house (0-25)?";
const std::string kPets = "How many pets are there in your house (cats, dogs...)?";
const std::string kBirds = "Do you have one or several birds (Y/N)?";
const std::string kFlyFree = "Do you sometimes let it (them) fly around in a room (Y/N)?";
const std::string kPillows = "Do you have feather-stuffed pillows or cushions (Y/N)?";
const std::string kVacuum = "Are your symptoms sometimes worse during the day you vacuum (Y/N)?";
const std::string kCentralVacuum =
    "Do you have a central vacuum cleaner which sends the air outside (Y/N)?";
const std::string kAerosols =
    "Do you Often use aerosols (ex.:spray, fixatives, easy-off...) (R/O)?";
// Only the second half of the fish question, with its two leading blanks; the first half is a row
// of its own above it.
const std::string kFish = "  ... do you eat on average in a week (0-15)?";
const std::string kSanding =
    "Have you recently worked on old furniture or old paints using sand paper (Y/N)?";
const std::string kPainting = "Have you done any painting lately (Y/N)?";
const std::string kLead = "Do you sometimes eat in lead crystal or pottery dishes (Y/N)?";

// "Y" for both birds and sanding opens the two optional questions, so this path meets all 24
// questions and needs 24 answers, read as 0 to 23.
TEST(Activities, APathWithBirdsAndSandingStoresEachAnswerUnderItsScreen) {
  SectionRun r;
  r.run(AskActivities, {"Y", "D", "P", "O", "Y", "N", "3",   "2", "Y", "N", "Y", "N",
                        "Y", "R", "Y", "O", "N", "Y", "1.5", "Y", "Y", "N", "N", "O"});
  // The two checks belong together: the section came to its end, and it used up the typed answers,
  // so no question was skipped or asked twice.
  EXPECT_TRUE(r.ended);
  EXPECT_TRUE(r.keys.finished());
  const AnswerSheet& s = r.sheet;
  EXPECT_EQ(s.dishwasher, "Y");
  EXPECT_EQ(s.dryerVentsOutside, "D");
  EXPECT_EQ(s.fireplaceUse, "P");
  EXPECT_EQ(s.stoveUse, "O");
  EXPECT_EQ(s.basementHeated, "Y");
  EXPECT_EQ(s.firewoodInBasement, "N");
  EXPECT_EQ(s.carpetedRooms, 3.0f);
  EXPECT_EQ(s.petCount, 2.0f);
  EXPECT_EQ(s.birds, "Y");
  EXPECT_EQ(s.birdsFlyFree, "N");
  EXPECT_EQ(s.featherPillows, "Y");
  EXPECT_EQ(s.worseWhenVacuuming, "N");
  EXPECT_EQ(s.centralVacuumVented, "Y");
  EXPECT_EQ(s.aerosolUse, "R");
  EXPECT_EQ(s.attachedGarage, "Y");
  EXPECT_EQ(s.solventUse, "O");
  EXPECT_EQ(s.woodworkAtHome, "N");
  EXPECT_EQ(s.solderingAtHome, "Y");
  // A fraction is kept as typed; 1.5 has an exact float value, so comparing for equality holds.
  EXPECT_EQ(s.wildFishMealsPerWeek, 1.5f);
  EXPECT_EQ(s.sandedOldPaint, "Y");
  EXPECT_EQ(s.paintedRecently, "Y");
  EXPECT_EQ(s.leadCrystalDishes, "N");
  EXPECT_EQ(s.brokenThermometer, "N");
  EXPECT_EQ(s.liverKidneyMeals, "O");

  // The empty first row is the blank line drawn after the clear.
  EXPECT_EQ(r.windowAtLine(0), Window({"", "Do you own a dishwasher (Y/N)?"}));
  EXPECT_EQ(r.windowAtLine(1), Window({"", "Answer by (Y) Yes, (N) No, (D) no Dryer...", "",
                                       "Does your dryer evacuate the air outside (Y/N/D)?"}));
  // The "Answer 'P'" lines go back up to row 9, the blank row ending the hint, from column 30.
  const Rows hintAbove(kRarelyOftenHint.begin(), kRarelyOftenHint.begin() + 3);
  EXPECT_EQ(
      r.windowAtLine(2),
      Window(With(hintAbove, {std::string(29, ' ') + "Answer 'P' if you don't own a fireplace.", "",
                              kFireplace})));
  // Pins the text to the real screen: index 29 is column 30. As row 9 is the fourth row of the
  // expected window, after three hint rows, the window begins at row 6.
  EXPECT_EQ(r.at(2).rowText(9).substr(29, 6), "Answer");
  // From column 30 the stove's line fills its row, and its "." wraps to column 1.
  EXPECT_EQ(r.windowAtLine(3),
            Window(With(hintAbove, {std::string(29, ' ') +
                                        "Answer 'P' if you don't own a slow-combustion stove",
                                    ".", "", kStove})));
  EXPECT_EQ(r.windowAtLine(4), Window({"", "When it's cold, do you heat the basement (Y/N)?"}));
  EXPECT_EQ(r.windowAtLine(5), Window({"", "Is there firewood stored in your basement (Y/N)?"}));
  // The prompt comes straight after the hint, with no blank row between, as the step is the hint
  // alone.
  EXPECT_EQ(r.windowAtLine(6), Window(With(kNumberHint, {kRooms})));
  // The rooms question and its answer are gone, because the hint is drawn afresh for each number
  // question.
  EXPECT_EQ(r.windowAtLine(7), Window(With(kNumberHint, {kPets})));
  // The number hint stands over the birds letter question; what follows comes under it.
  EXPECT_EQ(r.windowAtLine(10),
            Window(With(kNumberHint, {kBirds + " Y", "", kFlyFree + " N", "", kPillows})));
  // Both vacuum questions share one window, so the first is shown with its answer and the second
  // is still open.
  EXPECT_EQ(r.windowAtLine(12), Window({"", kVacuum + " N", "", kCentralVacuum}));
  // Nothing of the vacuum questions is left, although this question's step calls no clear of its
  // own.
  EXPECT_EQ(r.windowAtLine(13), Window(With(kRarelyOftenHint, {"", kAerosols})));
  EXPECT_EQ(r.windowAtLine(14),
            Window({"", "Do you have a garage that communicates with your house (Y/N)?"}));
  EXPECT_EQ(r.windowAtLine(15),
            Window(With(kRarelyOftenHint, {"", "Do you Often use solvents in your house (R/O)?"})));
  EXPECT_EQ(
      r.windowAtLine(16),
      Window(With(kCapitalHint, {"", "Is there someone doing woodwork in your house (Y/N)?"})));
  EXPECT_EQ(
      r.windowAtLine(17),
      Window(With(
          kCapitalHint,
          {"", "Do you (or anyone else) do soldering in your spare time in your house (Y/N)?"})));
  // Both halves of the fish question are expected, one under the other, below the hint and a blank
  // row.
  EXPECT_EQ(r.windowAtLine(18),
            Window(With(kNumberHint,
                        {"", "How many meals consisting of fish from a river or lake", kFish})));
  // With its "? " the sanding prompt fills the row: the answer starts the next one.
  EXPECT_EQ(r.windowAtLine(19), Window(With(kCapitalHint, {kSanding})));
  // The prompt has 78 characters and "? " brings it to 80: the last column is filled, but the
  // cursor has not moved to the next row yet. One character less would leave no wrap pending.
  EXPECT_TRUE(r.at(19).pendingWrap());
  EXPECT_EQ(r.windowAtLine(20), Window(With(kCapitalHint, {kPainting})));
  // Read 21 only because painting was asked at 20; without the sanding "Y" this question would
  // come one read earlier.
  EXPECT_EQ(r.windowAtLine(21), Window(With(kCapitalHint, {kLead})));
  EXPECT_EQ(r.windowAtLine(22),
            Window(With(kCapitalHint, {"Have you broken a mercury thermometer (in the house)",
                                       " ... in the last two years... (Y/N)?"})));
  EXPECT_EQ(r.windowAtLine(23),
            Window(With(kRarelyOftenHint, {"", "Do you often eat liver or kidney (R/O)?"})));
}

TEST(Activities, QuestionsUnderThePreviousOneRepeatUnderTheirAnswer) {
  // No birds: the pillow question comes right under the birds answer. A refused central-vacuum
  // answer leaves its correction, and the prompt comes again under it.
  SectionRun r;
  // The last "n" is a refused answer to the central vacuum question at read 11, so read 12 is the
  // same question again, where the answers run out.
  r.run(AskActivities, {"Y", "Y", "R", "R", "N", "N", "0", "0", "N", "N", "N", "n"});
  // The pillow question is read 9 here and not 10 as in the full path, because "N" for birds skips
  // the question about flying.
  EXPECT_EQ(r.windowAtLine(9), Window(With(kNumberHint, {kBirds + " N", "", kPillows})));
  // The skipped question must leave its field as it was in the new sheet.
  EXPECT_EQ(r.sheet.birdsFlyFree, "");
  // The vacuum questions are gone from the window: the correction takes their place, and the blank
  // row and the prompt are added under it.
  EXPECT_EQ(r.windowAtLine(12), Window(With(kIncorrectLetter, {"", kCentralVacuum})));

  SectionRun fly;
  fly.run(AskActivities, {"Y", "Y", "R", "R", "N", "N", "0", "0", "Y", "n"});
  // This question has no correction, so the refused "n" stays on the screen and the prompt is
  // simply written again under it.
  EXPECT_EQ(fly.windowAtLine(10),
            Window(With(kNumberHint, {kBirds + " Y", "", kFlyFree + " n", "", kFlyFree})));
}

// Shortest answers that lead up to a question, the rooms one here. The lists below extend one
// another, so changing this one moves the starting point of each later list.
const std::vector<std::string> kToRooms = {"Y", "Y", "R", "R", "N", "N"};
// Built from the list above, which must be defined first: globals in one source file are
// initialized in the order they are written.
const std::vector<std::string> kToBirds = With(kToRooms, {"0", "0"});
// Nine more answers, from "N" for birds to "N" for soldering. With 8 + 9 = 17 answers given, the
// fish question is read 17 here, not 18, because flying is not asked.
const std::vector<std::string> kToFish =
    With(kToBirds, {"N", "N", "N", "N", "R", "N", "R", "N", "N"});
// One fish meal is accepted, which brings the run to the sanding question.
const std::vector<std::string> kToSanding = With(kToFish, {"1"});

// Tries values on both sides of each limit: 20 fish meals are taken, while 20.01, 20.5 and -1 are
// refused. It also covers letters that are valid for one question but not for its neighbour, such
// as "D" for the dishwasher or "P" for the dryer.
TEST(Activities, EachRefusalAndLimitLeadsToItsNextPrompt) {
  const std::string dryer = "Does your dryer evacuate the air outside (Y/N/D)?";
  // Each case gives a title, the answers typed, the message expected, the prompt that must come
  // next and the sheet fields to compare. A refused answer must not reach the sheet: after -1
  // rooms the count is still 0, and after "o" for aerosols the field is still empty. Where a
  // correction is set but the next drawing clears it, no message is expected; the pillow case does
  // expect one, because its step only adds a blank line.
  CheckRefusals(AskActivities, {},
                {
                    {"D for the dishwasher: again, its correction wiped",
                     {"D"},
                     "",
                     "Do you own a dishwasher (Y/N)?",
                     {{&AnswerSheet::dishwasher, ""}}},
                    {"D for the dryer taken",
                     {"Y", "D"},
                     "",
                     kFireplace,
                     {{&AnswerSheet::dryerVentsOutside, "D"}}},
                    {"P for the dryer: again", {"Y", "P"}, "", dryer, {}},
                    {"P for the fireplace taken",
                     {"Y", "Y", "P"},
                     "",
                     kStove,
                     {{&AnswerSheet::fireplaceUse, "P"}}},
                    {"D for the fireplace: again, its hint drawn afresh",
                     {"Y", "Y", "D"},
                     "",
                     kFireplace,
                     {}},
                    {"p for the fireplace: again", {"Y", "Y", "p"}, "", kFireplace, {}},
                    {"P for the stove taken",
                     {"Y", "Y", "R", "P"},
                     "",
                     "When it's cold, do you heat the basement (Y/N)?",
                     {{&AnswerSheet::stoveUse, "P"}}},
                    {"D for the stove: again, no message", {"Y", "Y", "R", "D"}, "", kStove, {}},
                    {"P for the basement: again",
                     {"Y", "Y", "R", "R", "P"},
                     "",
                     "When it's cold, do you heat the basement (Y/N)?",
                     {}},
                    {"40 rooms with carpentry taken",
                     With(kToRooms, {"40"}),
                     "",
                     kPets,
                     {{&AnswerSheet::carpetedRooms, 40.0f}}},
                    {"2.5 rooms kept as typed",
                     With(kToRooms, {"2.5"}),
                     "",
                     kPets,
                     {{&AnswerSheet::carpetedRooms, 2.5f}}},
                    {"-1 room: the letter correction, wiped by the hint",
                     With(kToRooms, {"-1"}),
                     "",
                     kRooms,
                     {{&AnswerSheet::carpetedRooms, 0.0f}}},
                    {"12 pets taken",
                     With(kToRooms, {"0", "12"}),
                     "",
                     kBirds,
                     {{&AnswerSheet::petCount, 12.0f}}},
                    {"-1 pet: again", With(kToRooms, {"0", "-1"}), "", kPets, {}},
                    {"no birds: the pillow question follows",
                     With(kToBirds, {"N"}),
                     "",
                     kPillows,
                     {{&AnswerSheet::birdsFlyFree, ""}}},
                    {"birds: may they fly", With(kToBirds, {"Y"}), "", kFlyFree, {}},
                    {"y for birds: again, no message", With(kToBirds, {"y"}), "", kBirds, {}},
                    {"n for the pillows: again under the correction",
                     With(kToBirds, {"N", "n"}),
                     kIncorrect,
                     kPillows,
                     {}},
                    {"o for aerosols: the hint and question again, no message",
                     With(kToBirds, {"N", "N", "N", "N", "o"}),
                     "",
                     kAerosols,
                     {{&AnswerSheet::aerosolUse, ""}}},
                    {"20 fish meals taken",
                     With(kToFish, {"20"}),
                     kCapital,
                     kSanding,
                     {{&AnswerSheet::wildFishMealsPerWeek, 20.0f}}},
                    {"20.5 fish meals: again, no message",
                     With(kToFish, {"20.5"}),
                     "",
                     kFish,
                     {{&AnswerSheet::wildFishMealsPerWeek, 0.0f}}},
                    {"-1 fish meal: again", With(kToFish, {"-1"}), "", kFish, {}},
                    {"20.01 fish meals: again", With(kToFish, {"20.01"}), "", kFish, {}},
                    {"no sanding: no painting question",
                     With(kToSanding, {"N"}),
                     kCapital,
                     kLead,
                     {{&AnswerSheet::paintedRecently, ""}}},
                    {"sanding: the painting question follows",
                     With(kToSanding, {"Y"}),
                     kCapital,
                     kPainting,
                     {}},
                    {"y for painting: the hint again, no message",
                     With(kToSanding, {"Y", "y"}),
                     kCapital,
                     kPainting,
                     {{&AnswerSheet::paintedRecently, ""}}},
                    {"painting N taken",
                     With(kToSanding, {"Y", "N"}),
                     kCapital,
                     kLead,
                     {{&AnswerSheet::paintedRecently, "N"}}},
                    {"o for liver: again",
                     With(kToSanding, {"N", "N", "N", "o"}),
                     "",
                     "Do you often eat liver or kidney (R/O)?",
                     {}},
                    {"R for liver ends the section",
                     With(kToSanding, {"N", "N", "N", "R"}),
                     kSectionEnded,
                     kSectionEnded,
                     {{&AnswerSheet::liverKidneyMeals, "R"}}},
                });
}

}  // namespace
}  // namespace holventa
