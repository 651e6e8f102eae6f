/*
 * Asks the user about appliances, fires, pets, vacuuming, solvents, old paint and other household
 * sources, and stores each accepted reply on the answer sheet. The questions run in a fixed order,
 * handing AskLetter or AskNumber the step that draws the screen, the prompt, sometimes a
 * correction, and the replies to accept. Two replies, on birds and on sanding, decide whether a
 * further question comes. No answer of an earlier section is read here, but the questions share
 * one window, and some are added below what the previous one left on it.
 */
#include "quest/questions/activities.h"

#include <string>

#include "quest/questions/question.h"
#include "quest/screens/opening_steps.h"

namespace holventa {
namespace {

// The "Answer 'P'" line goes back up to row 9, the blank row that ends the hint, from column 30.
Step RarelyOftenOrNone(std::string answerP) {
  // The text is moved into the closure because the step runs after this function has returned. The
  // closure is not mutable, so the string survives each run and can be drawn again after a
  // refusal. The hint must come first, since it clears the window and would wipe a line already
  // placed on row 9. The fireplace text, 40 characters long, ends in column 69.
  return [answerP = std::move(answerP)](Console& c) {
    ClearAndRarelyOftenHint(c);
    c.blankLine();
    c.locate(9, 1);
    c.tab(30);
    c.line(answerP);
    c.blankLine();
  };
}

// Zero passes, so ENTER alone, which reads as 0, counts as an answer. Nothing is rounded or
// capped: 2.5 is taken as it is and -1 is refused.
bool NotNegative(float n) {
  return n >= 0.0f;
}

}  // namespace

// `birdsFlyFree` and `paintedRecently` are written only when their questions come up; on a fresh
// sheet they otherwise stay empty, so empty means "not asked" and differs from "N".
void AskActivities(Console& c, AnswerSheet& s) {
  s.dishwasher = AskLetter(c,
                           {.screen = ClearAndBlankLine,
                            .prompt = "Do you own a dishwasher (Y/N)",
                            .correction = &Console::msgIncorrectLetter},
                           {"Y", "N"});

  // Three replies keep a dryer that blows indoors ("N") apart from no dryer at all ("D"); a test
  // for "not Y" would mix the two.
  s.dryerVentsOutside = AskLetter(c,
                                  {.screen =
                                       [](Console& con) {
                                         ClearAndBlankLine(con);
                                         // Drawn by the screen step, not before the call, so the
                                         // meaning of D comes back with the question after a
                                         // refusal.
                                         con.line("Answer by (Y) Yes, (N) No, (D) no Dryer...");
                                         con.blankLine();
                                       },
                                   .prompt = "Does your dryer evacuate the air outside (Y/N/D)",
                                   .correction = &Console::msgIncorrectLetter},
                                  {"Y", "N", "D"});

  // The refusal's hint is cleared and drawn again at once by the question's own start.
  s.fireplaceUse =
      AskLetter(c,
                {.screen = RarelyOftenOrNone("Answer 'P' if you don't own a fireplace."),
                 .prompt = "If you own a fireplace, do you use it Often (R/O/P)",
                 .correction = &Console::msgRarelyOftenHint},
                {"R", "O", "P"});

  // 52 characters from column 30: the final "." wraps to column 1 of the next row.
  s.stoveUse = AskLetter(
      c,
      {.screen = RarelyOftenOrNone("Answer 'P' if you don't own a slow-combustion stove."),
       .prompt = "If you own a slow-burning stove, is it used Often (R/O/P)"},
      {"P", "R", "O"});

  s.basementHeated = AskLetter(c,
                               {.screen = ClearAndBlankLine,
                                .prompt = "When it's cold, do you heat the basement (Y/N)",
                                .correction = &Console::msgIncorrectLetter},
                               {"Y", "N"});

  s.firewoodInBasement = AskLetter(c,
                                   {.screen = ClearAndBlankLine,
                                    .prompt = "Is there firewood stored in your basement (Y/N)",
                                    .correction = &Console::msgIncorrectLetter},
                                   {"Y", "N"});

  // The counts show 0-25 but take any number that is not negative. A refused room count gets
  // the letter correction, which the hint then wipes at once.
  s.carpetedRooms = AskNumber(c,
                              {.screen = &Console::msgNumberHint,
                               .prompt = "How many rooms have carpentry in your house (0-25)",
                               .correction = &Console::msgIncorrectLetter},
                              NotNegative);
  // Without a correction, a refused count such as -2 just brings the hint and the question back.
  s.petCount = AskNumber(c,
                         {.screen = &Console::msgNumberHint,
                          .prompt = "How many pets are there in your house (cats, dogs...)"},
                         NotNegative);

  // The number hint, not the capital-letter one, stands over this letter question.
  s.birds = AskLetter(
      c, {.screen = ClearAndNumberHint, .prompt = "Do you have one or several birds (Y/N)"},
      {"Y", "N"});
  // The follow-up only adds a blank line, because "it (them)" in its prompt refers to the bird
  // question still standing above.
  if (s.birds == "Y") {
    s.birdsFlyFree =
        AskLetter(c,
                  {.screen = &Console::blankLine,
                   .prompt = "Do you sometimes let it (them) fly around in a room (Y/N)"},
                  {"Y", "N"});
  }
  // Added below the bird question or the flying one, whichever came last; this step clears
  // nothing, so its correction also stays in view when it is asked again.
  s.featherPillows = AskLetter(c,
                               {.screen = &Console::blankLine,
                                .prompt = "Do you have feather-stuffed pillows or cushions (Y/N)",
                                .correction = &Console::msgIncorrectLetter},
                               {"Y", "N"});

  s.worseWhenVacuuming =
      AskLetter(c,
                {.screen = ClearAndBlankLine,
                 .prompt = "Are your symptoms sometimes worse during the day you vacuum (Y/N)",
                 .correction = &Console::msgIncorrectLetter},
                {"Y", "N"});
  s.centralVacuumVented =
      AskLetter(c,
                {.screen = &Console::blankLine,
                 .prompt = "Do you have a central vacuum cleaner which sends the air outside (Y/N)",
                 .correction = &Console::msgIncorrectLetter},
                {"Y", "N"});

  // Only R and O are taken, as for solvents and for liver or kidney. Unlike the fireplace and
  // stove questions there is no third letter, so R also has to serve a user who never does it.
  s.aerosolUse =
      AskLetter(c,
                {.screen =
                     [](Console& con) {
                       con.msgRarelyOftenHint();
                       con.blankLine();
                     },
                 .prompt = "Do you Often use aerosols (ex.:spray, fixatives, easy-off...) (R/O)"},
                {"R", "O"});

  s.attachedGarage =
      AskLetter(c,
                {.screen = ClearAndBlankLine,
                 .prompt = "Do you have a garage that communicates with your house (Y/N)"},
                {"Y", "N"});

  s.solventUse = AskLetter(c,
                           {.screen =
                                [](Console& con) {
                                  // RarelyOftenOrNone would not fit here: its extra line offers a
                                  // P, which this question refuses.
                                  ClearAndRarelyOftenHint(con);
                                  con.blankLine();
                                },
                            .prompt = "Do you Often use solvents in your house (R/O)"},
                           {"R", "O"});

  s.woodworkAtHome = AskLetter(c,
                               {.screen =
                                    [](Console& con) {
                                      ClearAndCapitalHint(con);
                                      con.blankLine();
                                    },
                                .prompt = "Is there someone doing woodwork in your house (Y/N)"},
                               {"Y", "N"});

  // The prompt is 75 characters, so with its "? " the answer lands in column 78 of the same row.
  // Four more characters would push it to the next row.
  s.solderingAtHome = AskLetter(
      c,
      {.screen =
           [](Console& con) {
             ClearAndCapitalHint(con);
             con.blankLine();
           },
       .prompt = "Do you (or anyone else) do soldering in your spare time in your house (Y/N)",
       .correction = &Console::msgIncorrectLetter},
      {"Y", "N"});

  // Shown as 0-15; up to 20 meals itself are taken.
  s.wildFishMealsPerWeek =
      AskNumber(c,
                {.screen =
                     [](Console& con) {
                       ClearAndNumberHint(con);
                       con.blankLine();
                       // First half of a question too long for one row. It belongs to the screen
                       // step so that a refusal redraws both halves; the indented prompt carries
                       // on from it.
                       con.line("How many meals consisting of fish from a river or lake");
                     },
                 .prompt = Indented(2, "... do you eat on average in a week (0-15)")},
                [](float n) { return 0.0f <= n && n <= 20.0f; });

  // 78 characters: with the "? " the prompt fills its row and the answer starts the next one.
  s.sandedOldPaint = AskLetter(
      c,
      {.once = &Console::clear,
       .screen = &Console::msgCapitalHint,
       .prompt = "Have you recently worked on old furniture or old paints using sand paper (Y/N)"},
      {"Y", "N"});
  // Asked after sanding only: the rule base and the data file read `paintedRecently`, so the
  // question is not left behind a guard no run could meet.
  if (s.sandedOldPaint == "Y") {
    s.paintedRecently = AskLetter(c,
                                  {.once = &Console::clear,
                                   .screen = &Console::msgCapitalHint,
                                   .prompt = "Have you done any painting lately (Y/N)"},
                                  {"Y", "N"});
  }

  s.leadCrystalDishes =
      AskLetter(c,
                {.once = &Console::clear,
                 .screen = &Console::msgCapitalHint,
                 .prompt = "Do you sometimes eat in lead crystal or pottery dishes (Y/N)"},
                {"Y", "N"});

  s.brokenThermometer =
      AskLetter(c,
                {.once = &Console::clear,
                 .screen =
                     [](Console& con) {
                       con.msgCapitalHint();
                       // Must follow the hint and end its own row, because the prompt continues
                       // the sentence on the row below.
                       con.line("Have you broken a mercury thermometer (in the house)");
                     },
                 .prompt = Indented(1, "... in the last two years... (Y/N)")},
                {"Y", "N"});

  s.liverKidneyMeals = AskLetter(c,
                                 {.once = &Console::clear,
                                  .screen =
                                      [](Console& con) {
                                        con.msgRarelyOftenHint();
                                        con.blankLine();
                                      },
                                  .prompt = "Do you often eat liver or kidney (R/O)"},
                                 {"R", "O"});
}

}  // namespace holventa
