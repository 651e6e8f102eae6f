/*
 * Runs the profile section against scripted answers and compares the stored fields, the text
 * windows and, for the smoker's warning, the colours. Expected windows are built once as constants
 * and shared between the tests, so a change to a question's wording is made in one place. Two
 * tests follow a smoker and a non-smoker through to the end, one examines the warning's style, and
 * a table covers limits, cut fractions, refusals and repeated questions. Answers are matched to
 * questions by position, so the order of questions in the section fixes the indexes used here.
 */
#include "quest/questions/profile.h"

#include <gtest/gtest.h>

#include "quest/questions/section_fixture.h"

namespace holventa {
namespace {

// The console adds the question mark: the section's prompt ends in "(1-140) " and the screen shows
// "(1-140) ?".
const Rows kAgeScreen = Window(With(kNumberHint, {"", "Enter your age in years (1-140) ?"}));
// The section prints this question in its screen step and leaves the prompt empty, so the question
// mark follows the text directly.
const Rows kHomeScreen =
    Window({"", "", "How many hours per day do you usually spend in your house (1-24)?"});
const Rows kWorkScreen =
    Window({"If you work outside of your house, how many hours each day are you",
            "             usually work (0-15) ?"});
const std::string kSmokes = "Do you regularly smoke cigarettes, a pipe or cigars (Y/N) ?";
const Rows kCountScreen =
    Window(With(kNumberHint, {"How many cigarettes,", "        cigars,",
                              "        or pipes do you regularly smoke a day?"}));
// The question mark after the full stop is expected, since this text also goes through `ask`,
// which adds one.
const std::string kConfirm =
    "If it's true, press ENTER, or else press any other key before pressing ENTER.?";
const Rows kOthersScreen =
    Window(With(kCapitalHint, {"Are there other smokers in your house regularly (Y / N) ?"}));
const Rows kDiscomfortScreen =
    Window(With(kCapitalHint, {"Do you sometimes feel uncomfortable when",
                               "   someone is smoking in front of you (Y/N) ?"}));
// The advice is placed at row 10 and the window begins at row 6, hence the four empty rows before
// the text.
const Rows kAdviceScreen =
    Window({"", "", "", "", "If you ask us for a complete report, we will send you all the methods",
            "known on how to improve the quality of an environment where there are smokers.",
            "  There are a lot of solutions for this type of problem.", "",
            "  Press ENTER to continue.?"});

// The percentage screen for 12 hours at home, with the smoking prompt.
Rows SmokingScreen(const std::string& percent = " 50 ") {
  // `percent` carries its own blanks because a number is printed with one on either side. With the
  // blank in " %." this gives two blanks before the sign. The default belongs to 12 hours at home:
  // 12 * 100 / 24 = 50.
  return Window({"", "", "The average time (in percent) spent in your house is " + percent + " %.",
                 "", kSmokes});
}

// Age 40 is above 15, so the working hours are asked too and take the third answer, 8. What a test
// adds after these starts at index 3, the smoking question.
const std::vector<std::string> kToSmoking = {"40", "12", "8"};

// The nine answers are age, hours at home, hours at work, smoking, the count, the confirmation,
// the pause after the warning, other smokers and the pause after the advice, at indexes 0 to 8.
TEST(Profile, ASmokerWithOtherSmokersAtHomeStoresEachAnswerUnderItsScreen) {
  SectionRun w;
  w.run(AskProfile, {"40", "6", "9", "y", "30", "", "", "Y", ""});
  EXPECT_TRUE(w.ended);
  EXPECT_EQ(w.sheet.age, 40.0f);
  EXPECT_EQ(w.sheet.hoursAtHome, 6.0f);
  EXPECT_EQ(w.sheet.hoursAtWork, 9.0f);
  // 6 * 100 / 24 = 25.
  EXPECT_EQ(w.sheet.percentTimeAtHome, 25.0f);
  // The script types "y", but the field holds the capital, which later comparisons with "N" rely
  // on.
  EXPECT_EQ(w.sheet.smokes, "Y");
  EXPECT_EQ(w.sheet.smokedPerDay, 30.0f);
  EXPECT_EQ(w.sheet.otherSmokersAtHome, "Y");
  // The discomfort question is put to non-smokers, so a smoker's field stays empty.
  EXPECT_EQ(w.sheet.smokeDiscomfort, "");
  // The confirmation, the warning and the advice share this field, each overwriting the last. Here
  // it holds the ENTER given to the advice.
  EXPECT_EQ(w.sheet.pauseReply, "");

  EXPECT_EQ(w.windowAtLine(0), kAgeScreen);
  EXPECT_EQ(w.windowAtLine(1), kHomeScreen);
  EXPECT_EQ(w.windowAtLine(2), kWorkScreen);
  EXPECT_EQ(w.windowAtLine(3), SmokingScreen(" 25 "));
  EXPECT_EQ(w.windowAtLine(4), kCountScreen);
  // The reproach and the warning are printed below the count question without clearing, so both
  // windows begin with these rows. The packs come from 30 / 20 = 1.5.
  const Rows shame =
      With(kNumberHint, {"How many cigarettes,", "        cigars,",
                         "        or pipes do you regularly smoke a day? 30",
                         "***  1.5  pack(s) of cigarettes per day !!!! Shame on you !!! ***", ""});
  EXPECT_EQ(w.windowAtLine(5), Window(With(shame, {kConfirm})));
  EXPECT_EQ(w.windowAtLine(6),
            Window(With(shame, {kConfirm, "", "",
                                "               *******      WHAT A BAD HABIT !      *******", "",
                                "To continue, press ENTER."})));
  EXPECT_EQ(w.windowAtLine(7), kOthersScreen);
  EXPECT_EQ(w.windowAtLine(8), kAdviceScreen);
}

// Index 6 is the pause after the warning, with the normal colours already set again but the
// warning still on the screen.
TEST(Profile, TheWarningBlinksAndTheColoursComeBack) {
  SectionRun w;
  w.run(AskProfile, With(kToSmoking, {"Y", "30", "", ""}));
  const Screen& atContinue = w.keys.screenAtLine(6);
  EXPECT_EQ(atContinue.rowText(18).substr(15, 44), "*******      WHAT A BAD HABIT !      *******");
  // The style covers the 15 blanks of the indent and the 44 characters of text, 59 columns in all;
  // the other 21 of the 80 keep the normal style. The foreground 19 is colour 3 plus 16 for
  // blinking, and the background requested as 9 appears as 1.
  EXPECT_EQ(atContinue.rowStyle(18), "19/1 x59 3/1 x21");
  // This row was passed by a blank line while the blinking colour was set, yet it keeps the normal
  // style: a line feed alone colours no cells.
  EXPECT_EQ(atContinue.rowStyle(17), "3/1 x80");
  EXPECT_EQ(atContinue.rowStyle(20), "3/1 x80");
  EXPECT_EQ(atContinue.foreground(), 3);
  EXPECT_EQ(atContinue.background(), 1);
  // The next screen is cleared in cyan on blue again.
  EXPECT_EQ(w.keys.screenAtLine(7).rowStyle(18), "3/1 x80");
}

// "N" skips the count, so the number smoked stays 0, and the discomfort question follows the one
// about other smokers.
TEST(Profile, NonSmokerIsAskedAboutDiscomfort) {
  SectionRun w;
  w.run(AskProfile, With(kToSmoking, {"N", "N", "Y"}));
  EXPECT_TRUE(w.ended);
  EXPECT_EQ(w.sheet.smokes, "N");
  EXPECT_EQ(w.sheet.smokedPerDay, 0.0f);
  EXPECT_EQ(w.sheet.otherSmokersAtHome, "N");
  EXPECT_EQ(w.sheet.smokeDiscomfort, "Y");
  EXPECT_EQ(w.windowAtLine(3), SmokingScreen());
  EXPECT_EQ(w.windowAtLine(4), kOthersScreen);
  EXPECT_EQ(w.windowAtLine(5), kDiscomfortScreen);
  // No advice: the section ends below the discomfort answer.
  EXPECT_EQ(w.rows(6, 20), Window(With(kCapitalHint, {"Do you sometimes feel uncomfortable when",
                                                      "   someone is smoking in front of you "
                                                      "(Y/N) ? Y"})));
  // The section prints one more blank line after the discomfort answer, so the cursor ends two
  // rows below that answer.
  EXPECT_EQ(w.screen.cursorRow(), 13);
}

// A row gives the answers, the window at the next read and, optionally, a check of the sheet. The
// helpers capture `v` by value because the check runs after they have returned.
TEST(Profile, EachAnswerLeadsToTheWindowThatFollows) {
  auto age = [](float v) { return [v](const AnswerSheet& s) { EXPECT_EQ(s.age, v); }; };
  auto atWork = [](float v) { return [v](const AnswerSheet& s) { EXPECT_EQ(s.hoursAtWork, v); }; };
  // 2 / 20 is 0.1, printed without the zero before the point.
  const Rows shameOf2 =
      With(kNumberHint,
           {"How many cigarettes,", "        cigars,",
            "        or pipes do you regularly smoke a day? 2",
            "***  .1  pack(s) of cigarettes per day !!!! Shame on you !!! ***", "", kConfirm});
  // Whole-number questions drop the fraction before testing the range: age 140.9 becomes 140 and
  // passes, 0.5 becomes 0 and fails. Working hours of 16.7 pass as 16, while 17 is refused. The
  // smoking count keeps its fraction, so 2.5 gives .125 packs. The percentage is rounded down: 7 *
  // 100 / 24 is about 29.17 and shows as 29. Text typed for a number repeats the prompt alone,
  // without the screen step, so the hours question comes back as a bare question mark.
  CheckRefusals(
      AskProfile, {},
      {
          {"age 0.5 is cut to 0 and refused; the line is wiped at once",
           {"0.5"},
           kAgeScreen,
           age(0)},
          {"age 140.9 is taken as 140", {"140.9"}, kHomeScreen, age(140)},
          {"age 141 is refused", {"141"}, kAgeScreen, age(0)},
          {"age with letters: Redo from start, the prompt again",
           {"12abc"},
           Window(With(kNumberHint, {"", "Enter your age in years (1-140) ? 12abc",
                                     "Redo from start", "Enter your age in years (1-140) ?"}))},
          {"0 hours at home: the letter correction is wiped at once",
           {"40", "0"},
           kHomeScreen,
           [](const AnswerSheet& s) { EXPECT_EQ(s.hoursAtHome, 0.0f); }},
          {"25 hours at home are refused", {"40", "25"}, kHomeScreen},
          {"hours at home with letters: the prompt is the question mark alone",
           {"40", "six"},
           Window({"", "", "How many hours per day do you usually spend in your house (1-24)? six",
                   "Redo from start", "?"})},
          {"age 15 skips the working hours", {"15", "12"}, SmokingScreen(), atWork(0)},
          {"age 16 asks them", {"16", "12"}, kWorkScreen},
          {"16 working hours are taken", {"40", "12", "16"}, SmokingScreen(), atWork(16)},
          {"16.7 working hours are taken as 16", {"40", "12", "16.7"}, SmokingScreen(), atWork(16)},
          {"17 working hours come back with no message",
           {"40", "12", "17"},
           kWorkScreen,
           atWork(0)},
          {"6 hours at home are 25 percent", {"40", "6", "8"}, SmokingScreen(" 25 ")},
          {"7 hours at home are 29 percent",
           {"40", "7", "8"},
           SmokingScreen(" 29 "),
           [](const AnswerSheet& s) { EXPECT_EQ(s.percentTimeAtHome, 29.0f); }},
          {"24 hours at home are 100 percent", {"40", "24", "8"}, SmokingScreen(" 100 ")},
          {"'yes' to smoking: the line of its own, the question below it",
           With(kToSmoking, {"yes"}),
           Window({"", "", "The average time (in percent) spent in your house is  50  %.", "",
                   kSmokes + " yes", "Answer only by 'Y' or 'N'.", "", kSmokes}),
           [](const AnswerSheet& s) { EXPECT_EQ(s.smokes, ""); }},
          {"'n' to smoking is stored as N", With(kToSmoking, {"n"}), kOthersScreen,
           [](const AnswerSheet& s) { EXPECT_EQ(s.smokes, "N"); }},
          {"'Y' to smoking asks the count", With(kToSmoking, {"Y"}), kCountScreen},
          {"0.5 a day: the letter correction stays, the smoking question again below it",
           With(kToSmoking, {"Y", "0.5"}), Window(With(kIncorrectLetter, {"", kSmokes})),
           [](const AnswerSheet& s) {
             // The letter is stored before the count is asked, so "Y" remains although the refused
             // count leads back to the smoking question.
             EXPECT_EQ(s.smokes, "Y");
             EXPECT_EQ(s.smokedPerDay, 0.5f);
           }},
          {"a refused count stays when the smoker then says N", With(kToSmoking, {"Y", "0.5", "N"}),
           kOthersScreen,
           [](const AnswerSheet& s) {
             // The second reply replaces the letter alone; nothing resets the count.
             EXPECT_EQ(s.smokes, "N");
             EXPECT_EQ(s.smokedPerDay, 0.5f);
           }},
          {"1.5 a day shows no reproach", With(kToSmoking, {"Y", "1.5"}), kOthersScreen,
           [](const AnswerSheet& s) { EXPECT_EQ(s.smokedPerDay, 1.5f); }},
          {"2 a day are .1 packs", With(kToSmoking, {"Y", "2"}), Window(shameOf2)},
          {"2.5 a day are .125 packs", With(kToSmoking, {"Y", "2.5"}),
           Window(With(kNumberHint,
                       {"How many cigarettes,", "        cigars,",
                        "        or pipes do you regularly smoke a day? 2.5",
                        "***  .125  pack(s) of cigarettes per day !!!! Shame on you !!! ***", "",
                        kConfirm}))},
          {"any text at the confirmation asks the count again", With(kToSmoking, {"Y", "2", "x"}),
           kCountScreen,
           [](const AnswerSheet& s) {
             // A reply that is not empty rejects the count and is kept as typed. The 2 stays on
             // the sheet until a new count replaces it.
             EXPECT_EQ(s.pauseReply, "x");
             EXPECT_EQ(s.smokedPerDay, 2.0f);
           }},
          {"the count asked again replaces the first", With(kToSmoking, {"Y", "30", "NO", "1"}),
           kOthersScreen, [](const AnswerSheet& s) { EXPECT_EQ(s.smokedPerDay, 1.0f); }},
          {"the pause after the warning takes any line", With(kToSmoking, {"Y", "2", "", "a, b"}),
           kOthersScreen, [](const AnswerSheet& s) { EXPECT_EQ(s.pauseReply, "a, b"); }},
          {"'y' to other smokers: the letter correction is wiped at once",
           With(kToSmoking, {"N", "y"}), kOthersScreen,
           [](const AnswerSheet& s) { EXPECT_EQ(s.otherSmokersAtHome, ""); }},
          {"a smoker without other smokers: the section ends", With(kToSmoking, {"Y", "1", "N"}),
           Rows{kSectionEnded}, [](const AnswerSheet& s) { EXPECT_EQ(s.smokeDiscomfort, ""); }},
          {"'y' to discomfort comes back with no message", With(kToSmoking, {"N", "N", "y"}),
           kDiscomfortScreen},
          {"a non-smoker with other smokers gets the advice after the discomfort question",
           With(kToSmoking, {"N", "Y", "N"}), kAdviceScreen},
      });
}

}  // namespace
}  // namespace holventa
