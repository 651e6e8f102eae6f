// A question section on a scripted console, for the sections' tests: the frame drawn, a sheet set
// as the earlier sections would leave it, the typed lines, and what the user saw at each prompt.
// A script may stop short of the section's end: the run then stops at the next prompt (the
// keyboard ends the run there), which is how a table row shows the question that follows.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "console/ends.h"
#include "quest/sheet/answer_sheet.h"
#include "testing/console_fixture.h"

namespace holventa {

using Rows = std::vector<std::string>;
using Section = void (*)(Console&, AnswerSheet&);
using SheetSetup = std::function<void(AnswerSheet&)>;

// `lines` followed by `more`: a script built from a path and the answers under test.
inline std::vector<std::string> With(std::vector<std::string> lines,
                                     const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// The standard screens as their rows show them.
inline const Rows kCapitalHint = {
    "       Only answer with a CAPITAL LETTER.", " example: Y = Yes, N = No, W = Work, H = Home...",
    "    Possible answers are usually mentioned between brackets (  )", ""};
inline const Rows kNumberHint = {"",
                                 " Answer only with a simple number [example: 1 or 10 or 45 ...]",
                                 " Don't use any commas, ``,'' in the answer", ""};
inline const Rows kRarelyOftenHint = {
    "", " Answer with" + std::string(17, ' ') + " 'R' for Rarely (never)",
    std::string(29, ' ') + " 'O' for Often (sometimes)", ""};
inline const Rows kIncorrectLetter = {
    " *** Your answer is incorrect ***", "    Always answer in CAPITAL letters",
    "    example: Y = Yes,  N = No, W = Work, H = Home...",
    "    Possible answers are usually mentioned between brackets (  )",
    "                Try again..."};
inline const Rows kIncorrectNumber = {
    " *** Your answer is incorrect ***",
    "   Always answer with a single number, without using any comma",
    "       example: 10 or 30 or 45...", "                Try again..."};
inline const std::string kCapital = kCapitalHint.front();
inline const std::string kIncorrect = kIncorrectLetter.front();

// The rows of the question window: `top`, then blank rows down to its 15th.
inline Rows Window(Rows top) {
  top.resize(15);
  return top;
}

// What a prompt row shows when the section ended instead of asking again.
inline const std::string kSectionEnded = "(section ended)";

struct SectionRun : ConsoleFixture {
  AnswerSheet sheet;
  bool ended = false;   // the section ran to its end (rather than waiting at a prompt)
  bool closed = false;  // the section ended the run with the closing screen

  explicit SectionRun(const SheetSetup& setup = {}) {
    console.screenFrame();
    if (setup) setup(sheet);
  }

  void run(Section section, const std::vector<std::string>& lines) {
    type(lines);
    try {
      section(console, sheet);
      ended = true;
    } catch (const BreakPressed&) {
      ended = false;
    } catch (const RunEnded&) {
      closed = true;
    }
  }

  // The screen the user saw at the n-th typed line; n = the number of lines typed gives the
  // prompt the run stopped at.
  const Screen& at(size_t n) const { return keys.screenAtLine(n); }
  // The row the cursor stood on at the n-th line, trailing blanks dropped: the prompt answered.
  std::string promptAt(size_t n) const {
    if (n >= keys.linesRead()) return kSectionEnded;
    const Screen& s = at(n);
    return Rows(s, s.cursorRow(), s.cursorRow()).front();
  }
  // The top row of the question window at the n-th line.
  std::string topAt(size_t n) const {
    if (n >= keys.linesRead()) return kSectionEnded;
    return windowAtLine(n).front();
  }
};

// A field of the sheet and the value it should hold.
struct Stored {
  Stored(std::string AnswerSheet::*f, std::string v) : field(f), value(std::move(v)) {}
  Stored(float AnswerSheet::*f, float v) : field(f), value(v) {}

  void check(const AnswerSheet& sheet) const {
    if (const auto* text = std::get_if<std::string AnswerSheet::*>(&field)) {
      EXPECT_EQ(sheet.**text, std::get<std::string>(value));
    } else {
      EXPECT_EQ(sheet.*std::get<float AnswerSheet::*>(field), std::get<float>(value));
    }
  }

  std::variant<std::string AnswerSheet::*, float AnswerSheet::*> field;
  std::variant<std::string, float> value;
};

// One answer and what follows it: the lines typed up to it, then the window's top row and the
// prompt row where the run waits next, and the fields as they stand then.
struct Outcome {
  const char* name;
  std::vector<std::string> lines;
  std::string top;     // top row of the window at the next prompt
  std::string prompt;  // the next prompt's row, or kSectionEnded
  std::vector<Stored> stored;
  SheetSetup setup = {};
};

// One row of a refusal table: a fresh sheet set up by `common`, then by the row's own `setup`, the
// section run on the typed lines (which must all be read), then the row's checks on the run.
inline void RunRow(Section section, const SheetSetup& common, const SheetSetup& setup,
                   const std::vector<std::string>& lines,
                   const std::function<void(const SectionRun&)>& check) {
  SectionRun r([&](AnswerSheet& s) {
    if (common) common(s);
    if (setup) setup(s);
  });
  r.run(section, lines);
  EXPECT_TRUE(r.keys.finished()) << "the section ended before the script";
  check(r);
}

inline void CheckOutcomes(Section section, const SheetSetup& common,
                          const std::vector<Outcome>& rows) {
  for (const Outcome& row : rows) {
    SCOPED_TRACE(row.name);
    RunRow(section, common, row.setup, row.lines, [&](const SectionRun& r) {
      EXPECT_EQ(r.topAt(row.lines.size()), row.top);
      EXPECT_EQ(r.promptAt(row.lines.size()), row.prompt);
      for (const Stored& stored : row.stored) stored.check(r.sheet);
    });
  }
}

}  // namespace holventa
