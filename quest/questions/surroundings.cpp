#include "quest/questions/surroundings.h"

#include "quest/questions/question.h"
#include "quest/screens/opening_steps.h"

namespace holventa {
// No question of this section has a correction of its own: a refused answer just brings the
// question back.
void AskSurroundings(Console& c, AnswerSheet& s) {
  s.nearbyFactory = AskLetter(
      c,
      {.once = &Console::clear,
       .screen =
           [](Console& con) {
             con.msgCapitalHint();
             con.blankLine();
             con.line("Is there a factory near your home (less than 1300 feet or 400 meters away)");
           },
       .prompt = "which emits fumes or bad odours (Y/N)"},
      {"Y", "N"});

  // Both humidifier questions are asked of every user, with a humidifier or without.
  s.humidifierWhiteDust = AskLetter(
      c,
      {.once = &Console::clear,
       .screen =
           [](Console& con) {
             con.msgCapitalHint();
             con.line("Have you ever noticed white dust deposits on your furniture when your");
           },
       .prompt = "humidifier has been working for a few days (Y/N)"},
      {"Y", "N"});
  s.worseWithHumidifier =
      AskLetter(c,
                {.screen =
                     [](Console& con) {
                       con.blankLine();
                       con.line("Have you ever noticed that your symptoms were worse when a");
                     },
                 .prompt = Indented(1, "... humidifier was working (Y/N)")},
                {"Y", "N"});

  // The empty prompt's "? " stands at column 40 of the row under the menu.
  s.parasites = AskLetter(
      c,
      {.screen =
           [](Console& con) {
             con.msgCapitalHint();
             con.line("** Answer with a capital letter from these choices **");
             con.blankLine();
             con.line("Is there any presence of one of these parasites in your home (ex.: Ants,");
             con.line("Cockroaches, mIce, Rats, Mosquitoes, Others, No parasites (A/C/I/R/M/O/N)");
             con.tab(40);
           }},
      {"A", "C", "I", "R", "M", "O", "N"});

  s.pesticidesUsed =
      AskLetter(c,
                {.screen =
                     [](Console& con) {
                       con.msgCapitalHint();
                       con.line(Indented(5, "In the last three months..., inside the house,"));
                     },
                 .prompt = "Have you used pesticides (Y/N)"},
                {"Y", "N"});
  if (s.pesticidesUsed == "Y") {
    s.worseAfterPesticides =
        AskLetter(c,
                  {.screen = &Console::blankLine,
                   .prompt = "Do your symptoms get worse after using those pesticides (Y/N)"},
                  {"Y", "N"});
  }

  s.drinkingWater = AskLetter(
      c,
      {.screen =
           [](Console& con) {
             con.msgCapitalHint();
             con.line("Do you drink chlorinated water distributed by the municipality (D), ");
           },
       .prompt = "water in bottles (B), home filtered (F), boiled water (E), private well (P)"},
      {"D", "B", "F", "E", "P"});
  // Right under the water answer, without a blank line; a refusal asks it on the next row.
  if (s.drinkingWater == "F") {
    s.carbonFilter =
        AskLetter(c, {.prompt = "Does this filter contain activated coal (Y/N)"}, {"Y", "N"});
  }

  s.airFilters =
      AskLetter(c,
                {.screen = ClearAndCapitalHint,
                 .prompt = "Do you have one or more INTERIOR AIR filtering instruments (Y/N)"},
                {"Y", "N"});
  if (s.airFilters == "Y") {
    // Shown as 2-200: anything above 0 is taken.
    s.airFilterReplaceDays =
        AskNumber(c,
                  {.screen = ClearAndNumberHint,
                   .prompt = "After how many days do you replace these filters (2-200)"},
                  [](float n) { return n > 0.0f; });
  }

  // Ducts only for air from a furnace. Shown as .1 - 30: 0 and anything above are taken.
  if (s.heatingSystem == "A") {
    s.yearsSinceDuctCleaning = AskNumber(
        c,
        {.screen =
             [](Console& con) {
               ClearAndNumberHint(con);
               con.line("How many years has it been since you cleaned the forced air ducks of");
             },
         .prompt = "your central heating or air-conditioning system (.1 - 30)"},
        [](float n) { return n >= 0.0f; });
  }

  s.gluesUsed = AskLetter(c,
                          {.screen = ClearAndCapitalHint,
                           .prompt = "Do you use glues like epoxy or plastic glues (Y/N)"},
                          {"Y", "N"});
}

}  // namespace holventa
