/*
 * Runs the whole order step with typed lines and compares the screens and the printed letter with
 * literal text. LetterRun starts each run from a cleared window, and ExpectedLetter builds the
 * letter for a given name and address, so the tests differ mainly in what is typed. They cover the
 * plain path, a corrected address, empty entries, refused answers and a printer that fails in
 * mid-letter. The position of a typed line, counted from 0, is also the key to the screen it was
 * typed on.
 */
#include "quest/order/order_letter.h"

#include <gtest/gtest.h>

#include "quest/order/order_common.h"
#include "quest/order/order_fixture.h"
#include "testing/rows.h"

namespace holventa {
namespace {

// The window as the summary report leaves it, then the order step.
struct LetterRun : OrderRun {
  // All lines are typed before the step starts, so a list must hold one line for each question and
  // pause of its path. The cleared window and its blank line are why the invitation begins on the
  // second row.
  void run(const std::vector<std::string>& lines) {
    type(lines);
    console.clear();
    console.blankLine();
    OrderCompleteReport(console, sheet, printer);
  }
};

// The letter for the sheet of OrderRun, with `name` and the address lines it shows.
Rows ExpectedLetter(const std::string& name, const Rows& address) {
  // Taken from the same source as the letter itself, so the expected text fits whatever address
  // the build has, or the lines that stand in for a missing one.
  const auto& lab = LabAddressLines();
  Rows letter = {
      "",
      Blanks(23) + "COMPLETE REPORT ORDER",
      "",
      Blanks(53) + "Write only if",
      "Name and address to validate                CORRECTIONS are needed",
      Blanks(49) + "(CAPITAL LETTERS)",
      "",
      "from:" + name,
  };
  // Expects street, city, state or province, country and postal code in this order. With five of
  // them the letter has 8 + 5 + 40 = 53 lines.
  for (const std::string& a : address) letter.push_back(Blanks(5) + a);
  const Rows rest = {
      "",
      Blanks(6) + "I would like to order a full report about my personal environment.",
      "It will take three (3) weeks before I receive the report. I have inserted all",
      "the requested documents into the envelope (as mentioned here:)",
      "",
      Blanks(3) + "a) This letter with my signature (address validated)",
      Blanks(3) + "b) The 5.25 or 3.5 inch disk including a file named:",
      Blanks(14) + std::string(28, '_'),
      Blanks(16) + "**   JOM70501.LRG   **",
      Blanks(14) + std::string(28, '_'),
      Blanks(7) + "(this disk is correctly identified)",
      Blanks(3) + "c) My personal check for the amount of  $46 dollars Can. ",
      Blanks(6) + "(made out to:  " + lab[1] + ")",
      "",
      Blanks(6) + "I acknowledge that I cannot use this complete report for any",
      "legal suits nor to prosecute someone..., and that this report",
      "will only be used to help me improve my personal environment. I know",
      "that my personal environment data will be kepttreated confidential.",
      "",
      Blanks(6) + "I also acknowledge that the final report depends on the accuracy",
      "of my answers. I understand that if there are some missing documents",
      "in my envelope, my check and all other documents will be returned without",
      "any report. ",
      "",
      Blanks(10) + "Date of the signature..........................................19.....",
      "",  // the line above is 80 characters long
      Blanks(31) + "(date)",
      "",
      Blanks(10) + "My signature:.........................................................",
      "",  // so is this one
      Blanks(29) + name,
      "",
      Blanks(1) + "To send in an envelope with sufficient postage to:",
      "",
      lab[1],
      lab[2],
      lab[3],
      lab[4],
      lab[5],
      "",
  };
  letter.insert(letter.end(), rest.begin(), rest.end());
  return letter;
}

// The address OrderRun puts in the sheet, in the order the letter prints it.
const Rows kTypedAddress = {"12 MAIN STREET", "MONTREAL", "QUEBEC", "Canada", "H3C 3J7"};

TEST(OrderLetter, ScreensInOrderAndTheLetterAsTyped) {
  LetterRun r;
  // One line each for the invitation, the disk notes, the address, the receipt and the printer
  // pause. The step notice takes none.
  r.run({"", "", "N", "Y", ""});
  EXPECT_TRUE(r.keys.finished());
  EXPECT_EQ(r.windowAtLine(0),
            (Rows{"", "Now, if you want to order a complete report press ENTER key.", "",
                  "You can abort by pressing CONTROL + BREAK at the same time!?", "", "", "", "",
                  "", "", "", "", "", "", ""}));
  EXPECT_EQ(r.windowAtLine(1),
            (Rows{"You must have a formatted disk in drive A:", "this disk can be:",
                  Blanks(24) + "a 3.5 inch micro-floppy disk", Blanks(24) + "or a 5.25 inch disk.",
                  "This disk will be absolutely necessary at the end of the program, so be sure",
                  "that  it's in  drive A:.  The disk will contain  all the coded data required",
                  "by our laboratories.",
                  "You will need to send this disk in the envelope, along with the other documents",
                  "that this will produce.", "",
                  Blanks(16) + "NOTE : A printer is absolutely necessary in order to",
                  Blanks(23) + "complete this report request.", "",
                  Blanks(15) + "Press the ENTER key to continue!     ?", ""}));
  // The step notice stands for two seconds before the address clears it.
  ASSERT_EQ(r.keys.shown.size(), 1u);
  // The line that ends in "our " is expected without its last blank: these rows don't show blanks
  // at the end.
  EXPECT_EQ(ConsoleFixture::Rows(r.keys.shown[0], 6, 10),
            (Rows{"", "You've now reached the step for ordering a complete report. This step will",
                  "print a written request that you'll have to read, sign and mail to our",
                  "laboratories.", ""}));
  EXPECT_EQ(r.keys.waitedMs(), 2000);
  EXPECT_EQ(r.windowAtLine(2),
            (Rows{Blanks(16) + "ADDRESS VALIDATION STEP", "", "You mentioned these details:",
                  "   JOHN SMITH", "   12 MAIN STREET", "   MONTREAL", "   QUEBEC",
                  "   Canada  (Your country's name cannot be modified any further)", "   H3C 3J7",
                  "-------    It is absolutely necessary that these data be accurate ---------",
                  " and your final answer must be ``N'' to go to the next step", "",
                  "Do you want to correct these data (Y/N)", "?", ""}));
  EXPECT_EQ(r.windowAtLine(3),
            (Rows{"", "", "Do you want to have a receipt for income tax purposes",
                  Blanks(49) + "(Y/N)?", "", "", "", "", "", "", "", "", "", "", ""}));
  // For the same reason the blank after the question mark is looked for in the raw row. The window
  // begins at screen row 6, so its fourth row is row 9, and offset 49 is column 50.
  EXPECT_EQ(r.keys.screenAtLine(3).rowText(9).substr(49, 7), "(Y/N)? ");
  EXPECT_EQ(r.windowAtLine(4),
            (Rows{Blanks(18) + "COMPLETE REPORT REQUEST STEP", "", "Prepare your printer...",
                  Blanks(5) + "Place a sheet in the printer and turn it on!", "",
                  "Press ENTER when ready?", "", "", "", "", "", "", "", "", ""}));
  EXPECT_EQ(r.sheet.wantsCorrection, "N");
  EXPECT_EQ(r.sheet.wantsTaxReceipt, "Y");
  EXPECT_EQ(r.paper.lines(), ExpectedLetter("JOHN SMITH", kTypedAddress));
  // "Y" to the receipt is printed nowhere.
  for (const std::string& l : r.paper.lines()) EXPECT_EQ(l.find("receipt"), std::string::npos);
}

TEST(OrderLetter, CorrectedAddressIsPrintedWhileTheFileNameStays) {
  LetterRun r;
  r.run({"", "", "Y", "JANE DOE", "1 RUE X", "QUEBEC", "QC", "G1A 0A1", "N", "N", ""});
  EXPECT_EQ(r.windowAtLine(3)[0], "Enter your name    ?");
  EXPECT_EQ(r.windowAtLine(7),
            (Rows{"Enter your name    ? JANE DOE", "Your street address? 1 RUE X",
                  "Name of city       ? QUEBEC", "State or province  ? QC",
                  "We assume that your country is  Canada",
                  " If it is incorrect you will have to return to the beginning of this program",
                  "", "Postal code        ?", "", "", "", "", "", "", ""}));
  const Rows again = r.windowAtLine(8);
  // Six rows, the name to the postal code, below the title, its blank row and the introduction.
  // The country is still the fixture's.
  EXPECT_EQ(
      Rows(again.begin() + 3, again.begin() + 9),
      (Rows{"   JANE DOE", "   1 RUE X", "   QUEBEC", "   QC",
            "   Canada  (Your country's name cannot be modified any further)", "   G1A 0A1"}));
  EXPECT_EQ(r.sheet.dataFileName, "JOM70501.LRG");
  EXPECT_EQ(r.sheet.wantsTaxReceipt, "N");
  EXPECT_EQ(r.paper.lines(),
            ExpectedLetter("JANE DOE", {"1 RUE X", "QUEBEC", "QC", "Canada", "G1A 0A1"}));
}

TEST(OrderLetter, EmptyReentriesAreTaken) {
  LetterRun r;
  // After the "Y" come five empty entries, then "N" to accept the empty address. Nothing asks for
  // a field again because it is empty.
  r.run({"", "", "Y", "", "", "", "", "", "N", "N", ""});
  EXPECT_TRUE(r.keys.finished());
  // The empty fields still take their lines, so the letter keeps its length and only the country
  // is left in the address.
  EXPECT_EQ(r.paper.lines(), ExpectedLetter("", {"", "", "", "Canada", ""}));
}

TEST(OrderLetter, RefusedAnswersBringTheirScreenBackWithNoMessage) {
  struct Row {
    const char* name;
    std::vector<std::string> lines;
    // Both windows are taken as their line begins, so they are equal only if the refused answer
    // has been wiped and no message added.
    size_t refused;  // the typed line that is refused; the next one sees the same window
  } rows[] = {
      {"y at the address", {"", "", "y", "N", "N", ""}, 2},
      {"YES at the address", {"", "", "YES", "N", "N", ""}, 2},
      {"empty at the address", {"", "", "", "N", "N", ""}, 2},
      {"n at the receipt", {"", "", "N", "n", "N", ""}, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LetterRun r;
    r.run(row.lines);
    EXPECT_TRUE(r.keys.finished());
    EXPECT_EQ(r.windowAtLine(row.refused + 1), r.windowAtLine(row.refused));
    // The 51 lines of the letter and the two empty ones after its 80-character lines. The refused
    // answer didn't start a second letter or cut this one short.
    EXPECT_EQ(r.paper.lines().size(), 53u);
  }
}

TEST(OrderLetter, APrinterFailureKeepsTheAnswersGivenSoFar) {
  LetterRun r;
  r.paper.failAtLine(30);
  // Printing starts only after the last pause, so all eleven lines have been read by the time the
  // fault comes.
  EXPECT_THROW(r.run({"", "", "Y", "JANE DOE", "1 RUE X", "QUEBEC", "QC", "G1A 0A1", "N", "Y", ""}),
               PrinterFault);
  // The line that fails isn't kept: 29 lines are on the paper when the 30th throws.
  EXPECT_EQ(r.paper.lines().size(), 29u);
  // "N" can be given at the first address screen this time, since the fields corrected before the
  // failure are still in the sheet.
  r.type({"", "", "N", "N", ""});
  // Called directly, on the window as the failed run left it, the way a retry would find it.
  OrderCompleteReport(r.console, r.sheet, r.printer);
  const Rows printed = r.paper.lines();
  // The paper goes on from the first run, so its 29 lines are skipped. What follows must be a
  // whole letter from its first line, not the rest of the broken one.
  EXPECT_EQ(Rows(printed.begin() + 29, printed.end()),
            ExpectedLetter("JANE DOE", {"1 RUE X", "QUEBEC", "QC", "Canada", "G1A 0A1"}));
}

}  // namespace
}  // namespace holventa
