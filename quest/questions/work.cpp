#include "quest/questions/work.h"

#include "quest/questions/question.h"

namespace holventa {
namespace {

// Up to four chemicals with their uses; the first empty answer ends the list.
void AskChemicals(Console& c, AnswerSheet& s) {
  c.clear();
  c.line("For the next questions, you will be allowed to type four");
  c.line("chemicals (and their uses) used where you work.");
  c.line("Write the exact name(s) ");
  c.line("If you've finished, just press the ENTER key");
  c.line("Example: CALCIUM CHLORIDE USED TO MELT ICE");
  c.line("You can't insert commas (,) in your answers.");
  c.blankLine();
  for (int k = 1; k <= 4; ++k) {
    s.chemicals[k] = c.ask("");
    if (s.chemicals[k].empty()) return;
  }
}

void AskWorkQuestions(Console& c, AnswerSheet& s) {
  c.clear();
  c.line("Enter a short description of your job. Don't use commas.");
  c.line("Ex: REAL-ESTATE AGENT");
  s.jobDescription = c.ask("");

  s.workplaceKind =
      AskLetter(c,
                {.screen = &Console::msgCapitalHint,
                 .prompt = "Do you work in an Office, in a Factory or in a Workshop (O/F/W)"},
                {"O", "F", "W"});

  // A refused noise answer goes back to the product question, asked again below the refused
  // answer, so the product question is the first step of the noise question's screen.
  s.noisyWorkplace = AskLetter(c,
                               {.screen =
                                    [&s](Console& con) {
                                      if (s.workplaceKind == "F" || s.workplaceKind == "W") {
                                        con.blankLine();
                                        con.line(
                                            "Then type in the name of the product or service "
                                            "made (ex:TOOLS FABRIC)");
                                        s.productMade = con.ask("");
                                      }
                                      con.msgCapitalHint();
                                    },
                                .prompt = "Are there a lot of noises where you work (Y/N)"},
                               {"Y", "N"});

  s.worksWithChemicals = AskLetter(
      c, {.screen = &Console::msgCapitalHint, .prompt = "Do you work with chemicals (Y/N)"},
      {"Y", "N"});
  if (s.worksWithChemicals == "Y") AskChemicals(c, s);

  s.workAreaDust = AskLetter(
      c,
      {.screen =
           [](Console& con) {
             con.msgCapitalHint();
             con.line("Is there often dust in your working area ?");
             con.line(
                 "Enter the fact which best corresponds to your work "
                 "area:");
             for (const char* fact : {"Wood dust (W)", "Chemical fumes (C)", "Soldering fumes (S)",
                                      "other kind of Dust (D)", "other Kind of fumes (K)",
                                      "No dust, no fumes (N)", "dust And fumes (A)"}) {
               con.line(Indented(8, fact));
             }
           },
       .prompt = std::string(23, ' ')},
      {"W", "C", "S", "D", "K", "N", "A"});

  // `officeBuilding` stays empty. Its question, "Do you work in a building with offices (Y/N)",
  // belongs to the work area "P", which the question above never accepts, so it is never asked;
  // the data file writes the field empty.

  // symptomCells[5] is 1 on every path that comes here, so the question is always asked.
  if (s.symptomCells[5] > 0.0f) {
    s.coworkersAffected =
        AskLetter(c,
                  {.screen = &Console::msgCapitalHint,
                   .prompt = "Are there other persons affected by symptoms like yours (Y/N) "},
                  {"Y", "N"});
  }
}

}  // namespace

void AskWork(Console& c, AnswerSheet& s) {
  if (s.symptomsWorstAt == "W" || s.symptomsWorstAt == "M") AskWorkQuestions(c, s);

  c.clear();
  // Also shown when the question of the worst place was not asked (an empty answer).
  if (s.symptomsWorstAt != "H") {
    c.blankLine();
    c.line("If you order a COMPLETE REPORT, we'll send you some good and pertinent infor-");
    c.line("mation concerning health problems that can be related to your working");
    c.line(Indented(21, "conditions..."));
    c.blankLine();
    c.blankLine();
    s.pauseReply = c.askWholeLine("To continue, press the ENTER key.");
  }
}

}  // namespace holventa
