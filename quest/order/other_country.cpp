/*
 * Offers a mail order of the program to a visitor whose country the questionnaire does not serve.
 * OrderProgramForOtherCountry asks its questions first and keeps the replies in the AnswerSheet,
 * from which the letter is then written to the screen and, on request, to the printer. The mailing
 * instructions follow whether or not anything was printed. Both a refusal and a finished order end
 * in the closing screen, so control does not come back to the caller.
 */
#include "quest/order/other_country.h"

#include "quest/order/order_common.h"
#include "quest/screens/opening_steps.h"

namespace holventa {
namespace {

// The same letter goes to the screen and to the printer: one writer for both.
template <typename Out>
void WriteLetter(Out& out, const AnswerSheet& s, const std::string& date) {
  out.line(date);
  out.line();
  for (int i = 1; i <= 5; ++i) out.line(LabAddressLines()[i]);
  out.line();
  out.line(
      Indented(1, "I have enclosed an equivalent check for the amount of 31.00 Canadian dollars."));
  out.line();
  out.line(Indented(1, "This amount will pay for the program KESTRAMO for") + " ");
  out.text(" my country ");
  out.text(s.country);
  out.line(".");
  out.text(Indented(1, "This program in"));
  out.text(s.programLanguage);
  out.line(", will be sent to the address:");
  out.line();
  out.tab(10);
  out.line(s.fullName);
  out.tab(10);
  out.line(s.streetAddress);
  out.tab(10);
  out.text(s.city);
  out.text(", ");
  out.line(s.stateOrProvince);
  out.tab(10);
  out.text(s.country);
  out.text("    ");
  out.text(s.postalCode);
  // The last row is left open, without a line end. PrintLetter therefore prints two line ends
  // after it: the first finishes this row, the second adds an empty one.
  out.text("  ");
}

// The reply is taken as typed and is not asked again if it is neither Y nor N; the caller decides
// what each answer leads to.
void AskOrder(Console& c, AnswerSheet& s) {
  c.line("This program is not applicable for your country. But,");
  c.line("a version of this program is available for your country in English or French");
  c.blankLine();
  c.text("Do you want to order a program ( 31.00 canadian dollars ) for ");
  c.line(s.country);
  c.tab(40);
  c.text(" (Y/N) ");
  s.orderProgram = c.ask("");
}

// "E" and "F" (or "f") name the language; anything else, "e" included, stays as typed.
void AskLanguage(Console& c, AnswerSheet& s) {
  s.programLanguage = c.ask(".... in English or French (E/F)");
  if (s.programLanguage == "E") {
    s.programLanguage = "ENGLISH";
  } else if (s.programLanguage == "F" || s.programLanguage == "f") {
    s.programLanguage = "FRENCH";
  }
}

void AskPrinter(Console& c, AnswerSheet& s) {
  ClearAndBlankLine(c);
  s.hasPrinter = c.ask("Do you have a printer (Y/N)");
  c.blankLine();
  // Only the capital counts, here and in the caller's test before PrintLetter. A "y" gets the
  // notice about copying by hand and no printing, so the two tests must stay alike.
  if (s.hasPrinter == "Y") {
    c.line("Place a sheet in your printer and turn it on.");
    c.blankLine();
    c.text("When you are ready, press ENTER key   ");
    Pause(c, s);
  } else {
    c.line("You have to write the next screen on your own...");
    Pause(c, s, "When you are ready, press the ENTER key ");
  }
}

// No trap covers this printing: a failure is reported under the letter, which stays on the
// screen to be copied by hand, and the order goes on.
void PrintLetter(Console& c, AnswerSheet& s, Printer& printer) {
  try {
    printer.beginDocument("program order");
    WriteLetter(printer, s, FormatDate(c.clock().date()));
    printer.line();
    printer.line();
    printer.endDocument();
  } catch (const PrinterFault&) {
    // The begun document is given up before the message is shown, since endDocument was skipped by
    // the fault.
    printer.abandon();
    c.blankLine();
    c.blankLine();
    PrinterErrorPause(c, s);
  }
}

void WhatToSend(Console& c, AnswerSheet& s) {
  ClearAndBlankLine(c);
  c.blankLine();
  c.line("Send a copy of this letter to our address.");
  c.blankLine();
  c.blankLine();
  for (int i = 1; i <= 5; ++i) c.line(LabAddressLines()[i]);
  c.blankLine();
  c.line("and do not forget to enclose a personal check for 31.00 Canadian dollars.");
  c.blankLine();
  c.line("...If a check is no enclosed, you will not receive the program...");
  c.locate(23, 10);
  c.text("press ENTER to continue");
  Pause(c, s);
}

void HowToTry(Console& c) {
  ClearAndBlankLine(c);
  c.line("If you want to see how this program works, simply answer that you are an inha-");
  c.line("bitant of the United States and you will be automatically allowed to answer");
  c.line("the questionnaire.  However, it will only be a demonstration.");
  c.line("So you should order your country's version for accurate results...");
  c.blankLine();
  c.line(Indented(5, "Now, if you would like, you may restart."));
}

}  // namespace

void OrderProgramForOtherCountry(Console& c, AnswerSheet& s, Printer& printer) {
  AskOrder(c, s);
  // closingScreen does not return, so a refusal needs no else branch and the steps below are not
  // reached.
  if (s.orderProgram == "N" || s.orderProgram == "n") c.closingScreen();
  // An answer other than yes or no also goes on to the letter, but without the language question,
  // so programLanguage keeps the value it had.
  if (s.orderProgram == "Y" || s.orderProgram == "y") AskLanguage(c, s);
  AskPrinter(c, s);

  // The letter takes 18 rows, more than the 15 of the question window (6 to 20). The window must
  // be widened before the clear, so that the whole screen is emptied for it.
  c.window(1, 25);
  c.clear();
  WriteLetter(c, s, FormatDate(c.clock().date()));
  if (s.hasPrinter == "Y") PrintLetter(c, s, printer);
  // Row 23 lies below the 18 rows of the letter and leaves room between them for the printer's
  // error message.
  c.locate(23, 10);
  c.text("to continue, press the ENTER key ");
  Pause(c, s);

  WhatToSend(c, s);
  HowToTry(c);
  c.closingScreen();
}

}  // namespace holventa
