/*
 * Loads a terminfo entry, looks up its key capabilities by name and copies their sequences out
 * before freeing it.
 */
#include "tests/e2e/terminfo_keys.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace holventa::e2e {

std::optional<std::map<std::string, std::string>> TerminfoKeys(const char* term) {
  int err = 0;
  // With a null error pointer, setupterm would end the program on failure instead of returning.
  if (setupterm(term, STDERR_FILENO, &err) != OK) return std::nullopt;
  std::map<std::string, std::string> keys;
  auto add = [&keys](const std::string& name) {
    const char* seq = tigetstr(name.c_str());
    // tigetstr returns -1 for a name that is no string capability, null for an absent one.
    if (seq != nullptr && seq != reinterpret_cast<char*>(-1) && *seq != '\0') keys[name] = seq;
  };
  for (int i = 0; strnames[i] != nullptr; ++i) {
    const std::string name = strnames[i];
    // key_mouse is the start of a mouse report, which is never asked for.
    if (name.size() > 1 && name[0] == 'k' && name != "kmous") add(name);
  }
  // strnames holds only the standard names, so the extended ones are built here: kLFT and 5 give
  // kLFT5.
  for (const char* base :
       {"kDC", "kDN", "kEND", "kHOM", "kIC", "kLFT", "kNXT", "kPRV", "kRIT", "kUP", "kFND"}) {
    for (const char* modifier : {"3", "4", "5", "6", "7"}) add(base + std::string(modifier));
  }
  del_curterm(cur_term);
  return keys;
}

}  // namespace holventa::e2e
