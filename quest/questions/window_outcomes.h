// Refusal tables that show the whole question window: for each typed answer, the 15 rows the user
// sees at the next prompt (so a correction left above the question, or wiped by it, shows), and
// the fields as they stand then.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "quest/questions/section_fixture.h"

namespace holventa {

inline const std::string kRunEnded = "(run ended)";

// The window at the prompt the run waits at, or how the section ended.
inline Rows WindowAfter(const SectionRun& r) {
  if (r.closed) return {kRunEnded};
  if (r.ended) return {kSectionEnded};
  return r.windowAtLine(r.keys.linesRead() - 1);
}

struct WindowOutcome {
  const char* name;
  std::vector<std::string> lines;  // up to and including the answer under test
  Rows next;                       // WindowAfter the lines
  std::function<void(const AnswerSheet&)> stored = {};
  SheetSetup setup = {};
};

inline void CheckWindowOutcomes(Section section, const SheetSetup& common,
                                const std::vector<WindowOutcome>& rows) {
  for (const WindowOutcome& row : rows) {
    SCOPED_TRACE(row.name);
    RunRow(section, common, row.setup, row.lines, [&](const SectionRun& r) {
      EXPECT_EQ(WindowAfter(r), row.next);
      if (row.stored) row.stored(r.sheet);
    });
  }
}

}  // namespace holventa
