// holquest: the home-environment health questionnaire.
#include "console/terminal.h"
#include "quest/interview.h"

int main() {
  return holventa::RunOnTerminal("holquest", [](holventa::Console& c) {
    holventa::AnswerSheet sheet;
    holventa::RunInterview(c, sheet);
  });
}
