// The in-process cost of one screen update: writing one question screen into the 80x25 model
// through Console, and one Terminal present (the cells the model marked as changed handed to
// ncursesw, its refresh sending what differs) onto a pseudo-terminal that a thread drains.
//
//   ./build/release/bench/console_bench
#include <benchmark/benchmark.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "console/clock.h"
#include "console/console.h"
#include "console/ends.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "devices/terminal.h"
#include "testing/scripted_clock.h"

namespace holventa {
namespace {

// The screens here are written, never read from.
class NoKeys : public Keyboard {
 public:
  Key nextKey(Screen&) override { throw BreakPressed{129}; }
  void show(Screen&) override {}
};

// holquest's first question as it stands at the first prompt.
void FirstQuestion(Console& c) {
  c.blankLine();
  c.blankLine();
  c.line(Indented(9, "*** Always answer in CAPITAL letters (press the CAPS lock) ***"));
  c.blankLine();
  c.text(Padded("Enter your complete name", 41));
  c.text("? ");
}

// A question screen of the usual kind: the window cleared, a hint, a menu and the prompt.
void CountryMenu(Console& c) {
  c.clear();
  c.msgCapitalHint();
  c.blankLine();
  c.line("Answer with the letter corresponding to your country.");
  c.blankLine();
  c.text("Are you living in:");
  for (std::string_view choice :
       {"Australia         (A)", "United States     (U)", "Canada            (C)",
        "France            (F)", "England           (E)", "Belgium           (B)"}) {
    c.tab(27);
    c.line(choice);
  }
  c.tab(27);
  c.text("AnOther country   (O)");
  c.text("? ");
}

void BM_QuestionScreenIntoModel(benchmark::State& state) {
  Screen screen;
  NoKeys keys;
  ScriptedClock clock;
  Console c(screen, keys, clock);
  c.screenFrame();
  for (auto _ : state) {
    CountryMenu(c);
    benchmark::DoNotOptimize(screen.cell(Screen::kRows, Screen::kCols));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_QuestionScreenIntoModel);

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

// A Terminal on the pseudo-terminal showing a model that `change` alters before every present:
// each present meets the marks of one change. The model's share of the figure is what
// BM_QuestionScreenIntoModel shows; a typed key's is a few nanoseconds.
void PresentEachChange(benchmark::State& state,
                       const std::function<void(Screen&, Console&, bool)>& change) {
  OnPseudoTerminal pty;
  Terminal terminal;
  Screen screen;
  NoKeys keys;
  ScriptedClock clock;
  Console c(screen, keys, clock);
  c.screenFrame();
  FirstQuestion(c);
  terminal.show(screen);
  bool second = false;
  for (auto _ : state) {
    change(screen, c, second);
    terminal.show(screen);
    second = !second;
  }
  terminal.restore(screen);
}

// One typed key: a single cell and the cursor change between two presents (the key, then the key
// taken back).
void BM_TerminalPresentOneKey(benchmark::State& state) {
  PresentEachChange(state, [](Screen& s, Console& c, bool second) {
    if (second) {
      s.setCursor(s.cursorRow(), s.cursorCol() - 1, false);
      s.poke(s.cursorRow(), s.cursorCol(), ' ');
    } else {
      c.text("J");
    }
  });
}
BENCHMARK(BM_TerminalPresentOneKey);

// A new question screen: most of the window changes between two presents (the country menu, then
// the first question again).
void BM_TerminalPresentQuestionScreen(benchmark::State& state) {
  PresentEachChange(state, [](Screen&, Console& c, bool second) {
    if (second) {
      c.clear();
      FirstQuestion(c);
    } else {
      CountryMenu(c);
    }
  });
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
