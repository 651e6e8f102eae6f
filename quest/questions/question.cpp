/*
 * Runs each question through one shared loop that repeats until the answer passes its test. The
 * public functions differ only in how they read and check.
 */
#include "quest/questions/question.h"

#include <algorithm>

#include "console/rounding.h"

namespace holventa {
namespace {

// Steps left empty are skipped, since calling an empty std::function would throw.
template <typename T, typename Read, typename Test>
T Loop(Console& c, const Question& q, Read read, Test test) {
  if (q.once) q.once(c);
  for (;;) {
    if (q.screen) q.screen(c);
    T answer = read(c, q.prompt);
    if (test(answer)) return answer;
    if (q.correction) q.correction(c);
  }
}

}  // namespace

// The step owns its text, so it can outlive the caller's string.
Step Say(std::string text) {
  return [text = std::move(text)](Console& c) { c.line(text); };
}

std::string AskLetter(Console& c, const Question& q,
                      std::initializer_list<std::string_view> accepted) {
  // The match is exact, so case and blanks count.
  return AskText(c, q, [&](const std::string& answer) {
    return std::find(accepted.begin(), accepted.end(), answer) != accepted.end();
  });
}

std::string AskText(Console& c, const Question& q,
                    const std::function<bool(const std::string&)>& test) {
  return Loop<std::string>(
      c, q, [](Console& con, const std::string& p) { return con.ask(p); }, test);
}

float AskNumber(Console& c, const Question& q, const std::function<bool(float)>& test) {
  return Loop<float>(
      c, q, [](Console& con, const std::string& p) { return con.askNumber(p); }, test);
}

float AskWholeNumber(Console& c, const Question& q, const std::function<bool(float)>& test) {
  // Cutting comes first: 140.9 passes a limit of 140, and 0.5 fails a minimum of 1.
  return Loop<float>(
      c, q, [](Console& con, const std::string& p) { return Floor(con.askNumber(p)); }, test);
}

}  // namespace holventa
