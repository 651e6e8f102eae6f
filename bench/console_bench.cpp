// The in-process cost of one screen update: the first section's question screens, as the real
// questions (AskIdentity) write them with the answers typed by the scripted keyboard, into the
// 80x25 model through Console, and one Terminal present (the cells the model marked as changed
// handed to ncursesw, its refresh sending what differs) onto a pseudo-terminal that a thread
// drains.
//
//   ./build/release/bench/console_bench
#include <benchmark/benchmark.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "console/clock.h"
#include "console/console.h"
#include "console/ends.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "devices/terminal.h"
#include "quest/questions/identity.h"
#include "quest/sheet/answer_sheet.h"
#include "testing/scripted_clock.h"
#include "testing/scripted_keyboard.h"

namespace holventa {
namespace {

// The answers to the first section's nine prompts (name to gender), a user in Canada.
const std::vector<std::string> kIdentityAnswers = {
    "JOHN SMITH", "12 MAIN STREET", "MONTREAL", "QUEBEC", "H3C 3J7", "C", "N", "1000000", "M"};
constexpr int kIdentityPrompts = 9;

// The scripted keyboard, with `terminal` (when given) shown each time a prompt waits for its
// answer; the keys of an answer come together, as typed ahead, and are all taken before the
// next present, as on the terminal.
class PresentAtEachPrompt : public Keyboard {
 public:
  PresentAtEachPrompt(ScriptedKeyboard& keys, Terminal* terminal)
      : keys_(keys), terminal_(terminal) {}
  Key nextKey(Screen& screen) override {
    const size_t lines = keys_.linesRead();
    const Key key = keys_.nextKey(screen);
    if (terminal_ != nullptr && keys_.linesRead() != lines) terminal_->show(screen);
    return key;
  }
  void show(Screen& screen) override { keys_.show(screen); }
  bool keyWaiting(int waitMs) override { return keys_.keyWaiting(waitMs); }

 private:
  ScriptedKeyboard& keys_;
  Terminal* terminal_;
};

// The first section on `screen`, from a cleared window to the gender question answered.
void IdentitySection(Screen& screen, Terminal* terminal) {
  ScriptedKeyboard keys(kIdentityAnswers);
  PresentAtEachPrompt keyboard(keys, terminal);
  ScriptedClock clock;
  Console c(screen, keyboard, clock);
  AnswerSheet sheet;
  RandomGenerator random;
  c.clear();
  AskIdentity(c, sheet, random);
}

// Time per question screen: the section's time over its prompts.
void PerQuestionScreen(benchmark::State& state) {
  state.counters["per_screen"] = benchmark::Counter(
      kIdentityPrompts, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The nine question screens written into the model, the typed answers echoed (and the scripted
// keyboard's copy of the screen at each prompt).
void BM_QuestionScreensIntoModel(benchmark::State& state) {
  Screen screen;
  ScriptedKeyboard frame;
  ScriptedClock clock;
  Console(screen, frame, clock).screenFrame();
  for (auto _ : state) {
    IdentitySection(screen, nullptr);
    benchmark::DoNotOptimize(screen.cell(Screen::kRows, Screen::kCols));
    benchmark::ClobberMemory();
  }
  PerQuestionScreen(state);
}
BENCHMARK(BM_QuestionScreensIntoModel);

// Standard input and output on a fresh 80x25 pseudo-terminal for as long as it lives, its output
// read and thrown away by a thread; the benchmark's own output and signal handlers come back
// afterwards.
class OnPseudoTerminal {
 public:
  OnPseudoTerminal() {
    winsize ws{};
    ws.ws_row = Screen::kRows;
    ws.ws_col = Screen::kCols;
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) {
      throw std::runtime_error("openpty failed");
    }
    reader_ = std::thread([fd = master_] {
      char buf[4096];
      while (read(fd, buf, sizeof buf) > 0) {
      }
    });
    std::cout.flush();
    std::fflush(stdout);
    savedIn_ = dup(STDIN_FILENO);
    savedOut_ = dup(STDOUT_FILENO);
    dup2(slave_, STDIN_FILENO);
    dup2(slave_, STDOUT_FILENO);
    for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], nullptr, &saved_[i]);
  }
  ~OnPseudoTerminal() {
    std::fflush(stdout);
    dup2(savedIn_, STDIN_FILENO);
    dup2(savedOut_, STDOUT_FILENO);
    close(savedIn_);
    close(savedOut_);
    for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &saved_[i], nullptr);
    close(slave_);  // the reader sees the end and stops
    reader_.join();
    close(master_);
  }
  OnPseudoTerminal(const OnPseudoTerminal&) = delete;
  OnPseudoTerminal& operator=(const OnPseudoTerminal&) = delete;

 private:
  static constexpr std::array<int, 5> kSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH};
  int master_ = -1, slave_ = -1, savedIn_ = -1, savedOut_ = -1;
  std::array<struct sigaction, kSignals.size()> saved_{};
  std::thread reader_;
};

// One typed key at the first prompt, as AskIdentity leaves it: a single cell and the cursor
// change between two presents (the key, then the key taken back).
void BM_TerminalPresentOneKey(benchmark::State& state) {
  OnPseudoTerminal pty;
  Terminal terminal;
  Screen screen;
  ScriptedKeyboard none;  // the first prompt reads from a closed input
  ScriptedClock clock;
  Console c(screen, none, clock);
  c.screenFrame();
  AnswerSheet sheet;
  RandomGenerator random;
  try {
    AskIdentity(c, sheet, random);
  } catch (const BreakPressed&) {
  }
  terminal.show(screen);
  bool second = false;
  for (auto _ : state) {
    if (second) {
      screen.setCursor(screen.cursorRow(), screen.cursorCol() - 1, false);
      screen.poke(screen.cursorRow(), screen.cursorCol(), ' ');
    } else {
      c.text("J");
    }
    terminal.show(screen);
    second = !second;
  }
  terminal.restore(screen);
}
BENCHMARK(BM_TerminalPresentOneKey);

// A present at each of the section's question screens: what changed since the last prompt (a
// line and its prompt, or a window cleared and written anew, as for the country menu). The
// figure includes the model's writes (BM_QuestionScreensIntoModel).
void BM_TerminalPresentQuestionScreen(benchmark::State& state) {
  OnPseudoTerminal pty;
  Terminal terminal;
  Screen screen;
  ScriptedKeyboard frame;
  ScriptedClock clock;
  Console(screen, frame, clock).screenFrame();
  terminal.show(screen);
  for (auto _ : state) IdentitySection(screen, &terminal);
  terminal.restore(screen);
  PerQuestionScreen(state);
}
BENCHMARK(BM_TerminalPresentQuestionScreen);

}  // namespace
}  // namespace holventa

int main(int argc, char** argv) {
  // The terminal the presents are drawn for, whatever this benchmark runs in.
  setenv("TERM", "xterm-256color", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  unsetenv("LINES");
  unsetenv("COLUMNS");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
