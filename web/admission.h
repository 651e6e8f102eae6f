// Who may start a new interview: the places holweb has (--interviews) and the new interviews one
// client address may start a minute (--per-address). Pure code: the caller gives the time and
// the interviews that hold a place now. A visitor is asked before its WebSocket handshake (so
// that it gets an answer in HTTP) and takes its place once the handshake has succeeded.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <string>

namespace holventa::web {

class Admission {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Verdict { kAdmit, kFull, kTooMany };

  // `perMinute` 0: no limit for an address.
  Admission(int mostInterviews, int perMinute);

  Verdict ask(const std::string& address, size_t holdingPlaces, Clock::time_point now);
  // An interview started for `address`: one of its new interviews is used.
  void took(const std::string& address, Clock::time_point now);
  // The addresses remembered (each one that started an interview in the last minute or so).
  size_t remembered() const { return addresses_.size(); }

 private:
  struct Budget {
    double left;
    Clock::time_point at;
  };
  double left(Budget& budget, Clock::time_point now) const;
  void forget(Clock::time_point now);

  size_t most_;
  double perMinute_;
  std::map<std::string, Budget> addresses_;
};

}  // namespace holventa::web
