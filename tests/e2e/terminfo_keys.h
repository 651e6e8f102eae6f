// The key sequences a terminal type sends, read from the machine's terminfo. Kept apart from the
// tests: terminfo's header defines names (tab, lines) that the screen model also uses.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace holventa::e2e {

// Capability name -> the bytes of that key, for every key capability the entry gives: the
// standard ones (kf1, kcuu1, khome, kdch1, ...) and the modified keys among the extended ones
// (kLFT5 is Control+Left). Nothing when terminfo holds no such entry.
std::optional<std::map<std::string, std::string>> TerminfoKeys(const char* term);

}  // namespace holventa::e2e
