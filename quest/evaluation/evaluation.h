// The evaluation that follows the last question: the price of the complete report by country,
// then the indicator rule base, which turns the answers into the fifteen indicator counters and
// `futureChangeCount`. It shows nothing and reads no input; the summary report prints its result.
#pragma once

#include <string>
#include <vector>

#include "quest/sheet/answer_sheet.h"

namespace holventa {

// Stands for `futureChangeCount` in a rule's list of counters (the indicators are 1 to 15).
inline constexpr int kFutureChangeCount = -1;

struct CounterAmount {
  int counter;  // 1..15, or kFutureChangeCount
  float amount;
};

// One rule of the rule base: when `condition` holds, each counter grows by its amount.
struct IndicatorRule {
  int number;
  bool (*condition)(const AnswerSheet&);
  std::vector<CounterAmount> counters;
};

// Rules 1 to 90 in the order they run.
const std::vector<IndicatorRule>& IndicatorRules();

// Sets `reportPrice` from `country`, sets the fifteen indicators to 0 (not `futureChangeCount`),
// computes `roomsPerPerson` (rooms over household, in single precision) and runs the rule base.
// Runs once per run: a report that starts over prints the same counters.
void Evaluate(AnswerSheet& sheet);

}  // namespace holventa
