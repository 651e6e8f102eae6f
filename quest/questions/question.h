// The one question loop of the interview. Most questions run an opening step once, then repeat:
// their lines and prompt, the read, the check, and on a refused answer a correction before they
// come again. A question states only what differs: what is written once, what is written at each
// try, the prompt, the test and the correction.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "console/console.h"

namespace holventa {

using Step = std::function<void(Console&)>;

struct Question {
  Step once;    // written once: the part a refused answer does not return to
  Step screen;  // written at each try, up to the prompt (the step a refusal returns to)
  std::string prompt;
  Step correction;  // after a refused answer; nothing when empty
};

// A correction that is a line of the question's own.
Step Say(std::string text);

// A letter (or any text) answer, accepted when it equals one of `accepted` exactly.
std::string AskLetter(Console& c, const Question& q,
                      std::initializer_list<std::string_view> accepted);
// A text answer accepted by a test of its own.
std::string AskText(Console& c, const Question& q,
                    const std::function<bool(const std::string&)>& test);
// A number answer, tested as typed (held in single precision).
float AskNumber(Console& c, const Question& q, const std::function<bool(float)>& test);
// A number answer cut to its whole part before the test; the whole part is returned.
float AskWholeNumber(Console& c, const Question& q, const std::function<bool(float)>& test);

}  // namespace holventa
