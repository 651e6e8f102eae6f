/*
 * Asks about the household and its symptoms, storing each accepted answer in the answer sheet. The
 * symptom question splits the path: a yes leads to the number of symptoms and the effect of
 * heating or cooling, a no to an offer to answer for someone else, which can end the run. Both
 * paths that go on set the symptom flags, which the closing question tests together with the hours
 * at work. Those hours come from the profile section, so that section has to run first.
 */
#include "quest/questions/household.h"

#include "quest/questions/question.h"
#include "quest/screens/opening_steps.h"

namespace holventa {
namespace {

// Fills the whole array at once, whatever the symptom count, so the flags do not tell which
// symptoms the user has. Both branches of AskHousehold need this before the closing question reads
// symptomCells[5].
void SetSymptomFlags(AnswerSheet& s) {
  s.symptomCells.fill(1.0f);
}

// Used as the screen step of the symptom question, so the whole list is cleared and written again
// after a refused answer. Its last line is half a sentence that the prompt "symptoms (Y/N)"
// completes; change the two together.
void SymptomList(Console& c) {
  c.clear();
  c.line("The scientists have proven that the following symptoms are often");
  c.line("related to environmental problems: [SEE BIBLIOGRAPHY IN BIBLIO.TXT]");
  static constexpr const char* kSymptoms[] = {
      "- nausea, diarrhea, abdominal colic,",
      "- irritated eyes, cough, dry throat, breathing noises,",
      "- repetitive colds or flu,",
      "- sneezes, stuffed-up nose, frequent headaches,",
      "- sore throat, reddish and itchy skin,",
      "- eczema, persistent fatigue, stress or anxiety without reason,",
      "- frequent insomnia, difficulty  concentrating, dizziness.",
  };
  int k = 1;
  for (const char* symptom : kSymptoms) {
    c.number(static_cast<float>(k++));
    c.line(symptom);
  }
  c.line(Indented(27, "...Recall this carefully..."));
  c.line("During the past year, have you been affected by one or more of these");
}

// For a user without symptoms: answer for someone more affected, or stop. "N" ends the run.
void AskToContinue(Console& c, AnswerSheet& s) {
  // The screen step writes the question's last line itself, so the prompt stays empty. The profile
  // section uses pauseReply for its ENTER pauses too, so the reply has to be tested here before
  // another pause overwrites it.
  s.pauseReply = AskLetter(c,
                           {.screen =
                                [](Console& con) {
                                  con.clear();
                                  con.line(
                                      "It might be interesting to answer the following questions "
                                      "for another");
                                  con.line("person more affected than you...");
                                  con.blankLine();
                                  con.line(
                                      "Maybe your environment affects another person more than "
                                      "you...");
                                  con.blankLine();
                                  con.text("Do you want to continue (Y/N)");
                                }},
                           {"Y", "N"});
  c.blankLine();
  // AskLetter lets only "Y" or "N" through, so this one test is enough to separate them.
  if (s.pauseReply == "N") c.closingScreen();
  SetSymptomFlags(s);
}

}  // namespace

void AskHousehold(Console& c, AnswerSheet& s) {
  // No upper bound: the prompt shows 0-15, but any count of 0 or more is taken; with the user
  // added the household is at least 1, which is all its use as a divisor needs.
  s.householdSize = AskNumber(c,
                              {.screen =
                                   [](Console& con) {
                                     ClearAndNumberHint(con);
                                     con.blankLine();
                                   },
                               .prompt = "Besides yourself, how many people are living in your "
                                         "house (0-15)",
                               .correction = &Console::msgIncorrectNumber},
                              [](float others) { return others >= 0.0f; }) +
                    1.0f;

  // Both bounds are exclusive and the answer is not cut to a whole number: 0 and 100 are refused,
  // while 0.5, 45 and 99.5 pass although the prompt shows 1-30.
  s.roomCount = AskNumber(c,
                          {.screen =
                               [](Console& con) {
                                 ClearAndNumberHint(con);
                                 con.blankLine();
                               },
                           .prompt = "How many rooms are there in your house (1-30)",
                           .correction = &Console::msgIncorrectNumber},
                          [](float rooms) { return rooms > 0.0f && rooms < 100.0f; });

  // With no correction step, a refused answer, such as a lower-case "y", just brings the same
  // screen back.
  s.dustDiscomfort = AskLetter(
      c,
      {.screen =
           [](Console& con) {
             ClearAndCapitalHint(con);
             con.line("Have you already been feeling uncomfortable by the presence of dust");
             con.text("in the air of the room you were in (Y/N)");
           }},
      {"Y", "N"});

  s.hadSymptoms = AskLetter(c, {.screen = SymptomList, .prompt = "symptoms (Y/N)"}, {"Y", "N"});
  if (s.hadSymptoms == "Y") {
    SetSymptomFlags(s);
    // This field and worseWithHeatOrCooling are written in this branch only; after a "N" they keep
    // what the sheet held. Both bounds are inclusive, and 0 is refused because the user has just
    // confirmed having symptoms.
    s.symptomCount =
        AskNumber(c, {.prompt = "How many symptoms on this list have already affected you  (1-25)"},
                  [](float count) { return count >= 1.0f && count <= 25.0f; });
    s.worseWithHeatOrCooling = AskLetter(
        c,
        {.screen =
             [](Console& con) {
               ClearAndCapitalHint(con);
               con.line(
                   "Over the last year, if you had any health problems related to your environ-");
               con.line("ment, did the symptoms become worse when you had to heat or");
             },
         .prompt = "to use the air-conditioner (Y/N)"},
        {"Y", "N"});
  } else {
    AskToContinue(c, s);
  }

  // symptomCells[5] is 1 on every path that comes here: in effect, more than 3 hours of work.
  if (s.hoursAtWork > 3.0f && s.symptomCells[5] > 0.0f) {
    // The hours were cut to their whole part when asked, so 4 is the least that comes here: 3.9
    // typed became 3 and leaves symptomsWorstAt as it was.
    s.symptomsWorstAt = AskLetter(c,
                                  {.screen =
                                       [](Console& con) {
                                         ClearAndBlankLine(con);
                                         con.msgOnlyYourself();
                                         con.line(
                                             "Are your symptoms worse at Work outside your home "
                                             "(W)");
                                         con.tab(20);
                                         con.line("work done at hoMe [ex:hair-styling,etc.] (M)");
                                         con.tab(20);
                                         con.text("or at Home (H)");
                                         con.blankLine();
                                       },
                                   .correction = &Console::msgIncorrectLetter},
                                  {"W", "H", "M"});
  }
}

}  // namespace holventa
