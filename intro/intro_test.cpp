#include "intro/intro.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "console/ends.h"
#include "testing/console_fixture.h"

namespace holventa {
namespace {

using Rows = std::vector<std::string>;

// Rows of a screen with the full block shown as '#' (no text of holintro holds a '#').
Rows Picture(const Screen& s, int top, int bottom) {
  Rows rows = ConsoleFixture::Rows(s, top, bottom);
  for (std::string& r : rows) std::replace(r.begin(), r.end(), '\xDB', '#');
  return rows;
}

// The four pauses answered with ENTER; the screens as the user saw them at each pause.
struct IntroRun : ConsoleFixture {
  IntroRun() {
    type({"", "", "", ""});
    RunIntro(console);
  }
  const Screen& atPause(size_t n) const { return keys.screenAtLine(n); }
};

TEST(Intro, TitleScreenRows) {
  IntroRun run;
  const Screen& s = run.atPause(0);
  EXPECT_EQ(Picture(s, 1, 25),
            (Rows{
                "###############################################################################",
                "#                                                                             #",
                "#                                                                             #",
                "#                                                                             #",
                "#         ###    ###     ########     ###           ###    ###     ########   #",
                "#        ###    ###    ###    ###    ###           ###    ###    ###    ###   #",
                "#       ###    ###    ###    ###    ###            ###  ###     ###    ###    #",
                "#      ##########    ###    ###    ###            ###  ###     ##########     #",
                "#     ###    ###    ###    ###    ###             ######      ###    ###      #",
                "#    ###    ###    ###    ###    ###             ######      ###    ###       #",
                "#   ###    ###     ########     ##########       ####       ###    ###        #",
                "#                                                                     HOLVENTA#",
                "#                                                                             #",
                "#                                                                             #",
                "#                      THE SHAREWARE PROGRAM FOR IMPROVING                    #",
                "#                           YOUR PERSONAL ENVIRONMENT                         #",
                "#                       BY FINDING AND SOLVING PROBLEMS                       #",
                "#                                                                             #",
                "#                                                                             #",
                "#                                                                             #",
                "#                                                                             #",
                "#                         PLEASE ADJUST YOUR SCREEN !                         #",
                "#   Press the ENTER key to continue.             ?                            #",
                "###############################################################################",
                "",
            }));
  EXPECT_EQ(s.cursorRow(), 23);
  EXPECT_EQ(s.cursorCol(), 52);  // after "? " in columns 50 and 51
}

// Blue (3 on 9, shown as 3/1) only where something was written; black (the colours the program
// found) elsewhere; the notice bright white on black.
TEST(Intro, TitleScreenIsBlueOnlyWhereSomethingIsWritten) {
  IntroRun run;
  const Screen& s = run.atPause(0);
  const std::string frameOnly = "3/1 x1 7/0 x77 3/1 x1 7/0 x1";
  const Rows styles = {
      "3/1 x79 7/0 x1",
      frameOnly,
      frameOnly,
      frameOnly,
      // banner rows: blue from column 1 to the last block
      "3/1 x75 7/0 x3 3/1 x1 7/0 x1",
      "3/1 x75 7/0 x3 3/1 x1 7/0 x1",
      "3/1 x74 7/0 x4 3/1 x1 7/0 x1",
      "3/1 x73 7/0 x5 3/1 x1 7/0 x1",
      "3/1 x72 7/0 x6 3/1 x1 7/0 x1",
      "3/1 x71 7/0 x7 3/1 x1 7/0 x1",
      "3/1 x70 7/0 x8 3/1 x1 7/0 x1",
      "3/1 x1 7/0 x69 3/1 x9 7/0 x1",  // HOLVENTA runs into the frame
      frameOnly,
      frameOnly,
      "3/1 x1 7/0 x8 3/1 x49 7/0 x20 3/1 x1 7/0 x1",  // the indents from column 10 are blue
      "3/1 x1 7/0 x8 3/1 x44 7/0 x25 3/1 x1 7/0 x1",
      "3/1 x1 7/0 x8 3/1 x46 7/0 x23 3/1 x1 7/0 x1",
      frameOnly,
      frameOnly,
      "3/1 x4 7/0 x74 3/1 x1 7/0 x1",  // rows 20 and 21: three blue blanks from column 2
      "3/1 x4 7/0 x74 3/1 x1 7/0 x1",
      "3/1 x1 7/0 x24 15/0 x29 7/0 x24 3/1 x1 7/0 x1",
      "3/1 x36 7/0 x13 3/1 x2 7/0 x27 3/1 x1 7/0 x1",  // the pause's "? " is blue
      "3/1 x79 7/0 x1",
      "7/0 x80",
  };
  for (int r = 1; r <= 25; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(s.rowStyle(r), styles[static_cast<size_t>(r - 1)]);
  }
}

// The banner measured on the screen: where each row starts, how thick the strokes are, how far
// apart the letters stand and where the banner ends.
TEST(Intro, BannerLeansLeftWithStrokesThreeBlocksWideAndLettersApart) {
  IntroRun run;
  const Screen& s = run.atPause(0);
  auto isBlock = [&](int r, int c) { return s.cell(r, c).ch == 0xDB; };
  // Columns of the upright letters: a block in row r, column c stands in column c + (r - 5) of the
  // banner as it would be without the lean.
  std::vector<bool> upright(Screen::kCols + 8, false);
  for (int r = 5; r <= 11; ++r) {
    SCOPED_TRACE(r);
    int first = 0, last = 0;
    for (int c = 2; c <= 78; ++c) {
      if (!isBlock(r, c)) continue;
      if (first == 0) first = c;
      last = c;
      upright[static_cast<size_t>(c + (r - 5))] = true;
    }
    EXPECT_EQ(first, 16 - r);  // column 11 on row 5, one further left on each row, 5 on row 11
    EXPECT_LE(last, 76);
    // Every run of blocks is at least a stroke wide.
    for (int c = first; c <= last;) {
      int end = c;
      while (end <= last && isBlock(r, end)) ++end;
      EXPECT_GE(end - c, 3) << "blocks from column " << c;
      c = end;
      while (c <= last && !isBlock(r, c)) ++c;
    }
  }
  // The upright columns fall into five letters with at least three blank columns between them,
  // so every row has at least three blanks between one letter and the next.
  struct Span {
    int from, to;
  };
  std::vector<Span> letters;
  for (int c = 1; c < static_cast<int>(upright.size()); ++c) {
    if (!upright[static_cast<size_t>(c)]) continue;
    if (letters.empty() || letters.back().to != c - 1) letters.push_back({c, c});
    letters.back().to = c;
  }
  ASSERT_EQ(letters.size(), 5u);
  EXPECT_EQ(letters.front().from, 11);
  for (size_t i = 1; i < letters.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(letters[i].from - letters[i - 1].to - 1, 3);
  }
  // Nothing outside rows 5 to 11 between the frame's sides is a block.
  for (int r = 2; r <= 23; ++r) {
    if (r >= 5 && r <= 11) continue;
    for (int c = 2; c <= 78; ++c) EXPECT_FALSE(isBlock(r, c)) << r << "," << c;
  }
}

TEST(Intro, EnvironmentScreenRows) {
  IntroRun run;
  const Screen& s = run.atPause(1);
  EXPECT_EQ(Picture(s, 1, 25),
            (Rows{
                "",
                "",
                "",
                "",
                "  For a long time,  a  house has  been considered  a safe  and secure place.",
                "  This was true until 1970. In the seventies, houses were  better  insulated",
                "  against the heat and cold.  The direct  consequence  of this insulation is",
                "  that houses have higher concentration of many gases, odors, and moisture.",
                "",
                "  People often have health problems caused  by this concentration phenomena.",
                "  This program  will help you  diagnose and  find solutions  to most  of the",
                "  environmental problems in your house.",
                "",
                "  The long-term  consequences  of  this  problem on  our health are unknown.",
                "  However,  research  has proven  that this problem has  particularly  acute",
                "  effects on the health of certain types of people: children, hypersensitive",
                "  sensitive people, persons with allergies, elderly people,  and persons li-",
                "  ving with someone who smokes...",
                "",
                "        To continue, please press the ENTER key.",
                "",
                "",
                "",
                "",
                "",
            }));
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(s.rowStyle(r), "3/1 x80") << r;  // the whole screen
  EXPECT_EQ(s.cursorRow(), 21);  // a whole-line pause: no "? "
  EXPECT_EQ(s.cursorCol(), 1);
}

TEST(Intro, OfferScreenRows) {
  IntroRun run;
  const Screen& s = run.atPause(2);
  const std::string bar(80, '#');
  EXPECT_EQ(Picture(s, 1, 25),
            (Rows{
                bar,
                "This program may:",
                "",
                "  -        Immediately  PRODUCE a  summary  environmental  report.  You  must",
                "           correctly  answer  a   questionnaire,   and   this  program   will",
                "           analyse your answers to find most of your  environmental problems.",
                "                                                                         FREE",
                "",
                "  - NEXT, if you want,",
                "",
                "           ORDER  by mail a  complete report of the quality of your  personal",
                "           environment which means that  you'll mail various documents to  us",
                "           for our laboratories to analyse.",
                "           After about  three weeks,  you  will receive a  complete listing of",
                "           the problems  we found,  pertinent  advice,  and  many suggestions.",
                "           These suggestions will help you improve your personal  environment.",
                "                                                                     NOT FREE",
                "           (You need a formatted disk in drive A: to complete this part)",
                "",
                "",
                "Please press the ENTER key to continue.",
                "",
                bar,
                "",
                "",
            }));
  EXPECT_EQ(s.rowText(7).find_last_not_of(' ') + 1, 77u);   // FREE
  EXPECT_EQ(s.rowText(17).find_last_not_of(' ') + 1, 77u);  // NOT FREE
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(s.rowStyle(r), "3/1 x80") << r;
  EXPECT_EQ(s.cursorRow(), 21);  // a whole-line pause: no "? "
  EXPECT_EQ(s.cursorCol(), 50);
}

TEST(Intro, NoteScreenStaysAfterTheEnd) {
  IntroRun run;
  const Rows note = {
      "             NOTE that to continue, you need a working printer",
      "                      and a formatted disk in drive A",
      "          to have the short report on your personal environment !",
      "",
      "                  Please press the ENTER key to continue?",
  };
  Rows atPause(9, "");
  atPause.insert(atPause.end(), note.begin(), note.end());
  atPause.resize(25, "");
  EXPECT_EQ(Picture(run.atPause(3), 1, 25), atPause);
  EXPECT_EQ(run.atPause(3).cursorCol(), 59);  // "? " follows "continue"
  // RunIntro returned after the fourth ENTER: nothing more is drawn, no closing screen.
  EXPECT_EQ(Picture(run.screen, 1, 25), atPause);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(run.screen.rowStyle(r), "3/1 x80") << r;
  EXPECT_EQ(run.screen.cursorRow(), 15);
  EXPECT_EQ(run.screen.cursorCol(), 1);
  EXPECT_EQ(run.keys.linesRead(), 4u);
}

// The pauses of the title and the note read an item, so a comma asks again; those of the
// environment and offer screens take the whole line. Any accepted reply is ignored.
TEST(Intro, TitleAndNotePausesRedoACommaTheOtherTwoTakeAnyLine) {
  struct Row {
    const char* name;
    std::vector<std::string> lines;
    int refused;  // the pause (from 0) whose first reply gives "Redo from start", or -1
  } rows[] = {
      {"comma at the title", {"A,B", "", "", "", ""}, 0},
      {"comma on the environment screen", {"", "A,B", "", ""}, -1},
      {"comma on the offer screen", {"", "", ",", ""}, -1},
      {"comma at the note", {"", "", "", "NO, THANKS", ""}, 3},
      {"text, quotes and blanks", {"HELLO", "\"X, Y\"", "   ", "\"X, Y\""}, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ConsoleFixture f;
    f.type(row.lines);
    ASSERT_NO_THROW(RunIntro(f.console));
    EXPECT_EQ(f.keys.linesRead(), row.lines.size());
    if (row.refused < 0) continue;
    // The pause asked again: "Redo from start" on its own row, "? " below it.
    const Screen& again = f.keys.screenAtLine(static_cast<size_t>(row.refused) + 1);
    EXPECT_EQ(again.rowText(again.cursorRow() - 1).substr(0, 15), "Redo from start");
    EXPECT_EQ(again.rowText(again.cursorRow()).substr(0, 3), "?  ");
    EXPECT_EQ(again.cursorCol(), 3);
  }
}

TEST(Intro, RedoFromStartAtTheTitleScrollsTheWholeScreen) {
  // Rows 1 to 24 are the window: the line after the pause on row 23 is row 24, and the one after
  // "Redo from start" scrolls everything up by one.
  ConsoleFixture f;
  f.type({"A,B", "", "", "", ""});
  RunIntro(f.console);
  const Rows again = Picture(f.keys.screenAtLine(1), 1, 25);
  EXPECT_EQ(again[0],
            "#                                                                             #");
  EXPECT_EQ(again[21],
            "#   Press the ENTER key to continue.             ? A,B                        #");
  EXPECT_EQ(again[22],
            "Redo from start################################################################");
  EXPECT_EQ(again[23], "?");
  EXPECT_EQ(again[24], "");
}

}  // namespace
}  // namespace holventa
