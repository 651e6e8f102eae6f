#include "quest/order/disk_label.h"

#include "quest/order/order_common.h"
#include "quest/screens/opening_steps.h"

namespace holventa {
namespace {

void EnvelopeChecklist(Console& c, AnswerSheet& s) {
  ClearAndBlankLine(c);
  c.line("Your envelope must include all of the documents mentioned here:");
  c.blankLine();
  c.text(Indented(5, "-   your check for the amount of") + "  ");
  c.line(s.reportPrice);
  c.text(Indented(9, "made out to") + " ");
  c.line(LabAddressLines()[1]);
  c.text(Indented(5, "-   the disk with your personal data file ("));
  c.text(s.dataFileName);
  c.line(")");
  c.line(Indented(5, "-   your printed letter with your signature"));
  c.blankLine();
  c.line("N.B: Do not forget to put sufficient postage on your envelope...");
  c.blankLine();
  c.text(Indented(11, "to continue, press ENTER") + "     ");
  Pause(c, s);
}

void LabelOffer(Console& c, AnswerSheet& s) {
  c.clear();
  c.locate(8, 10);
  c.blankLine();
  c.line("If you want a printed label to stick on your disk...");
  c.line(Indented(5, "have your printer ready !"));
  c.blankLine();
  c.tab(25);
  c.line("press ENTER    to continue...");
  c.tab(25);
  c.text(Indented(6, "or Q + ENTER to quit..."));
  Pause(c, s);
}

// "l", two blanks and the text, the left side of the label.
std::string LabelLineStart(const std::string& text) {
  return Indented(5, "l") + "  " + text;
}

}  // namespace

void EnvelopeChecklistAndLabel(Console& c, AnswerSheet& s, Printer& printer) {
  EnvelopeChecklist(c, s);
  LabelOffer(c, s);
  // Only the capital: "q" prints the label like ENTER does.
  if (s.pauseReply != "Q") {
    printer.beginDocument("disk label");
    PrintDiskLabel(printer, s);
    printer.endDocument();
  }
  c.closingScreen();
}

// A field that runs past column 49 makes the tab end the printer line, so the side stands alone
// at column 50 of the next one.
void PrintDiskLabel(Printer& p, const AnswerSheet& s) {
  const std::string edge = Indented(5, std::string(45, '_'));
  auto sided = [&p](const std::string& start) {
    p.text(start);
    p.tab(50);
    p.line("l");
  };
  p.line(Indented(2, "cut with scissors and stick on your disk with tape") + " ");
  p.line();
  p.line(edge);
  sided(LabelLineStart(s.dataFileName));
  sided(LabelLineStart(s.fullName));
  sided(LabelLineStart(s.streetAddress));
  sided(LabelLineStart(s.city + ",  " + s.country));
  p.text(LabelLineStart(s.postalCode));
  p.tab(38);
  sided(s.todayDate);
  p.line(edge);
  p.line();
  p.line(std::string(22, ' '));
}

}  // namespace holventa
