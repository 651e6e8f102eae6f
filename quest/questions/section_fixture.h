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
#include "testing/rows.h"

namespace holventa {

using Section = void (*)(Console&, AnswerSheet&);
using SheetSetup = std::function<void(AnswerSheet&)>;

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

// What a table row shows of the run. An Outcome: the window's top row and the prompt row where
// the run waits next, and the fields as they stand then.
struct Outcome {
  const char* name;
  std::vector<std::string> lines;
  std::string top;     // top row of the window at the next prompt
  std::string prompt;  // the next prompt's row, or kSectionEnded
  std::vector<Stored> stored;
  SheetSetup setup = {};

  void check(const SectionRun& r) const {
    EXPECT_EQ(r.topAt(lines.size()), top);
    EXPECT_EQ(r.promptAt(lines.size()), prompt);
    for (const Stored& s : stored) s.check(r.sheet);
  }
};

inline const std::string kRunEnded = "(run ended)";

// The window at the prompt the run waits at, or how the section ended.
inline Rows WindowAfter(const SectionRun& r) {
  if (r.closed) return {kRunEnded};
  if (r.ended) return {kSectionEnded};
  return r.windowAtLine(r.keys.linesRead() - 1);
}

// A WindowOutcome: the whole question window at the next prompt (so a correction left above the
// question, or wiped by it, shows), and the fields as they stand then.
struct WindowOutcome {
  const char* name;
  std::vector<std::string> lines;  // up to and including the answer under test
  Rows next;                       // WindowAfter the lines
  std::function<void(const AnswerSheet&)> stored = {};
  SheetSetup setup = {};

  void check(const SectionRun& r) const {
    EXPECT_EQ(WindowAfter(r), next);
    if (stored) stored(r.sheet);
  }
};

// The runner of the refusal tables, for rows of either kind. Each row: a fresh sheet set up by
// `common`, then by the row's own `setup`, the section run on the row's typed lines (which must
// all be read), then the row's checks on the run.
template <typename Row>
void CheckRefusalRows(Section section, const SheetSetup& common, const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SectionRun r([&](AnswerSheet& s) {
      if (common) common(s);
      if (row.setup) row.setup(s);
    });
    r.run(section, row.lines);
    EXPECT_TRUE(r.keys.finished()) << "the section ended before the script";
    row.check(r);
  }
}
// A table written in place as one argument: the shape of its rows picks the kind.
inline void CheckRefusals(Section section, const SheetSetup& common,
                          const std::vector<Outcome>& rows) {
  CheckRefusalRows(section, common, rows);
}
inline void CheckRefusals(Section section, const SheetSetup& common,
                          const std::vector<WindowOutcome>& rows) {
  CheckRefusalRows(section, common, rows);
}

}  // namespace holventa
