/*
 * Takes the visitor from the offer of a complete report to the printed letter that orders it.
 * OrderCompleteReport runs the screens in a fixed order, and they share one AnswerSheet that
 * receives the replies. The address step repeats until the visitor confirms the fields, and only
 * then does PrintOrderLetter read them, so what was confirmed is what prints. The letter also
 * takes dataFileName and reportPrice from the sheet, which must be filled in before this code
 * runs. A PrinterFault is not caught here and goes on to the caller.
 */
#include "quest/order/order_letter.h"

#include "quest/order/order_common.h"
#include "quest/questions/question.h"
#include "quest/screens/opening_steps.h"

namespace holventa {
namespace {

// The reply is not examined, so any line typed here leads on to the order; the one way out offered
// is the key combination named on the screen.
void Invitation(Console& c, AnswerSheet& s) {
  c.line("Now, if you want to order a complete report press ENTER key.");
  c.blankLine();
  c.text("You can abort by pressing CONTROL + BREAK at the same time!");
  Pause(c, s);
}

// Nothing here touches the drive or the printer. The visitor is told what to get ready before the
// address is checked, and whatever is typed at the pause leads on.
void DiskAndPrinterNotes(Console& c, AnswerSheet& s) {
  c.clear();
  c.line("You must have a formatted disk in drive A:");
  c.line("this disk can be:");
  c.line(Indented(24, "a 3.5 inch micro-floppy disk"));
  c.line(Indented(24, "or a 5.25 inch disk."));
  c.line("This disk will be absolutely necessary at the end of the program, so be sure");
  c.line("that  it's in  drive A:.  The disk will contain  all the coded data required");
  c.line("by our laboratories.");
  c.line("You will need to send this disk in the envelope, along with the other documents");
  c.line("that this will produce.");
  c.blankLine();
  c.line(Indented(16, "NOTE : A printer is absolutely necessary in order to"));
  c.line(Indented(23, "complete this report request."));
  c.blankLine();
  c.text(Indented(15, "Press the ENTER key to continue!") + "     ");
  Pause(c, s);
}

// The address screen that follows clears it at once, so it stands for a moment to be read.
void StepNotice(Console& c) {
  ClearAndBlankLine(c);
  c.line("You've now reached the step for ordering a complete report. This step will");
  c.line("print a written request that you'll have to read, sign and mail to our ");
  c.line("laboratories.");
  c.holdFor(2);
}

// Only draws and asks nothing, so that ValidateAddress can hand it to AskLetter as the screen of
// its question.
void ShowAddress(Console& c, const AnswerSheet& s) {
  c.clear();
  c.tab(17);
  c.line("ADDRESS VALIDATION STEP");
  c.blankLine();
  c.line("You mentioned these details:");
  c.line(Indented(3, s.fullName));
  c.line(Indented(3, s.streetAddress));
  c.line(Indented(3, s.city));
  c.line(Indented(3, s.stateOrProvince));
  // The row is left open so that the note lands beside the country. ReenterAddress keeps to that
  // note: it shows the country but does not ask for it.
  c.text(Indented(3, s.country));
  c.line("  (Your country's name cannot be modified any further)");
  c.line(Indented(3, s.postalCode));
  c.line("-------    It is absolutely necessary that these data be accurate ---------");
  c.line(Indented(1, "and your final answer must be ``N'' to go to the next step"));
  c.blankLine();
  c.line("Do you want to correct these data (Y/N)");
}

// Every field is asked again, whichever was wrong; any text is taken, the empty one included.
// The five prompts are 19 characters wide, so every "? " stands in columns 20 and 21.
void ReenterAddress(Console& c, AnswerSheet& s) {
  c.clear();
  // Each reply replaces the sheet's value at once, so ENTER alone does not keep the old text but
  // empties the field.
  s.fullName = c.ask("Enter your name    ");
  s.streetAddress = c.ask("Your street address");
  s.city = c.ask("Name of city       ");
  s.stateOrProvince = c.ask("State or province  ");
  c.text("We assume that your country is  ");
  c.line(s.country);
  c.line(
      Indented(1, "If it is incorrect you will have to return to the beginning of this program"));
  c.blankLine();
  s.postalCode = c.ask("Postal code        ");
}

void ValidateAddress(Console& c, AnswerSheet& s) {
  for (;;) {
    // The lambda holds the sheet by reference and reads it when it draws, so a new round shows the
    // corrected fields. With "Y" and then "QUEBEC CITY" typed over "MONTREAL", the next screen
    // lists QUEBEC CITY.
    s.wantsCorrection =
        AskLetter(c, {.screen = [&s](Console& con) { ShowAddress(con, s); }}, {"Y", "N"});
    c.blankLine();
    // The only exit of the loop: after a re-entry the visitor sees the address again and has to
    // confirm it before anything is printed.
    if (s.wantsCorrection == "N") return;
    ReenterAddress(c, s);
  }
}

// The answer is only stored in the sheet; the order letter does not mention it.
void AskTaxReceipt(Console& c, AnswerSheet& s) {
  s.wantsTaxReceipt =
      AskLetter(c,
                {.screen =
                     [](Console& con) {
                       ClearAndBlankLine(con);
                       con.blankLine();
                       con.line("Do you want to have a receipt for income tax purposes");
                       // The question is 53 characters long and has ended its own row, so "(Y/N)"
                       // stands at column 50 of the row below.
                       con.tab(50);
                       con.text("(Y/N)");
                     }},
                {"Y", "N"});
  c.blankLine();
}

void PrinterPreparation(Console& c, AnswerSheet& s) {
  c.clear();
  c.line(Indented(18, "COMPLETE REPORT REQUEST STEP"));
  c.blankLine();
  c.line("Prepare your printer...");
  c.line(Indented(5, "Place a sheet in the printer and turn it on!"));
  c.blankLine();
  c.text("Press ENTER when ready");
  Pause(c, s);
}

}  // namespace

// The printing comes last because the letter reads the address from the sheet: moved before
// ValidateAddress, it would carry unconfirmed fields. The disk label prints name, street, city,
// country and postal code from the same sheet, so corrections made here reach it too.
void OrderCompleteReport(Console& c, AnswerSheet& s, Printer& printer) {
  Invitation(c, s);
  DiskAndPrinterNotes(c, s);
  StepNotice(c);
  ValidateAddress(c, s);
  AskTaxReceipt(c, s);
  PrinterPreparation(c, s);
  // The document is begun only after the pause that lets the visitor load paper. If a PrinterFault
  // is thrown while the letter prints, endDocument is skipped and the fault leaves this function.
  printer.beginDocument("order letter");
  PrintOrderLetter(printer, s);
  printer.endDocument();
}

// "kepttreated" and the "19....." of the date line are the letter's own.
void PrintOrderLetter(Printer& p, const AnswerSheet& s) {
  // This rule covers columns 15 to 42 and is printed above and below the file name. A 12-character
  // name such as JOM70501.LRG, with its asterisks, fills columns 17 to 38 and so stays within it.
  const std::string underscores = Indented(14, std::string(28, '_'));
  p.line();
  p.line(Indented(23, "COMPLETE REPORT ORDER"));
  p.line();
  p.line(Indented(53, "Write only if"));
  p.line("Name and address to validate                CORRECTIONS are needed");
  p.line(Indented(49, "(CAPITAL LETTERS)"));
  p.line();
  // "from:" is five characters wide, and the rows below are indented by five, so all the address
  // fields start in column 6.
  p.line("from:" + s.fullName);
  p.line(Indented(5, s.streetAddress));
  p.line(Indented(5, s.city));
  p.line(Indented(5, s.stateOrProvince));
  p.line(Indented(5, s.country));
  p.line(Indented(5, s.postalCode));
  p.line();
  p.line(Indented(6, "I would like to order a full report about my personal environment."));
  p.line("It will take three (3) weeks before I receive the report. I have inserted all");
  p.line("the requested documents into the envelope (as mentioned here:)");
  p.line();
  p.line(Indented(3, "a) This letter with my signature (address validated)"));
  p.line(Indented(3, "b) The 5.25 or 3.5 inch disk including a file named:"));
  p.line(underscores);
  p.line(Indented(16, "**   " + s.dataFileName + "   **"));
  p.line(underscores);
  p.line(Indented(7, "(this disk is correctly identified)"));
  p.line(Indented(3, "c) My personal check for the amount of") + "  " + s.reportPrice);
  // The payee is the first address line, the same element the envelope checklist names, so letter
  // and checklist agree on whom the check is for.
  p.line(Indented(6, "(made out to:") + "  " + LabAddressLines()[1] + ")");
  p.line();
  p.line(Indented(6, "I acknowledge that I cannot use this complete report for any"));
  p.line("legal suits nor to prosecute someone..., and that this report");
  p.line("will only be used to help me improve my personal environment. I know");
  p.line("that my personal environment data will be kepttreated confidential.");
  p.line();
  p.line(Indented(6, "I also acknowledge that the final report depends on the accuracy"));
  p.line("of my answers. I understand that if there are some missing documents");
  p.line("in my envelope, my check and all other documents will be returned without");
  p.line("any report. ");
  p.line();
  p.line(Indented(10, "Date of the signature..........................................19....."));
  p.line(Indented(31, "(date)"));
  p.line();
  p.line(Indented(10, "My signature:........................................................."));
  // Puts the name at column 30, under the dotted line, whose dots begin at column 24 after ten
  // blanks and the 13 characters of "My signature:".
  p.line(std::string(29, ' ') + s.fullName);
  p.line();
  p.line(Indented(1, "To send in an envelope with sufficient postage to:"));
  p.line();
  // Starts at 1 because element 0 is unused. An empty address line is still printed, which keeps
  // the length of the letter the same for every address.
  for (int i = 1; i <= 5; ++i) p.line(LabAddressLines()[i]);
  p.line();
}

}  // namespace holventa
