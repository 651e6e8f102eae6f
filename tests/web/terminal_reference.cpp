// The terminal's run that the page's run is compared with: holquest in the pseudo-terminal of
// the end-to-end tests, on a fixed clock, answering the interview of the end-to-end whole run
// step by step. In FOLDER it leaves the printed pages (pages.pdf) and drive A: (A/), and it
// writes the steps as JSON on standard output ({"steps": [...], "blink": {...}}): for each, the
// keys typed (CR is ENTER), the text waited for and where the cursor then stands, and the 25 rows
// of the screen as the terminal shows them. "blink" gives, without running them, the keys from
// the start to the skin advice, whose first rows blink (as the terminal e2e test types them).
//
//   terminal_reference HOLQUEST FOLDER > steps.json
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/interview_answers.h"
#include "tests/e2e/pty_session.h"

namespace {

using holventa::e2e::PtySession;

struct Step {
  std::string keys, text;
  int row, col;
};

std::string Json(const std::string& s) {
  std::string out = "\"";
  for (const char ch : s) {
    const auto u = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (u < 32) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace holventa::e2e;
  if (argc != 3) {
    std::fprintf(stderr, "usage: terminal_reference HOLQUEST FOLDER\n");
    return 2;
  }
  const std::string folder = argv[2];
  std::filesystem::create_directories(folder + "/A");
  // The whole run of the end-to-end tests (whole_run.h), with a refused answer on the way.
  const std::vector<Step> steps{
      {"", "Enter your complete name", 10, 44},
      {"JOHN SMITH\r12 MAIN STREET\rMONTREAL\r", "Enter your state", 10, 44},
      {"QUEBEC\rH3C 3J7\rC\rN\r1234567\r", "Enter your gender (M/F)", 10, 33},
      {"m\r", "Incorrect answer !", 12, 33},
      {"M\r", "Enter your age in years (1-140)", 11, 35},
      {kProfileToHouseAnswers, "N  ... No heating system", 13, 3},
      {HeatingToHabits("N"), " Press the enter key ......? ", 11, 30},
      {"\r", "Now, if you want to order a complete report", 9, 62},
      {"\r\rY\rJANE DOE\r1 RUE X\rQUEBEC\rQC\rG1A 0A1\rN\rY\r\r", "disk inserted, press ENTER...",
       19, 41},
      {"\r", "press ENTER to continue...", 17, 45},
      {"\r", "Your envelope must include", 16, 43},
      {"\r", "or Q + ENTER to quit...", 13, 56},
  };
  Launch launch{{"--printer=pdf:pages.pdf", "--drive-a=A"},
                {{"HOLVENTA_FIXED_CLOCK", "2026-03-14 09:26:53"},
                 {"SOURCE_DATE_EPOCH", "1773480413"}},
                folder + "/stderr.txt"};
  PtySession s(argv[1], folder, launch);
  std::string out = "{\"steps\": [\n";
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    s.type(step.keys);
    if (!s.waitForPrompt(step.text, step.row, step.col)) {
      std::fprintf(stderr, "terminal_reference: step %zu: no \"%s\" at %d,%d (cursor %d,%d):\n%s\n", i + 1,
                   step.text.c_str(), step.row, step.col, s.cursorRow(), s.cursorCol(), s.screenText().c_str());
      return 1;
    }
    out += "  {\"keys\": " + Json(step.keys) + ", \"text\": " + Json(step.text) +
           ", \"row\": " + std::to_string(step.row) + ", \"col\": " + std::to_string(step.col) +
           ",\n   \"screen\": [";
    for (int r = 1; r <= 25; ++r) out += (r > 1 ? ",\n     " : "\n     ") + Json(s.row(r));
    out += "]}";
    out += i + 1 < steps.size() ? ",\n" : "\n";
  }
  const std::string skin = HeatingToHabits("Y");
  const std::string toTheAdvice = "JO\r\rMO\r\r\rC\rN\r1\rM\r" + kProfileToHouseAnswers +
                                  skin.substr(0, skin.find("Y\r\rN\r5\r") + 2);
  out += "],\n \"blink\": {\"keys\": " + Json(toTheAdvice) +
         ", \"text\": \"Press the ENTER key to continue.\", \"row\": 10, \"col\": 39}}\n";
  s.type("\r");
  if (const int status = s.waitForExit(); status != 0) {
    std::fprintf(stderr, "terminal_reference: holquest ended with %d\n", status);
    return 1;
  }
  std::fputs(out.c_str(), stdout);
  return 0;
}
