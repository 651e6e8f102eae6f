/*
 * Admits or refuses an address, first by the places already held, then by a per-address allowance
 * that time grows back. Asking spends nothing; only took() charges the address, so a refusal costs
 * it nothing.
 */
#include "web/admission.h"

#include <algorithm>

namespace holventa::web {

AddressAllowance::AddressAllowance(double most, double perMinute)
    : most_(most), perMinute_(perMinute) {}

// What is left of an address's allowance, grown back since it was last used.
double AddressAllowance::left(Budget& budget, Clock::time_point now) const {
  // A time no later than the last one leaves the budget as it is, so growth is never negative or
  // counted twice.
  if (now > budget.at) {
    const double minutes = std::chrono::duration<double>(now - budget.at).count() / 60.0;
    budget.left = std::min(most_, budget.left + perMinute_ * minutes);
    budget.at = now;
  }
  return budget.left;
}

bool AddressAllowance::has(const std::string& address, Clock::time_point now) {
  const auto it = addresses_.find(address);
  // An unseen address counts as having the full allowance, and asking does not store it.
  return it == addresses_.end() ? most_ >= 1.0 : left(it->second, now) >= 1.0;
}

void AddressAllowance::use(const std::string& address, Clock::time_point now) {
  auto [it, added] = addresses_.try_emplace(address, Budget{most_, now});
  left(it->second, now);
  it->second.left -= 1.0;
  // Sweeping the whole map only when a new address brings its size to a multiple of 1024 keeps
  // most calls cheap.
  if (added && addresses_.size() % 1024 == 0) forget(now);
}

// An address whose allowance has all grown back is as good as one never seen.
void AddressAllowance::forget(Clock::time_point now) {
  for (auto it = addresses_.begin(); it != addresses_.end();) {
    it = left(it->second, now) >= most_ ? addresses_.erase(it) : std::next(it);
  }
}

// perMinute is both the cap and the growth rate: with 6, six may come at once, then one more every
// 10 seconds.
Admission::Admission(int mostInterviews, int perMinute)
    : most_(static_cast<size_t>(std::max(mostInterviews, 0))),
      limited_(perMinute > 0),
      perAddress_(perMinute, perMinute) {}

Admission::Verdict Admission::ask(const std::string& address, size_t holdingPlaces,
                                  Clock::time_point now) {
  if (holdingPlaces >= most_) return Verdict::kFull;
  if (limited_ && !perAddress_.has(address, now)) return Verdict::kTooMany;
  return Verdict::kAdmit;
}

void Admission::took(const std::string& address, Clock::time_point now) {
  if (limited_) perAddress_.use(address, now);
}

}  // namespace holventa::web
