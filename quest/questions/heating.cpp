#include "quest/questions/heating.h"

#include <string_view>

#include "console/cp437.h"
#include "quest/questions/question.h"
#include "quest/screens/opening_steps.h"

namespace holventa {
namespace {

void MonthsScreen(Console& c) {
  ClearAndNumberHint(c);
  c.blankLine();
  c.line("USUALLY...");
}

// The readings are shown as 10-90, but anything above -1 and below 101 is taken, and ENTER alone
// (0) is what the screen tells a user who does not know.
bool AReading(float n) {
  return -1.0f < n && n < 101.0f;
}

}  // namespace

void AskHeating(Console& c, AnswerSheet& s) {
  // The last menu line ends its row, so the empty prompt's "? " stands alone at column 1.
  s.heatingSystem = AskLetter(
      c,
      {.screen =
           [](Console& con) {
             ClearAndBlankLine(con);
             con.line("What sort of central heating system do you have in your house");
             for (std::string_view choice : {"A  ... Air coming from a furnace", "H  ... Hot water",
                                             "E  ... Electric baseboards [along the walls]",
                                             "W  ... Wood stove", "N  ... No heating system"}) {
               con.line(Indented(16, choice));
             }
           },
       .correction = &Console::msgIncorrectLetter},
      {"N", "A", "H", "E", "W"});
  c.blankLine();

  // The prompt shows .5 -12, but 0 and 12.1 pass, and so do fractions just above -0.1.
  s.heatingMonths = AskNumber(
      c, {.screen = MonthsScreen, .prompt = "How many months do you need to heat (.5 -12)"},
      [](float n) { return -0.1f < n && n < 12.2f; });
  c.blankLine();

  // 12.1 is refused here: the summer may last 12.05 months, not 12.1.
  s.summerMonths = AskNumber(
      c,
      {.screen =
           [](Console& con) {
             MonthsScreen(con);
             con.line("How many months does the summer last - that is, the temperature at noon is");
           },
       .prompt = Cp437("above 71°F (or 21°C) (0-12)")},
      [](float n) { return -0.1f < n && n < 12.1f; });
  c.blankLine();

  if (s.heatingSystem == "A" || s.heatingSystem == "E") {
    s.electricHeating = AskLetter(c,
                                  {.screen = ClearAndBlankLine,
                                   .prompt = "Is it an electric heating system (Y/N)",
                                   .correction = &Console::msgIncorrectLetter},
                                  {"Y", "N"});
  }

  // The hint is the only guidance for letters that are not Y/N; a wrong one brings the question
  // back without a word.
  s.ovenEnergy = AskLetter(c,
                           {.screen =
                                [](Console& con) {
                                  ClearAndCapitalHint(con);
                                  con.line("Does the oven work with Gas (G)");
                                  con.tab(25);
                                },
                            .prompt = "...or with Electricity (E)"},
                           {"G", "E"});

  s.waterHeaterEnergy = AskLetter(c,
                                  {.screen =
                                       [](Console& con) {
                                         ClearAndCapitalHint(con);
                                         con.line("Does your water heater use Oil (O), Gas (G) or");
                                         con.tab(24);
                                       },
                                   .prompt = "Electricity (E)"},
                                  {"G", "O", "E"});

  s.airExchanger = AskLetter(c,
                             {.screen = ClearAndBlankLine,
                              .prompt = "Is there an air exchanger in your house (Y/N)",
                              .correction = &Console::msgIncorrectLetter},
                             {"Y", "N"});
  if (s.airExchanger == "Y") {
    s.airExchangerAlwaysOn = AskLetter(c,
                                       {.screen = &Console::blankLine,
                                        .prompt = "Is it always working (Y/N)",
                                        .correction = &Console::msgIncorrectLetter},
                                       {"Y", "N"});
  }

  s.airConditioner = AskLetter(c,
                               {.screen = ClearAndBlankLine,
                                .prompt = "Is there an air conditioner in your house (Y/N)",
                                .correction = &Console::msgIncorrectLetter},
                               {"Y", "N"});

  // 80 characters: the text fills its row and the "? " comes at column 1 of the next.
  s.hygrometer = AskLetter(
      c,
      {.screen = ClearAndBlankLine,
       .prompt = "Do you have an instrument that measures the moisture [humidity] in the air (Y/N)",
       .correction = &Console::msgIncorrectLetter},
      {"Y", "N"});
  if (s.hygrometer != "Y") return;

  s.humidityHigh = AskNumber(c,
                             {.screen =
                                  [](Console& con) {
                                    ClearAndNumberHint(con);
                                    con.blankLine();
                                    con.tab(35);
                                    con.line("If you don't know, simply press ENTER.");
                                    con.blankLine();
                                    con.line(
                                        "During the coldest periods, what was the highest level "
                                        "you read on the");
                                  },
                              .prompt = "instrument (10-90)",
                              .correction = &Console::msgIncorrectNumber},
                             AReading);
  // Asked again under its correction: msgIncorrectNumber stays above it.
  s.humidityLow = AskNumber(c,
                            {.screen = &Console::blankLine,
                             .prompt = "And the lowest reading was (10-90)",
                             .correction = &Console::msgIncorrectNumber},
                            AReading);
}

}  // namespace holventa
