/*
 * Asks about the house itself: whether the user feels better away from it, its age, renovations,
 * insulation and the kitchen and bathroom fans. The age decides whether renovations are asked
 * about, and each fan reply whether its use is. `houseAge` and `renovated` are read again by
 * AskHabits, so this section has to run before that one. Fields of skipped questions are left
 * untouched.
 */
#include "quest/questions/house.h"

#include <cmath>

#include "console/rounding.h"
#include "quest/questions/question.h"
#include "quest/screens/opening_steps.h"

namespace holventa {

void AskHouse(Console& c, AnswerSheet& s) {
  s.betterAwayFromHome = AskLetter(
      c,
      {.screen = &Console::msgCapitalHint,
       .prompt = "Do you feel better after you have been out of your home for a while (Y/N)",
       .correction = &Console::msgIncorrectLetter},
      {"Y", "N"});

  // Tested as typed, then cut: 1500 is taken and 1500.5 refused, 12.7 is stored as 12.
  s.houseAge = Floor(AskNumber(c,
                                {.screen = ClearAndNumberHint,
                                 .prompt = "Enter the approximate age of your house (0-1500) ",
                                 .correction = &Console::msgIncorrectLetter},
                                [](float age) { return age >= 0.0f && age <= 1500.0f; }));

  // The age is whole by now, so "more than 20" and "21 or more" are one test: the renovation
  // lines show all together or not at all.
  if (s.houseAge >= 21.0f) {
    // An age typed as 20.9 has become 20 and skips this question, while 21 gets it. When skipped,
    // `renovated` stays empty on a fresh sheet, and AskHabits, which tests for "Y", then leaves
    // out its question on symptoms after renovations.
    s.renovated = AskLetter(
        c,
        {.screen =
             [](Console& con) {
               // No clearing here, so the age question stays visible above.
               con.blankLine();
               con.line("Has the house been renovated");
               con.line(Indented(1, "... or had its windows replaced,"));
             },
         .prompt = Indented(1, "... or had more insulation installed in the last 19 years (Y/N)"),
         .correction = &Console::msgIncorrectLetter},
        {"Y", "N"});
  }

  // The space that ends this prompt shows before the question mark, giving "(Y/N) ?".
  s.wellInsulated = AskLetter(c,
                              {.screen = ClearAndBlankLine,
                               .prompt = "Does your house seem well insulated from heat or cold "
                                         "(Y/N) ",
                               .correction = &Console::msgIncorrectLetter},
                              {"Y", "N"});

  s.kitchenFan = AskLetter(
      c,
      {.screen =
           [](Console& con) {
             ClearAndBlankLine(con);
             con.line("In the kitchen, is there a fan which evacuates the polluted [vitiated]");
           },
       .prompt = "air outside (Y/N) ",
       .correction = &Console::msgIncorrectLetter},
      {"Y", "N"});
  // With only Y and N accepted, "not N" is the same as "Y". A third letter added to the fan
  // question would also open this follow-up.
  if (s.kitchenFan != "N") {
    s.kitchenFanUse = AskLetter(c,
                                {.screen =
                                     [](Console& con) {
                                       con.blankLine();
                                       con.line("Do you use this fan often when you cook ");
                                     },
                                 .prompt = "(O for Often, R for Rarely) (O/R) ",
                                 .correction = &Console::msgIncorrectLetter},
                                {"R", "O"});
  }

  s.bathroomFan = AskLetter(c,
                            {.screen =
                                 [](Console& con) {
                                   // Clears away the kitchen questions, whether or not the one on
                                   // use was asked.
                                   ClearAndBlankLine(con);
                                   con.line("Is there a fan in the bathroom...");
                                 },
                             .prompt = "...where you take a shower or bath (Y/N)",
                             .correction = &Console::msgIncorrectLetter},
                            {"Y", "N"});
  if (s.bathroomFan != "N") {
    s.bathroomFanUse = AskLetter(c,
                                 {.screen =
                                      [](Console& con) {
                                        con.blankLine();
                                        con.line("Do you often use that fan");
                                        // Three dots and 28 spaces put "(O for often)" in column
                                        // 32. The prompt below repeats the same padding to line up
                                        // "(R for Rarely)", so both have to change together. These
                                        // two rows are all that tells the user which letters to
                                        // type.
                                        con.line("..." + std::string(28, ' ') + "(O for often)");
                                      },
                                  .prompt = "..." + std::string(28, ' ') + "(R for Rarely)",
                                  .correction = &Console::msgIncorrectLetter},
                                 {"R", "O"});
  }
}

}  // namespace holventa
