/*
 * Meters a page's keys: offer sorts, trims and queues each line or drops it, and release hands the
 * queue out in order as far as the allowance goes. Both bring the allowance up to the given time
 * through grow. While lines are held, nextRelease tells the caller when to call release again.
 */
#include "web/key_gate.h"

#include <algorithm>
#include <cmath>

namespace holventa::web {
namespace {

// The characters of UTF-8 `text` (each a key), and the byte where the `most`-th one ends.
size_t Characters(std::string_view text, size_t most, size_t& end) {
  size_t n = 0;
  end = text.size();
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (n == most) {
      end = i;
      return n;
    }
    ++n;
  }
  return n;
}

bool HasControl(std::string_view line) {
  return std::any_of(line.begin(), line.end(), [](char ch) {
    const auto u = static_cast<unsigned char>(ch);
    return u < 32 || u == 127;
  });
}

}  // namespace

double KeyGate::Allowance(int keysASecond) {
  // At 20 keys a second this gives 510, the two lines; at 200 it gives 1000.
  return std::max(5.0 * keysASecond, 2.0 * kLongestLine);
}

// A rate of at least 1 keeps nextRelease from dividing by zero.
KeyGate::KeyGate(int keysASecond, Clock::time_point now)
    : rate_(std::max(keysASecond, 1)),
      most_(Allowance(keysASecond)),
      allowance_(most_),
      last_(now) {}

void KeyGate::grow(Clock::time_point now) {
  if (now <= last_) return;
  const double seconds = std::chrono::duration<double>(now - last_).count();
  allowance_ = std::min(most_, allowance_ + rate_ * seconds);
  // Dropped keys are forgiven at the same pace: a flood is many of them in a few seconds.
  dropDebt_ = std::max(0.0, dropDebt_ - rate_ * seconds);
  last_ = now;
}

void KeyGate::offer(std::string_view line, Clock::time_point now) {
  Line key;
  if (line.starts_with("s ")) {
    if (HasControl(line)) {
      key = {"k refused", 1};
    } else {
      size_t end = 0;
      const size_t n = Characters(line.substr(2), kLongestLine, end);
      if (n == 0) return;
      key = {std::string(line.substr(0, 2 + end)), n};
    }
  } else if (line.starts_with("k ")) {
    key = {HasControl(line) ? std::string("k refused") : std::string(line), 1};
  } else {
    return;
  }
  grow(now);
  const bool brk = key.text == "k break";
  // With most_ at 510 and a full allowance, four lines of 255 fit before a release (1020 keys) and
  // a fifth is dropped. Once the debt passes 510 the page floods, and stays so until newPage.
  if (!brk && static_cast<double>(heldKeys_ + key.keys) > allowance_ + most_) {
    dropped_ += key.keys;
    dropDebt_ += static_cast<double>(key.keys);
    if (dropDebt_ > most_) flooding_ = true;
    return;
  }
  heldKeys_ += key.keys;
  held_.push_back(std::move(key));
}

std::vector<std::string> KeyGate::release(Clock::time_point now) {
  grow(now);
  std::vector<std::string> out;
  while (!held_.empty()) {
    Line& next = held_.front();
    const double cost = static_cast<double>(next.keys);
    // A line costs what it holds; one longer than the allowance goes once the allowance is whole.
    if (allowance_ < std::min(cost, most_) && next.text != "k break") break;
    // A break at the front goes even unpaid, which can take the allowance below zero. Behind a
    // line that waits, it waits too.
    allowance_ -= cost;
    heldKeys_ -= next.keys;
    out.push_back(std::move(next.text));
    held_.pop_front();
  }
  return out;
}

std::optional<KeyGate::Clock::time_point> KeyGate::nextRelease() const {
  if (held_.empty()) return std::nullopt;
  // With 255 keys in front, 55 allowed and a rate of 20, the wait is 10 seconds, counted from
  // last_. The extra millisecond makes up for the cast rounding down.
  const double needed = std::min(static_cast<double>(held_.front().keys), most_) - allowance_;
  const auto wait = std::chrono::duration<double>(std::max(needed, 0.0) / rate_);
  return last_ + std::chrono::duration_cast<Clock::duration>(wait) + std::chrono::milliseconds(1);
}

size_t KeyGate::takeDropped() {
  const size_t n = dropped_;
  dropped_ = 0;
  return n;
}

void KeyGate::newPage() {
  // The allowance is left as it stands, so a reload does not earn a fresh one.
  held_.clear();
  heldKeys_ = 0;
  flooding_ = false;
  dropDebt_ = 0;
}

}  // namespace holventa::web
