// The other-country path, from the typed country name to the closing screen.
#include "quest/order/other_country.h"

#include <gtest/gtest.h>

#include "console/ends.h"
#include "quest/interview.h"
#include "quest/order/order_common.h"
#include "quest/order/order_fixture.h"
#include "testing/rows.h"

namespace holventa {
namespace {

// Runs the whole interview rather than the order function alone, so the tests also cover the way
// into this path. The sheet is emptied first because the identity is typed here and must not come
// from values set beforehand.
struct OtherCountryRun : OrderRun {
  OtherCountryRun() : OrderRun(false) { sheet = AnswerSheet{}; }
  // Identity up to the country's name, then `answers`; true when the run reached the closing
  // screen.
  bool run(const std::vector<std::string>& answers, const std::string& country = "Narnia") {
    // Seven lines, with the country last; the order answers are queued behind them, and
    // kFirstAnswer depends on this count.
    type({"JOHN SMITH", "12 MAIN STREET", "MONTREAL", "QUEBEC", "H3C 3J7", "O", country});
    type(answers);
    try {
      // The closing screen ends the run by throwing RunEnded, so that exception is the success
      // case. A BreakPressed or a plain return gives false, and the ASSERT_TRUE around the call
      // then stops the test.
      RunInterview(console, sheet, Devices{paper, drive});
    } catch (const RunEnded&) {
      return true;
    } catch (const BreakPressed&) {
    }
    return false;
  }
  bool closed() const {
    // The 28 characters from column 45 of row 22 are the title on the closing screen, which tells
    // that screen from the others of this path.
    return screen.rowText(22).substr(44, 28) == "PROGRAM HOLVENTA version 1.0";
  }
};

// Read lines are counted from 0, so 7 is the index of the answer to the order question.
constexpr size_t kFirstAnswer = 7;  // typed lines before it: the identity and the country

// The 18 rows the letter takes on the screen. Trailing blanks do not appear in screen rows, so the
// blanks written after "for" and after the postal code are missing here.
Rows LetterOnScreen(const std::string& language) {
  const auto& lab = LabAddressLines();
  Rows rows = {"10-05-1991",
               "",
               lab[1],
               lab[2],
               lab[3],
               lab[4],
               lab[5],
               "",
               " I have enclosed an equivalent check for the amount of 31.00 Canadian dollars.",
               "",
               " This amount will pay for the program KESTRAMO for",
               " my country Narnia.",
               " This program in" + language + ", will be sent to the address:",
               "",
               Blanks(9) + "JOHN SMITH",
               Blanks(9) + "12 MAIN STREET",
               Blanks(9) + "MONTREAL, QUEBEC",
               Blanks(9) + "Narnia    H3C 3J7"};
  return rows;
}

// The paper keeps trailing blanks, so they are put back: one on the eleventh line (index 10) and
// two on the last. The extra empty line comes from the second line call after the letter, making
// 19 lines in all.
Rows LetterOnPaper(const std::string& language) {
  Rows lines = LetterOnScreen(language);
  lines[10] += " ";
  lines.back() += "  ";
  lines.push_back("");
  return lines;
}

TEST(OtherCountry, TheOrderQuestionStandsBelowTheCountryName) {
  OtherCountryRun r;
  ASSERT_TRUE(r.run({"N"}));
  // The window as it stood when the order answer was about to be read, so the prompt shows its "?"
  // and no answer.
  const Rows w = r.windowAtLine(kFirstAnswer);
  EXPECT_EQ(Rows(w.begin() + 5, w.begin() + 11),
            (Rows{"If you live in another country, enter the name of your country :Narnia",
                  "This program is not applicable for your country. But,",
                  "a version of this program is available for your country in English or French",
                  "", "Do you want to order a program ( 31.00 canadian dollars ) for Narnia",
                  Blanks(39) + " (Y/N) ?"}));
}

// Each row lists what is typed from the order question on. A refusal needs one answer; the other
// rows end with the three pauses after the printer question, the letter and the mailing advice. A
// row with "X" or an empty order answer is one entry shorter because the language is not asked.
TEST(OtherCountry, TheAnswersDecideTheLanguageAndWhetherTheLetterIsPrinted) {
  struct Row {
    const char* name;
    std::vector<std::string> answers;
    bool letter;
    std::string language;
    bool printed;
  } rows[] = {
      {"N ends at once", {"N"}, false, "", false},
      {"n ends at once", {"n"}, false, "", false},
      {"Y, E, printer", {"Y", "E", "Y", "", "", ""}, true, "ENGLISH", true},
      {"y, F, no printer", {"y", "F", "N", "", "", ""}, true, "FRENCH", false},
      {"Y, f", {"Y", "f", "Y", "", "", ""}, true, "FRENCH", true},
      {"Y, e stays e", {"Y", "e", "Y", "", "", ""}, true, "e", true},
      {"Y, anything stays as typed", {"Y", "GERMAN", "Y", "", "", ""}, true, "GERMAN", true},
      {"X skips the language", {"X", "Y", "", "", ""}, true, "", true},
      {"empty skips the language", {"", "y", "", "", ""}, true, "", false},
      {"printer O", {"Y", "E", "O", "", "", ""}, true, "ENGLISH", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OtherCountryRun r;
    ASSERT_TRUE(r.run(row.answers));
    EXPECT_TRUE(r.keys.finished());
    EXPECT_TRUE(r.closed());
    EXPECT_EQ(r.sheet.programLanguage, row.language);
    EXPECT_EQ(r.paper.lines(), row.printed ? LetterOnPaper(row.language) : Rows{});
    EXPECT_EQ(r.paper.documents(), row.printed ? Rows{"program order"} : Rows{});
    EXPECT_TRUE(r.drive.files.empty());
    if (!row.letter) {
      // One line beyond the identity: after a refusal neither the language nor the printer is
      // asked about.
      EXPECT_EQ(r.keys.linesRead(), kFirstAnswer + 1);
      continue;
    }
    // The last entry answers the mailing advice and the one before it the letter. For "Y, E,
    // printer" this is 7 + 6 - 2 = 11; for "X" it is 7 + 5 - 2 = 10.
    const size_t letterPause = kFirstAnswer + row.answers.size() - 2;
    const Rows screen = r.screenAtLine(letterPause);
    EXPECT_EQ(Rows(screen.begin(), screen.begin() + 18), LetterOnScreen(row.language));
    EXPECT_EQ(screen[22], Blanks(9) + "to continue, press the ENTER key ?");
    // The top row, the letter's last row and the bottom row share one style over 80 columns, which
    // shows that the clear reached the whole screen and not just the question window.
    for (int row25 : {1, 18, 25}) {
      EXPECT_EQ(r.keys.screenAtLine(letterPause).rowStyle(row25), "3/1 x80") << row25;
    }
    // One read before the letter's pause is the pause that closes the printer question.
    const Rows printerQuestion = r.windowAtLine(letterPause - 1);
    if (row.printed) {
      EXPECT_EQ(Rows(printerQuestion.begin(), printerQuestion.begin() + 6),
                (Rows{"", "Do you have a printer (Y/N)? Y", "",
                      "Place a sheet in your printer and turn it on.", "",
                      "When you are ready, press ENTER key   ?"}));
    } else {
      // Starts after the row with the question, because the answer echoed there differs between
      // the cases: N, y or O.
      EXPECT_EQ(Rows(printerQuestion.begin() + 2, printerQuestion.begin() + 5),
                (Rows{"", "You have to write the next screen on your own...",
                      "When you are ready, press the ENTER key ?"}));
    }
  }
}

TEST(OtherCountry, WhatToSendAndHowToTryThenTheClosingScreen) {
  OtherCountryRun r;
  ASSERT_TRUE(r.run({"Y", "E", "Y", "", "", ""}));
  const auto& lab = LabAddressLines();
  // Reads 7 to 9 are the order, the language and the printer, 10 and 11 the pauses before and
  // after the letter, and 12 the pause on this screen.
  const Rows send = r.screenAtLine(kFirstAnswer + 5);
  EXPECT_EQ(Rows(send.begin(), send.begin() + 14),
            (Rows{"", "", "Send a copy of this letter to our address.", "", "", lab[1], lab[2],
                  lab[3], lab[4], lab[5], "",
                  "and do not forget to enclose a personal check for 31.00 Canadian dollars.", "",
                  "...If a check is no enclosed, you will not receive the program..."}));
  EXPECT_EQ(send[22], Blanks(9) + "press ENTER to continue?");
  // Taken from the final screen, after the run has ended: the closing screen must leave rows 1 to
  // 8 as they were.
  EXPECT_EQ(
      ConsoleFixture::Rows(r.screen, 1, 8),
      (Rows{"", "If you want to see how this program works, simply answer that you are an inha-",
            "bitant of the United States and you will be automatically allowed to answer",
            "the questionnaire.  However, it will only be a demonstration.",
            "So you should order your country's version for accurate results...", "",
            "     Now, if you would like, you may restart.", ""}));
  EXPECT_TRUE(r.closed());
}

TEST(OtherCountry, APrinterFailureLeavesTheLetterToCopyByHand) {
  OtherCountryRun r;
  r.paper.failAtLine(5);
  // Seven answers instead of six: the printer error message has a pause of its own before the
  // letter's usual one.
  ASSERT_TRUE(r.run({"Y", "E", "Y", "", "", "", ""}));
  EXPECT_TRUE(r.keys.finished());
  const Rows atMessage = r.screenAtLine(kFirstAnswer + 4);
  EXPECT_EQ(Rows(atMessage.begin(), atMessage.begin() + 18), LetterOnScreen("ENGLISH"));
  EXPECT_EQ(Rows(atMessage.begin() + 18, atMessage.begin() + 22),
            (Rows{"", "SERIOUS ERROR: HAVE YOUR PRINTER READY TO START",
                  "  press ENTER key to continue...", "?"}));
  const Rows atPause = r.screenAtLine(kFirstAnswer + 5);
  EXPECT_EQ(Rows(atPause.begin(), atPause.begin() + 18), LetterOnScreen("ENGLISH"));
  EXPECT_EQ(atPause[22], Blanks(9) + "to continue, press the ENTER key ?");
  const Rows paper = LetterOnPaper("ENGLISH");
  // The failure comes at the fifth line, so the four lines before it are already on paper. The
  // document counts as abandoned and not as printed.
  EXPECT_EQ(r.paper.lines(), Rows(paper.begin(), paper.begin() + 4));
  EXPECT_EQ(r.paper.abandoned(), Rows{"program order"});
  EXPECT_TRUE(r.paper.documents().empty());
  EXPECT_TRUE(r.closed());
}

TEST(OtherCountry, ALongCountryNameWrapsOnTheScreen) {
  OtherCountryRun r;
  const std::string country(75, 'K');
  ASSERT_TRUE(r.run({"N"}, country));
  const Rows w = r.windowAtLine(kFirstAnswer);
  const std::string question = "Do you want to order a program ( 31.00 canadian dollars ) for ";
  // The question takes 62 of the 80 columns, so 18 letters of the name fit behind it and the other
  // 57 go to the next row. The row is searched for, not indexed, because the typed name also wraps
  // where it was entered and moves the rows below it.
  const auto at = std::find(w.begin(), w.end(), question + country.substr(0, 80 - question.size()));
  ASSERT_NE(at, w.end());
  EXPECT_EQ(*(at + 1), country.substr(80 - question.size()));
  EXPECT_EQ(*(at + 2), Blanks(39) + " (Y/N) ?");
}

}  // namespace
}  // namespace holventa
