#include "quest/questions/habits.h"

#include <string>
#include <string_view>

#include "quest/questions/question.h"
#include "quest/screens/opening_steps.h"

namespace holventa {
namespace {

// A yes-or-no question on the cleared window under the capital-letter hint, with `lines` above
// its prompt. Every refusal in this section brings the whole screen back, without a word.
std::string AskYesNo(Console& c, std::initializer_list<std::string_view> lines,
                     std::string prompt) {
  return AskLetter(c,
                   {.screen =
                        [lines](Console& con) {
                          ClearAndCapitalHint(con);
                          for (std::string_view l : lines) con.line(l);
                        },
                    .prompt = std::move(prompt)},
                   {"Y", "N"});
}

void ShowSkinAdvice(Console& c, AnswerSheet& s) {
  c.clear();
  c.colour(19, 9);
  c.line("The more common skin problem WHICH IS OFTEN TRANSMITTED IS \"scabies\".");
  c.blankLine();
  c.line("You should see a doctor for these SKIN problems...");
  c.colour(3, 9);
  c.blankLine();
  s.pauseReply = c.ask("Press the ENTER key to continue.    ");
}

}  // namespace

void AskHabits(Console& c, AnswerSheet& s) {
  s.noisyActivities =
      AskYesNo(c, {}, "Are you involved in activities where there is a lot of noise (Y/N)");
  s.headphones =
      AskYesNo(c, {}, "Are you often using a portable radio [walkman] with headphones (Y/N)");
  s.shooting = AskYesNo(c, {}, "Do you practice activities involving shooting a gun (Y/N)");
  s.draftDiscomfort = AskYesNo(c, {"Do you sometimes feel uncomfortable when"},
                               Indented(3, "there are drafts in the house (Y/N)"));
  s.nearHighway =
      AskYesNo(c, {}, "Do you live near (less than 80 meters or 250 feet) a highway (Y/N)");

  // The age is the upper figure shown; only a negative number is refused, so more years than
  // the user's age, or than the house's, are taken as typed.
  s.yearsInHouse =
      AskNumber(c,
                {.screen =
                     [&s](Console& con) {
                       ClearAndNumberHint(con);
                       con.text("For how many years have you lived in your house (.1 -");
                       con.number(s.age);
                       con.text(")");
                     }},
                [](float n) { return n >= 0.0f; });

  s.worseSinceMovingIn =
      AskYesNo(c, {}, "Did your symptoms begin or worsen after you moved into this house (Y/N)");
  s.bareHeadInCold =
      AskYesNo(c, {"Do you sometimes go outside without putting something on your head"},
               "or without a scarf when it's cold outside (Y/N)");

  // Asked of every user: the rule base and the data file read `handWashesPerDay`. No question
  // fills `handWashAskMark`, so it decides nothing here; the data file writes it empty.
  s.handWashesPerDay =
      AskNumber(c,
                {.screen = ClearAndNumberHint,
                 .prompt = "How many times do you usually wash your hands in a day (0-12)"},
                [](float n) { return n >= 0.0f; });

  s.portableDehumidifier =
      AskYesNo(c, {"When it's cold..."}, "do you use a portable de-humidifier (Y/N)");
  if (s.renovated == "Y") {
    s.worseSinceRenovation = AskYesNo(c,
                                      {"You said that significant renovations were done.",
                                       "Did your symptoms begin or worsen after these renovations"},
                                      "were done in your house (Y/N)");
  }
  s.nearDump = AskYesNo(c, {}, "Do you live near (less than 80 meters or 250 feet) a dump (Y/N)");

  s.skinProblemContagious =
      AskYesNo(c, {"If you are having some skin problems (redness, irritations)..."},
               "Did these skin problems seem to be transmitted to/by others (Y/N)");
  if (s.skinProblemContagious == "Y") ShowSkinAdvice(c, s);

  s.woodenFurniture =
      AskYesNo(c, {}, "Is there a lot of wooden furniture or walls inside your home (Y/N)");
  if (s.houseAge > 8.0f) {
    s.flakingPaint = AskYesNo(c, {}, "Is the paint on your walls old and flaking (Y/N)");
  }
  // Someone besides the user: the household counts the user too.
  if (s.householdSize > 1.0f) {
    s.toddlers =
        AskYesNo(c, {}, "Are there one or more kids under the age of 3 in your house (Y/N)");
  }

  // Shown as 1-99; 0 and 100 itself are taken.
  s.greenPlants =
      AskNumber(c,
                {.screen = ClearAndNumberHint,
                 .prompt = "How many green plants (approximation) are there in your house (1-99)"},
                [](float n) { return 0.0f <= n && n <= 100.0f; });

  // Shown as 0-24; 24.05 passes and 24.1 itself does not.
  s.neonHoursPerDay = AskNumber(c,
                                {.screen =
                                     [](Console& con) {
                                       ClearAndNumberHint(con);
                                       con.line("If you use NEONs, for how many hours per day,");
                                     },
                                 .prompt = Indented(9, "are you exposed to these lights (0-24)")},
                                [](float n) { return -0.1f < n && n < 24.1f; });
  c.blankLine();

  s.sunbathing = AskYesNo(c, {"Do you sometimes take a sun bath [being exposed to the sun]"},
                          "without any protective cream or lotion (Y/N)");
  c.blankLine();

  // The capital letter inside each menu line is its answer: "M" for average, "L" for many.
  s.environmentRating = AskLetter(
      c,
      {.screen =
           [](Console& con) {
             ClearAndCapitalHint(con);
             con.line("Now that you have answered all these questions, what do you think");
             con.line("of the quality of your personal environment... ");
             for (std::string_view choice :
                  {"Very satisfying (V)", "Satisfying (S)", "average (M)", "Poor (P)", " "}) {
               con.tab(45);
               con.line(choice);
             }
           }},
      {"V", "S", "M", "P"});
  c.blankLine();

  s.environmentBlame = AskLetter(
      c,
      {.screen =
           [](Console& con) {
             ClearAndCapitalHint(con);
             con.line("Do you think your environment is the source of your health problems ?");
             for (std::string_view choice :
                  {"the source of many probLems (L)", "the source of some problems (Y)",
                   "the source of only a few Problems (P)", "Not at all (N)"}) {
               con.tab(20);
               con.line(choice);
             }
             con.blankLine();
           }},
      {"L", "Y", "P", "N"});
  c.blankLine();
}

}  // namespace holventa
