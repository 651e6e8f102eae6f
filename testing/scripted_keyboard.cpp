/*
 * Queues keys and hands them out one at a time; nextKey() saves the screen whenever the key before
 * was ENTER.
 */
#include "testing/scripted_keyboard.h"

#include "console/ends.h"

namespace holventa {

ScriptedKeyboard::ScriptedKeyboard(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) type(line);
}

void ScriptedKeyboard::type(std::string_view line) {
  for (char c : line) keys_.push_back(Key{Key::kChar, static_cast<std::uint8_t>(c)});
  keys_.push_back(Key{Key::kEnter, 0});
}

void ScriptedKeyboard::press(Key key) {
  keys_.push_back(key);
}

Key ScriptedKeyboard::nextKey(Screen& screen) {
  // Saved before the check for an empty script, so a prompt that meets its end is kept and counted
  // too.
  if (atLineStart_) screens_.push_back(screen);
  if (keys_.empty()) throw BreakPressed{129};
  const Key key = keys_.front();
  keys_.pop_front();
  atLineStart_ = key.kind == Key::kEnter;
  return key;
}

bool ScriptedKeyboard::keyWaiting(int waitMs) {
  if (typedAhead_ && !keys_.empty()) return true;
  waitedMs_ += waitMs;
  return false;
}

}  // namespace holventa
