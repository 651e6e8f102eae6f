/*
 * Runs the household section on typed lines and checks both the answer sheet and the window the
 * user saw at each question. The expected windows are built once as constants and shared by the
 * tests. Three tests follow the main paths: symptoms, no symptoms but going on, and no symptoms
 * and stopping. The last test is a table of short inputs that mostly stop at a refused or
 * borderline answer and compare the window that follows. The hours at work are put into the sheet
 * first, because the section reads them but does not ask for them.
 */
#include "quest/questions/household.h"

#include <gtest/gtest.h>

#include "quest/questions/section_fixture.h"

namespace holventa {
namespace {

// The question mark is not part of the section's prompt text; it is added when the question is
// asked, so the expected rows carry it.
const std::string kHouseholdPrompt =
    "Besides yourself, how many people are living in your house (0-15)?";
const Rows kHouseholdScreen = Window(With(kNumberHint, {"", kHouseholdPrompt}));
const Rows kRoomsScreen =
    Window(With(kNumberHint, {"", "How many rooms are there in your house (1-30)?"}));
const Rows kDustScreen = Window(
    With(kCapitalHint, {"Have you already been feeling uncomfortable by the presence of dust",
                        "in the air of the room you were in (Y/N)?"}));
// The rows common to the symptom and count screens: 2 of introduction, 7 symptoms, the reminder
// and the open sentence, 11 in all. The prompt makes 12, the count 13 and a repeated count 14,
// which still fits the 15 rows of the window.
const Rows kSymptomList = {"The scientists have proven that the following symptoms are often",
                           "related to environmental problems: [SEE BIBLIOGRAPHY IN BIBLIO.TXT]",
                           " 1 - nausea, diarrhea, abdominal colic,",
                           " 2 - irritated eyes, cough, dry throat, breathing noises,",
                           " 3 - repetitive colds or flu,",
                           " 4 - sneezes, stuffed-up nose, frequent headaches,",
                           " 5 - sore throat, reddish and itchy skin,",
                           " 6 - eczema, persistent fatigue, stress or anxiety without reason,",
                           " 7 - frequent insomnia, difficulty  concentrating, dizziness.",
                           "                           ...Recall this carefully...",
                           "During the past year, have you been affected by one or more of these"};
const Rows kSymptomScreen = Window(With(kSymptomList, {"symptoms (Y/N)?"}));
const std::string kCountPrompt =
    "How many symptoms on this list have already affected you  (1-25)?";
// The count is asked without clearing, so the answered symptom question stays above it with its
// "Y".
const Rows kCountScreen = Window(With(kSymptomList, {"symptoms (Y/N)? Y", kCountPrompt}));
const Rows kHeatScreen = Window(With(
    kCapitalHint, {"Over the last year, if you had any health problems related to your environ-",
                   "ment, did the symptoms become worse when you had to heat or",
                   "to use the air-conditioner (Y/N)?"}));
const Rows kContinueScreen =
    Window({"It might be interesting to answer the following questions for another",
            "person more affected than you...", "",
            "Maybe your environment affects another person more than you...", "",
            "Do you want to continue (Y/N)?"});
// tab(20) goes to column 20, which leaves 19 blanks before the text. The lone "?" is the empty
// prompt on a row of its own.
const Rows kWorstScreen =
    Window({"", " ...For the next set of questions, only answer for yourself...",
            " ...Don't answer for anybody else...", "",
            "Are your symptoms worse at Work outside your home (W)",
            std::string(19, ' ') + "work done at hoMe [ex:hair-styling,etc.] (M)",
            std::string(19, ' ') + "or at Home (H)", "?"});

// Eight hours lie above the limit of 3, so the worst-place question is reached unless a test sets
// other hours.
void WorksEightHours(AnswerSheet& s) {
  s.hoursAtWork = 8;
}

void ExpectSymptomFlags(const AnswerSheet& s, float flag) {
  for (float cell : s.symptomCells) EXPECT_EQ(cell, flag);
}

TEST(Household, AUserWithSymptomsStoresEachAnswerUnderItsScreen) {
  SectionRun w;
  WorksEightHours(w.sheet);
  // The lines answer, in order: others in the house, rooms, dust, symptoms, count, heating and
  // worst place. The 3 others are stored as 4 because the user is added; the fractions in 5.5 and
  // 2.5 survive.
  w.run(AskHousehold, {"3", "5.5", "Y", "Y", "2.5", "Y", "W"});
  EXPECT_TRUE(w.ended);
  EXPECT_EQ(w.sheet.householdSize, 4.0f);
  EXPECT_EQ(w.sheet.roomCount, 5.5f);
  EXPECT_EQ(w.sheet.dustDiscomfort, "Y");
  EXPECT_EQ(w.sheet.hadSymptoms, "Y");
  ExpectSymptomFlags(w.sheet, 1.0f);
  EXPECT_EQ(w.sheet.symptomCount, 2.5f);
  EXPECT_EQ(w.sheet.worseWithHeatOrCooling, "Y");
  EXPECT_EQ(w.sheet.symptomsWorstAt, "W");
  // Stays empty because the continue screen belongs to the "N" path only.
  EXPECT_EQ(w.sheet.pauseReply, "");

  // windowAtLine(n) is the window as it stood when typed line n, counted from 0, was awaited; that
  // answer is not in it yet.
  EXPECT_EQ(w.windowAtLine(0), kHouseholdScreen);
  EXPECT_EQ(w.windowAtLine(1), kRoomsScreen);
  EXPECT_EQ(w.windowAtLine(2), kDustScreen);
  EXPECT_EQ(w.windowAtLine(3), kSymptomScreen);
  EXPECT_EQ(w.windowAtLine(4), kCountScreen);
  EXPECT_EQ(w.windowAtLine(5), kHeatScreen);
  EXPECT_EQ(w.windowAtLine(6), kWorstScreen);
}

TEST(Household, UserWithoutSymptomsAnswersForSomeoneElse) {
  SectionRun w;
  WorksEightHours(w.sheet);
  // Six lines instead of seven: the second "N" denies symptoms, "Y" answers the continue screen
  // and "H" goes straight to the worst place.
  w.run(AskHousehold, {"0", "3", "N", "N", "Y", "H"});
  EXPECT_TRUE(w.ended);
  EXPECT_EQ(w.sheet.householdSize, 1.0f);
  EXPECT_EQ(w.sheet.hadSymptoms, "N");
  EXPECT_EQ(w.sheet.pauseReply, "Y");
  // The flags are set although the user has no symptoms, since the answers now stand for another
  // person.
  ExpectSymptomFlags(w.sheet, 1.0f);
  EXPECT_EQ(w.sheet.symptomCount, 0.0f);
  EXPECT_EQ(w.sheet.worseWithHeatOrCooling, "");
  EXPECT_EQ(w.sheet.symptomsWorstAt, "H");
  EXPECT_EQ(w.windowAtLine(4), kContinueScreen);
  // The heating question is skipped: the worst-place question follows.
  EXPECT_EQ(w.windowAtLine(5), kWorstScreen);
}

TEST(Household, UserWithoutSymptomsWhoStopsEndsTheRun) {
  SectionRun w;
  WorksEightHours(w.sheet);
  // The three "N" answers are for dust, symptoms and the continue screen. The section then closes
  // the run instead of returning.
  w.run(AskHousehold, {"0", "3", "N", "N", "N"});
  EXPECT_TRUE(w.closed);
  EXPECT_TRUE(w.keys.finished());
  EXPECT_EQ(w.sheet.pauseReply, "N");
  // Zero shows that control left at the closing screen, before AskToContinue could fill the cells.
  ExpectSymptomFlags(w.sheet, 0.0f);
  EXPECT_EQ(w.sheet.symptomsWorstAt, "");
  // The closing screen over the frame's lower rows; the window keeps the answered question.
  const std::string band(80, '\xDB');
  EXPECT_EQ(w.screen.rowText(21), band);
  // The title has 28 characters, so 44 + 28 + 8 fills the 80 columns.
  EXPECT_EQ(w.screen.rowText(22),
            band.substr(0, 44) + "PROGRAM HOLVENTA version 1.0" + band.substr(0, 8));
  EXPECT_EQ(w.screen.rowText(23), band);
  // Rows 6 to 20 are the 15 rows of the window; index 5 is the question, the sixth row of the
  // continue screen.
  Rows window = w.rows(6, 20);
  EXPECT_EQ(window[5], "Do you want to continue (Y/N)? N");
}

TEST(Household, EachAnswerLeadsToTheWindowThatFollows) {
  // Each helper returns a check for one field. The expected value is captured by copy because the
  // check is used after the helper has returned.
  auto household = [](float v) {
    return [v](const AnswerSheet& s) { EXPECT_EQ(s.householdSize, v); };
  };
  auto rooms = [](float v) { return [v](const AnswerSheet& s) { EXPECT_EQ(s.roomCount, v); }; };
  auto count = [](float v) { return [v](const AnswerSheet& s) { EXPECT_EQ(s.symptomCount, v); }; };
  // Nobody else in the house, 3 rooms and no dust trouble: the next line typed answers the symptom
  // question.
  const std::vector<std::string> toSymptoms = {"0", "3", "N"};
  // A row gives its name, the typed lines and the window expected after them, then optionally a
  // check of the sheet and a change to the starting sheet. The limits are tried from both sides:
  // 25 symptoms are taken and 26 refused, 3 hours skip the last question and 4 ask it. A refused
  // answer must leave its field at the starting value. kSectionEnded stands for a section that
  // returned without another question.
  CheckRefusals(
      AskHousehold, WorksEightHours,
      {
          {"a household below 0: the number correction is wiped at once",
           {"-1"},
           kHouseholdScreen,
           household(0)},
          {"a household answer keeps its fraction: 1.5 gives 2.5",
           {"1.5"},
           kRoomsScreen,
           household(2.5f)},
          {"16 others are taken although the prompt shows 0-15",
           {"16"},
           kRoomsScreen,
           household(17)},
          {"0 rooms come back on a cleared window", {"0", "0"}, kRoomsScreen, rooms(0)},
          {"100 rooms come back", {"0", "100"}, kRoomsScreen, rooms(0)},
          {"0.5 rooms are taken", {"0", "0.5"}, kDustScreen, rooms(0.5f)},
          {"99.9 rooms are taken", {"0", "99.9"}, kDustScreen, rooms(99.9f)},
          {"'y' at the dust question: the question again, no message",
           {"0", "3", "y"},
           kDustScreen,
           [](const AnswerSheet& s) { EXPECT_EQ(s.dustDiscomfort, ""); }},
          {"any answer but Y or N shows the whole list again", With(toSymptoms, {"yes"}),
           kSymptomScreen},
          {"'Y' sets the six flags before the count", With(toSymptoms, {"Y"}), kCountScreen,
           [](const AnswerSheet& s) { ExpectSymptomFlags(s, 1.0f); }},
          {"26 symptoms: the count prompt directly below, no message",
           With(toSymptoms, {"Y", "26"}),
           Window(With(kSymptomList, {"symptoms (Y/N)? Y", kCountPrompt + " 26", kCountPrompt})),
           count(0)},
          {"0 symptoms are refused likewise", With(toSymptoms, {"Y", "0"}),
           Window(With(kSymptomList, {"symptoms (Y/N)? Y", kCountPrompt + " 0", kCountPrompt})),
           count(0)},
          {"25 symptoms are taken", With(toSymptoms, {"Y", "25"}), kHeatScreen, count(25)},
          {"'y' at the heating question comes back", With(toSymptoms, {"Y", "1", "y"}),
           kHeatScreen},
          {"'y' at the continue question shows its screen again", With(toSymptoms, {"N", "y"}),
           kContinueScreen, [](const AnswerSheet& s) { ExpectSymptomFlags(s, 0.0f); }},
          {"3 working hours skip the worst-place question", With(toSymptoms, {"Y", "1", "N"}),
           Rows{kSectionEnded}, [](const AnswerSheet& s) { EXPECT_EQ(s.symptomsWorstAt, ""); },
           [](AnswerSheet& s) { s.hoursAtWork = 3; }},
          {"4 working hours ask it",
           With(toSymptoms, {"Y", "1", "N"}),
           kWorstScreen,
           {},
           [](AnswerSheet& s) { s.hoursAtWork = 4; }},
          {"'w' at the worst place: the letter correction is wiped at once",
           With(toSymptoms, {"Y", "1", "N", "w"}), kWorstScreen,
           [](const AnswerSheet& s) { EXPECT_EQ(s.symptomsWorstAt, ""); }},
          {"'M' is taken", With(toSymptoms, {"Y", "1", "N", "M"}), Rows{kSectionEnded},
           [](const AnswerSheet& s) { EXPECT_EQ(s.symptomsWorstAt, "M"); }},
      });
}

}  // namespace
}  // namespace holventa
