/*
 * Asks about dry air, condensation, mould, the basement and humidifiers, and stores the answers in
 * the sheet. Most questions go to every user, but three depend on earlier answers: the lowest
 * humidity reading decides on dry air, the heating system on the furnace humidifier, and each
 * humidifier answer on its own follow-ups. The heating section must therefore have filled its
 * fields first. A skipped question leaves its field as it was.
 */
#include "quest/questions/moisture.h"

#include "quest/questions/question.h"
#include "quest/screens/opening_steps.h"

namespace holventa {
void AskMoisture(Console& c, AnswerSheet& s) {
  // Without an instrument, or after ENTER at the lowest reading, `humidityLow` is 0 and the
  // question is asked; a reading of 20 itself skips it.
  if (s.humidityLow < 20.0f) {
    // Only "Y" and "N" are stored, so a reader of worseWhenDry has to allow for the value it held
    // before when the reading was 20 or more and the question was skipped.
    s.worseWhenDry = AskLetter(
        c,
        {.screen =
             [](Console& con) {
               con.msgCapitalHint();
               con.line(Indented(
                   4, "...when the relative moistness of the air is low, we commonly say ..."));
               con.line(Indented(6, "...that the air is very dry..."));
               con.blankLine();
             },
         .prompt = "Were your symptoms worse when the air was dry (Y/N)"},
        {"Y", "N"});
  }

  // The last line of the screen step and the prompt form one sentence, so a change to either has
  // to keep the other in step. The answers here are "R" and "O", not "Y" and "N", which matters to
  // code that compares the field.
  s.windowCondensation =
      AskLetter(c,
                {.screen =
                     [](Console& con) {
                       ClearAndRarelyOftenHint(con);
                       con.blankLine();
                       con.line("During cold periods, can you see condensation on your windows or");
                     },
                 .prompt = Indented(5, "are they fogged up (R/O)"),
                 .correction = &Console::msgIncorrectLetter},
                {"R", "O"});

  s.mildewSeen =
      AskLetter(c,
                {.screen = ClearAndBlankLine,
                 .prompt = "Have you already seen mildew [mould] somewhere in your house (Y/N)",
                 .correction = &Console::msgIncorrectLetter},
                {"Y", "N"});

  s.blackSpots = AskLetter(
      c,
      {.screen =
           [](Console& con) {
             ClearAndCapitalHint(con);
             con.blankLine();
             con.line(
                 "Have you ever seen blackish or coloured spots on the corners of your windows");
           },
       .prompt = "or on the walls of your washroom [along the bath...](Y/N)"},
      {"Y", "N"});

  // Nothing here asks first whether the house has a basement. The flood, floor and pump questions
  // go to every user, and a house without one still has to answer "Y" or "N" to each.
  s.basementFlooded = AskLetter(c,
                                {.screen = ClearAndCapitalHint,
                                 .prompt = "Has your basement already been flooded (Y/N)",
                                 .correction = &Console::msgIncorrectLetter},
                                {"Y", "N"});

  // Two blanks before the parenthesis: the question's own text.
  s.concreteBasementFloor =
      AskLetter(c,
                {.screen = ClearAndCapitalHint,
                 .prompt = "Is your whole basement's floor made of concrete  (Y/N)"},
                {"Y", "N"});

  s.sumpPump = AskLetter(c,
                         {.screen = ClearAndCapitalHint,
                          .prompt = "Do you have a pump in your basement to remove water (Y/N)"},
                         {"Y", "N"});

  // Only these two heating letters bring the humidifier question; with another letter
  // furnaceHumidifier keeps its earlier value.
  if (s.heatingSystem == "A" || s.heatingSystem == "E") {
    s.furnaceHumidifier = AskLetter(c,
                                    {.screen = ClearAndBlankLine,
                                     .prompt = "Is there a humidifier in your heating system (Y/N)",
                                     .correction = &Console::msgIncorrectLetter},
                                    {"Y", "N"});
  }
  // Stands outside the block above, so it also runs for the other heating systems. It then relies
  // on the sheet not already holding "Y", or the setting and cleaning questions would be asked
  // without the humidifier question.
  if (s.furnaceHumidifier == "Y") {
    // Whole settings 0 to 100, and fractions just above -0.1 and just below 101.
    s.furnaceHumidifierLevel =
        AskNumber(c,
                  {.screen = &Console::blankLine,
                   .prompt = "At what level is your humidifier set (0 - 100)",
                   .correction = &Console::msgIncorrectNumber},
                  [](float n) { return -0.1f < n && n < 101.0f; });
    // The prompt shows 1-365, but 0 and anything up to 800 itself are taken.
    s.furnaceHumidifierCleanDays =
        AskNumber(c,
                  {.screen = &Console::msgNumberHint,
                   .prompt = "After how many days do you clean it (1-365)"},
                  [](float n) { return 0.0f <= n && n <= 800.0f; });
  }

  s.portableHumidifierUse =
      AskLetter(c,
                {.screen =
                     [](Console& con) {
                       ClearAndRarelyOftenHint(con);
                       con.blankLine();
                     },
                 .prompt = "Do you Rarely or Often use a portable humidifier (R/O)"},
                {"R", "O"});
  // "R" skips the cleaning question and leaves portableHumidifierCleanDays as it was. For "O", 0.5
  // and 90 are both accepted, though the prompt shows 1-40, and 0 is asked again.
  if (s.portableHumidifierUse == "O") {
    // Unlike the furnace humidifier's, this interval must be above 0; there is no upper limit.
    s.portableHumidifierCleanDays = AskNumber(
        c,
        {.screen = &Console::msgNumberHint, .prompt = "After how many days do you clean it (1-40)"},
        [](float n) { return n > 0.0f; });
  }
}

}  // namespace holventa
