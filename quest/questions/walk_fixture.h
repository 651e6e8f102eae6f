// A question section walked on a scripted console, for the sections' tests: the frame drawn, the
// sheet as the earlier sections leave it, the typed lines, and the window at each prompt. A
// script may stop short of the section's end: the keyboard then ends the run at the next prompt,
// and the window at that prompt shows which question follows.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/console_fixture.h"
#include "console/ends.h"
#include "quest/sheet/answer_sheet.h"

namespace holventa::walk {

using Rows = std::vector<std::string>;
using Section = void (*)(Console&, AnswerSheet&);
using SheetCheck = std::function<void(const AnswerSheet&)>;

// `lines` followed by `more`.
inline std::vector<std::string> With(std::vector<std::string> lines,
                                     const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

inline Rows operator+(Rows a, const Rows& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The 15 rows of the question window: `top`, then blank rows.
inline Rows Window(Rows top) {
  top.resize(15);
  return top;
}

// The standard screens as the window shows them.
inline const Rows kCapitalHint = {
    "       Only answer with a CAPITAL LETTER.", " example: Y = Yes, N = No, W = Work, H = Home...",
    "    Possible answers are usually mentioned between brackets (  )", ""};
inline const Rows kNumberHint = {"",
                                 " Answer only with a simple number [example: 1 or 10 or 45 ...]",
                                 " Don't use any commas, ``,'' in the answer", ""};
inline const Rows kIncorrectLetter = {
    " *** Your answer is incorrect ***", "    Always answer in CAPITAL letters",
    "    example: Y = Yes,  N = No, W = Work, H = Home...",
    "    Possible answers are usually mentioned between brackets (  )",
    "                Try again..."};

// What the window "shows" when the section ran to its end instead of asking again.
inline const Rows kSectionEnded = {"(section ended)"};
inline const Rows kRunEnded = {"(run ended)"};

struct Walk : ConsoleFixture {
  AnswerSheet sheet;
  enum class End { kWaiting, kSectionDone, kClosed } end = End::kWaiting;

  Walk() { console.screenFrame(); }

  void run(Section section, const std::vector<std::string>& lines) {
    type(lines);
    try {
      section(console, sheet);
      end = End::kSectionDone;
    } catch (const BreakPressed&) {
      end = End::kWaiting;
    } catch (const RunEnded&) {
      end = End::kClosed;
    }
  }

  // The window at the prompt the walk stopped at (after every typed line).
  walk::Rows next() const {
    if (end == End::kSectionDone) return kSectionEnded;
    if (end == End::kClosed) return kRunEnded;
    return windowAtLine(keys.linesRead() - 1);
  }
};

// One typed answer and what follows it: the lines typed up to and including it, the window at
// the next prompt (or the section's end), and the fields as they stand then.
struct Outcome {
  const char* name;
  std::vector<std::string> lines;
  Rows next;
  SheetCheck stored = {};
  std::function<void(AnswerSheet&)> setup = {};
};

inline void CheckOutcomes(Section section, const std::function<void(AnswerSheet&)>& common,
                          const std::vector<Outcome>& rows) {
  for (const Outcome& row : rows) {
    SCOPED_TRACE(row.name);
    Walk w;
    if (common) common(w.sheet);
    if (row.setup) row.setup(w.sheet);
    w.run(section, row.lines);
    EXPECT_TRUE(w.keys.finished()) << "the section ended before the script";
    EXPECT_EQ(w.next(), row.next);
    if (row.stored) row.stored(w.sheet);
  }
}

}  // namespace holventa::walk
