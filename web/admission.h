// Who may start a new interview: the places holweb has (--interviews) and the new interviews one
// client address may start a minute (--per-address); and the allowance of one address for any
// such thing (the wrong return codes one address may give too). Pure code: the caller gives the
// time and the interviews that hold a place now. A visitor is asked before its WebSocket
// handshake (so that it gets an answer in HTTP) and takes its place once the handshake has
// succeeded.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <string>

namespace holventa::web {

// For each client address, `most` uses that grow back at `perMinute` a minute.
class AddressAllowance {
 public:
  using Clock = std::chrono::steady_clock;

  AddressAllowance(double most, double perMinute);
  // Whether `address` has a use left now.
  bool has(const std::string& address, Clock::time_point now);
  void use(const std::string& address, Clock::time_point now);
  // The addresses remembered (each one that used some of its allowance not yet grown back).
  size_t remembered() const { return addresses_.size(); }

 private:
  struct Budget {
    double left;
    Clock::time_point at;
  };
  double left(Budget& budget, Clock::time_point now) const;
  void forget(Clock::time_point now);

  double most_, perMinute_;
  std::map<std::string, Budget> addresses_;
};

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
  size_t remembered() const { return perAddress_.remembered(); }

 private:
  size_t most_;
  bool limited_;
  AddressAllowance perAddress_;
};

}  // namespace holventa::web
