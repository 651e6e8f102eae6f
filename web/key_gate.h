// What holweb does with the keys a page sends before they reach the interview's program: the
// rate they may come at, and what becomes of those that come faster. Pure code: the caller
// gives the time and writes what is let through.
//
// A page has an allowance of keys that grows by the key rate each second, up to a few seconds'
// worth and never less than two whole lines (a paste). Keys beyond it are held back, in order,
// and let through as the allowance grows again; past as many held as the allowance holds, they
// are dropped and the page is told how many. A page that has many dropped within a few seconds
// floods: its socket is closed (its interview stays for a page that names its token). Pasted
// text is cut at the line's limit, as the terminal's line editor takes it. CONTROL + BREAK is
// never dropped.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace holventa::web {

class KeyGate {
 public:
  using Clock = std::chrono::steady_clock;

  // The most characters one line of the interview holds (its line editor's limit).
  static constexpr size_t kLongestLine = 255;

  KeyGate(int keysASecond, Clock::time_point now);

  // One line of a page's message. Lines of kinds the program does not read are passed over; a
  // key line with a control character becomes the one key the program refuses.
  void offer(std::string_view line, Clock::time_point now);
  // The key lines that may go to the program now, in the order they came, each without its LF.
  std::vector<std::string> release(Clock::time_point now);
  // When release() has more to give, if anything is held.
  std::optional<Clock::time_point> nextRelease() const;
  // The keys dropped since it was last asked (the page is told of them), and whether the page
  // floods.
  size_t takeDropped();
  bool flooding() const { return flooding_; }
  // The keys held back now.
  size_t held() const { return heldKeys_; }
  // A page that is not the one before (or none): the keys held for the one before are dropped,
  // and the flood's count begins again.
  void newPage();

  // How many keys one allowance holds at a rate.
  static double Allowance(int keysASecond);

 private:
  struct Line {
    std::string text;
    size_t keys;
  };
  void grow(Clock::time_point now);

  double rate_, most_;
  double allowance_;
  double dropDebt_ = 0;
  Clock::time_point last_;
  std::deque<Line> held_;
  size_t heldKeys_ = 0;
  size_t dropped_ = 0;
  bool flooding_ = false;
};

}  // namespace holventa::web
