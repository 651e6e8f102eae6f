#include "web/admission.h"

#include <algorithm>

namespace holventa::web {

Admission::Admission(int mostInterviews, int perMinute)
    : most_(static_cast<size_t>(std::max(mostInterviews, 0))), perMinute_(perMinute) {}

// What is left of an address's new interviews: a minute's worth, growing back over a minute.
double Admission::left(Budget& budget, Clock::time_point now) const {
  if (now > budget.at) {
    const double minutes = std::chrono::duration<double>(now - budget.at).count() / 60.0;
    budget.left = std::min(perMinute_, budget.left + perMinute_ * minutes);
    budget.at = now;
  }
  return budget.left;
}

Admission::Verdict Admission::ask(const std::string& address, size_t holdingPlaces,
                                  Clock::time_point now) {
  if (holdingPlaces >= most_) return Verdict::kFull;
  if (perMinute_ <= 0) return Verdict::kAdmit;
  const auto it = addresses_.find(address);
  if (it != addresses_.end() && left(it->second, now) < 1.0) return Verdict::kTooMany;
  return Verdict::kAdmit;
}

void Admission::took(const std::string& address, Clock::time_point now) {
  if (perMinute_ <= 0) return;
  auto [it, added] = addresses_.try_emplace(address, Budget{perMinute_, now});
  left(it->second, now);
  it->second.left -= 1.0;
  if (added && addresses_.size() % 1024 == 0) forget(now);
}

// An address whose new interviews have all grown back is as good as one never seen.
void Admission::forget(Clock::time_point now) {
  for (auto it = addresses_.begin(); it != addresses_.end();) {
    it = left(it->second, now) >= perMinute_ ? addresses_.erase(it) : std::next(it);
  }
}

}  // namespace holventa::web
