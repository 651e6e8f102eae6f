#include "quest/questions/profile.h"

#include <cmath>

#include "console/rounding.h"
#include "quest/questions/question.h"
#include "quest/screens/opening_steps.h"

namespace holventa {
namespace {

bool InRange(float x, float low, float high) {
  return x >= low && x <= high;
}

// The reproach a smoker of 2 a day or more must confirm, and the blinking warning. False: the
// count was wrong and is asked again.
bool HeavySmokerConfirms(Console& c, AnswerSheet& s) {
  // Cigars and pipes count as cigarettes: the packs of 20 are the answer divided by 20.
  c.text("*** ");
  c.number(s.smokedPerDay / 20.0f);
  c.line(" pack(s) of cigarettes per day !!!! Shame on you !!! ***");
  c.blankLine();
  s.pauseReply =
      c.ask("If it's true, press ENTER, or else press any other key before pressing ENTER.");
  if (!s.pauseReply.empty()) return false;
  c.colour(19, 9);
  c.blankLine();
  c.blankLine();
  c.line(Indented(15, "*******      WHAT A BAD HABIT !      *******"));
  c.colour(3, 9);
  c.blankLine();
  c.text("To continue, press ENTER.");
  s.pauseReply = c.askWholeLine("");
  return true;
}

// How much a smoker smokes, kept as typed, fractions included. False: a count below 1, which
// sends the user back to the smoking question.
bool AskSmokedPerDay(Console& c, AnswerSheet& s) {
  for (;;) {
    c.msgNumberHint();
    c.line("How many cigarettes,");
    c.line(Indented(8, "cigars,"));
    // Every typed count is stored, also the refused one: a user who then says "N" keeps it.
    s.smokedPerDay = c.askNumber(Indented(8, "or pipes do you regularly smoke a day"));
    if (s.smokedPerDay < 1.0f) return false;
    if (s.smokedPerDay < 2.0f || HeavySmokerConfirms(c, s)) return true;
  }
}

void AskSmokes(Console& c, AnswerSheet& s) {
  for (;;) {
    // Below the percentage, and below the correction on a refusal: this question never clears.
    const std::string answer =
        AskLetter(c,
                  {.screen =
                       [](Console& con) {
                         con.blankLine();
                         con.text("Do you regularly smoke cigarettes, a pipe or cigars (Y/N) ");
                       },
                   .correction = Say("Answer only by 'Y' or 'N'.")},
                  {"Y", "y", "N", "n"});
    // The one question of the interview that takes lower case; the field holds the capital.
    s.smokes = (answer == "Y" || answer == "y") ? 'Y' : 'N';
    if (s.smokes == "N" || AskSmokedPerDay(c, s)) return;
    c.msgIncorrectLetter();
  }
}

void SmokersAdvice(Console& c, AnswerSheet& s) {
  c.clear();
  c.locate(10, 1);
  c.line("If you ask us for a complete report, we will send you all the methods");
  c.line("known on how to improve the quality of an environment where there are smokers.");
  c.line(Indented(2, "There are a lot of solutions for this type of problem."));
  c.blankLine();
  s.pauseReply = c.ask(Indented(2, "Press ENTER to continue."));
}

}  // namespace

void AskProfile(Console& c, AnswerSheet& s) {
  s.age = AskWholeNumber(c,
                         {.screen =
                              [](Console& con) {
                                con.msgNumberHint();
                                con.blankLine();
                              },
                          .prompt = "Enter your age in years (1-140) ",
                          .correction = Say("There's something wrong!")},
                         [](float age) { return InRange(age, 1.0f, 140.0f); });

  s.hoursAtHome = AskWholeNumber(
      c,
      {.screen =
           [](Console& con) {
             ClearAndBlankLine(con);
             con.blankLine();
             con.text("How many hours per day do you usually spend in your house (1-24)");
           },
       .correction = &Console::msgIncorrectLetter},
      [](float hours) { return InRange(hours, 1.0f, 24.0f); });

  if (s.age > 15.0f) {
    s.hoursAtWork = AskWholeNumber(
        c,
        {.screen =
             [](Console& con) {
               con.clear();
               con.line("If you work outside of your house, how many hours each day are you");
             },
         .prompt = Indented(13, "usually work (0-15) ")},
        // 16, not 15: the prompt shows 0-15 but 16 hours are accepted.
        [](float hours) { return InRange(hours, 0.0f, 16.0f); });
  }

  ClearAndBlankLine(c);
  s.percentTimeAtHome = Floor(s.hoursAtHome * 100.0f / 24.0f);
  c.blankLine();
  c.text("The average time (in percent) spent in your house is ");
  c.number(s.percentTimeAtHome);
  c.line(" %.");

  AskSmokes(c, s);

  s.otherSmokersAtHome = AskLetter(c,
                                   {.screen = &Console::msgCapitalHint,
                                    .prompt = "Are there other smokers in your house regularly "
                                              "(Y / N) ",
                                    .correction = &Console::msgIncorrectLetter},
                                   {"Y", "N"});

  if (s.smokes == "N") {
    s.smokeDiscomfort = AskLetter(c,
                                  {.screen =
                                       [](Console& con) {
                                         con.msgCapitalHint();
                                         con.line("Do you sometimes feel uncomfortable when");
                                       },
                                   .prompt = Indented(3,
                                                      "someone is smoking in front of you "
                                                      "(Y/N) ")},
                                  {"Y", "N"});
    c.blankLine();
  }

  if (s.otherSmokersAtHome == "Y") SmokersAdvice(c, s);
}

}  // namespace holventa
