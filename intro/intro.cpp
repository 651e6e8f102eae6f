/*
 * Draws four full pages of introduction text in turn and waits for a reply on each. The pages
 * share one Console, and with it the colours and the cursor: the first page sets colours 3 on 9
 * and the later ones set none, so their clear() fills the whole screen with what it left.
 * BannerRow builds the slanted banner of the first page from the glyph table. Text is placed by
 * locate() or simply runs down the page, with text() in place of line() where the cursor must stay
 * on its row.
 */
#include "intro/intro.h"

#include <array>
#include <string>
#include <string_view>

namespace holventa {
namespace {

constexpr char kFullBlock = '\xDB';

// The letters of the banner, upright, '#' for a full block: seven rows, strokes three blocks wide.
// Drawn side by side with four blanks between them; the lean comes from where each row starts.
constexpr int kLetterGap = 4;
// Both the width of the glyph table and the loop bound in BannerRow. A table row with too few
// letters would still compile, and the missing ones would be empty.
constexpr int kLetters = 5;
// clang-format off
constexpr std::array<std::array<std::string_view, kLetters>, 7> kBannerGlyphs = {{
    // H            O             L             V             A
    {"###    ###", " ######## ", "###       ", "###    ###", " ######## "},
    {"###    ###", "###    ###", "###       ", "###    ###", "###    ###"},
    {"###    ###", "###    ###", "###       ", " ###  ### ", "###    ###"},
    {"##########", "###    ###", "###       ", " ###  ### ", "##########"},
    {"###    ###", "###    ###", "###       ", "  ######  ", "###    ###"},
    {"###    ###", "###    ###", "###       ", "  ######  ", "###    ###"},
    {"###    ###", " ######## ", "##########", "   ####   ", "###    ###"},
}};
// clang-format on

constexpr int kBannerTop = 5;
// The first letter's left edge on the top row; each row below starts one column further left.
constexpr int kBannerLeft = 11;

// One row of the banner from column 2: the blanks before the first letter, the letters with their
// gaps, and nothing after the last block.
std::string BannerRow(int index) {
  // Row 0 gets 11 - 0 - 2 = 9 blanks, so its first letter lands on column 11; row 6 gets 3 and
  // lands on column 5. The index must stay within 0 to 6, the rows of the glyph table.
  std::string row(static_cast<size_t>(kBannerLeft - index - 2), ' ');
  for (size_t letter = 0; letter < kLetters; ++letter) {
    if (letter > 0) row.append(kLetterGap, ' ');
    for (char c : kBannerGlyphs[static_cast<size_t>(index)][letter]) {
      row.push_back(c == '#' ? kFullBlock : ' ');
    }
  }
  // Written blanks take the background colour, so trailing ones would carry the blue past the last
  // block. Row 0 would end at column 76 with the closing blank of its last letter, and ends at 75
  // without it.
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

void TitleScreen(Console& c) {
  c.clear();  // before any colour: the screen keeps the colours the program found, black
  c.colour(3, 9);
  const std::string block(1, kFullBlock);
  c.text(std::string(79, kFullBlock));
  c.blankLine();
  for (int i = 0; i < 22; ++i) {
    c.text(block);
    // Moves to the right side without writing, so the cells between keep the colours clear() gave
    // them.
    c.tab(79);
    c.line(block);
  }
  // Row 24 is the last of the scrolling window: ending the row here with line() would push the
  // frame up.
  c.text(std::string(79, kFullBlock));
  for (int i = 0; i < 7; ++i) {
    c.locate(kBannerTop + i, 2);
    c.line(BannerRow(i));
  }
  c.locate(12, 71);
  c.line("HOLVENTA");
  c.locate(15, 10);
  c.line(Indented(14, "THE SHAREWARE PROGRAM FOR IMPROVING"));
  c.locate(16, 10);
  c.line(Indented(19, "YOUR PERSONAL ENVIRONMENT"));
  c.locate(17, 10);
  c.line(Indented(15, "BY FINDING AND SOLVING PROBLEMS"));
  c.locate(20, 2);
  c.line(Indented(3, ""));
  c.locate(21, 2);
  c.line(Indented(3, ""));
  c.locate(22, 26);
  c.colour(15, 0);
  c.line(" PLEASE ADJUST YOUR SCREEN ! ");
  // Limits 15 on 0 to the notice; otherwise the prompt and the three later screens would take it
  // over.
  c.colour(3, 9);
  c.locate(23, 2);
  c.line(Indented(3, "Press the ENTER key to continue."));
  // line() has moved to the next row, so the cursor returns to the prompt's row for the reply.
  c.locate(23, 50);
  c.ask("");  // the replies to the pauses are never looked at
}

void EnvironmentScreen(Console& c) {
  struct Row {
    int row;
    std::string_view text;
  };
  static constexpr Row kRows[] = {
      {5, "For a long time,  a  house has  been considered  a safe  and secure place."},
      {6, "This was true until 1970. In the seventies, houses were  better  insulated"},
      {7, "against the heat and cold.  The direct  consequence  of this insulation is"},
      {8, "that houses have higher concentration of many gases, odors, and moisture."},
      {10, "People often have health problems caused  by this concentration phenomena."},
      {11, "This program  will help you  diagnose and  find solutions  to most  of the"},
      {12, "environmental problems in your house."},
      {14, "The long-term  consequences  of  this  problem on  our health are unknown."},
      {15, "However,  research  has proven  that this problem has  particularly  acute"},
      {16, "effects on the health of certain types of people: children, hypersensitive"},
      {17, "sensitive people, persons with allergies, elderly people,  and persons li-"},
      {18, "ving with someone who smokes..."},
  };
  c.clear();
  for (const Row& r : kRows) {
    c.locate(r.row, 2);
    c.line(Indented(1, r.text));
  }
  c.locate(20, 2);
  c.line(Indented(7, "To continue, please press the ENTER key."));
  c.askWholeLine("");
}

void OfferScreen(Console& c) {
  c.clear();
  c.text(std::string(80, kFullBlock));
  c.blankLine();
  c.line("This program may:");
  c.blankLine();
  c.line(
      Indented(2, "-        Immediately  PRODUCE a  summary  environmental  report.  You  must"));
  c.line(Indented(11, "correctly  answer  a   questionnaire,   and   this  program   will"));
  c.line(Indented(11, "analyse your answers to find most of your  environmental problems."));
  // 73 + 4 here and 69 + 8 for NOT FREE both end in column 77, which lines the two up on the
  // right.
  c.line(Indented(73, "FREE"));
  c.blankLine();
  c.line(Indented(2, "- NEXT, if you want,"));
  c.blankLine();
  c.line(Indented(11, "ORDER  by mail a  complete report of the quality of your  personal"));
  c.line(Indented(11, "environment which means that  you'll mail various documents to  us"));
  c.line(Indented(11, "for our laboratories to analyse."));
  c.line(Indented(11, "After about  three weeks,  you  will receive a  complete listing of"));
  c.line(Indented(11, "the problems  we found,  pertinent  advice,  and  many suggestions."));
  c.line(Indented(11, "These suggestions will help you improve your personal  environment."));
  c.line(Indented(69, "NOT FREE"));
  c.line(Indented(11, "(You need a formatted disk in drive A: to complete this part)"));
  c.blankLine();
  c.blankLine();
  c.line("Please press the ENTER key to continue.");
  c.blankLine();
  c.text(std::string(80, kFullBlock));
  // Returns from the closing bar on row 23 to the row of the prompt.
  c.locate(21, 50);
  c.askWholeLine("");
}

void NoteScreen(Console& c) {
  c.clear();
  c.locate(10, 1);
  c.line(Indented(13, "NOTE that to continue, you need a working printer"));
  c.line(Indented(22, "and a formatted disk in drive A"));
  c.line(Indented(10, "to have the short report on your personal environment !"));
  c.blankLine();
  // The row is left open so that the question mark of ask() follows the last word directly.
  c.text(Indented(18, "Please press the ENTER key to continue"));
  c.ask("");
}

}  // namespace

void RunIntro(Console& c) {
  TitleScreen(c);
  EnvironmentScreen(c);
  OfferScreen(c);
  NoteScreen(c);
}

}  // namespace holventa
