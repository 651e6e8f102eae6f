// What holweb keeps of a session: the record in its folder that a holweb started again takes it
// up by (holweb.session), and the screen a page that comes back is sent. Pure code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace holventa::web {

// What a record keeps of the token: version 2 its SHA-256; version 1, which the holweb before an
// upgrade wrote, its SHA-1 (a session taken up from one keeps it until its page names the token).
enum class TokenDigest { kSha256, kSha1 };

// holweb.session, one "NAME VALUE" a line:
//   holweb-session 2    (1: the token's hash is its SHA-1)
//   token SHA256        the SHA-256 of the session's token (never the token itself), in hex
//   id ID               the downloads' name
//   last-key SECONDS    the wall clock of the last key (the idle time counts from it)
//   ended SECONDS STATUS   once the interview has ended: when, and its exit status
//   return SHA256       from its first answer until its end: the SHA-256 of its return code
//                       (web/return_code.h), in hex, never the code itself
struct KeptSession {
  std::string tokenHash, id;
  std::int64_t lastKey = 0;
  std::optional<std::int64_t> ended;
  std::string status;
  std::string returnHash;  // "": no code (nothing answered yet, or ended)
  TokenDigest digest = TokenDigest::kSha256;
  bool operator==(const KeptSession&) const = default;
};

std::string FormatKept(const KeptSession& kept);
// Nothing for a record that is cut short, damaged, or not one holweb wrote.
std::optional<KeptSession> ParseKept(std::string_view text);

// A name as holweb makes them (letters, digits, '.', '-', '_'): nothing else reaches an address.
bool PlainName(std::string_view name);

// The screen the program's messages `drawn` leave, as the messages that draw it whole (the
// protocol's first line, every cell, the cursor).
std::string WholeScreen(std::string_view drawn);

// The program's messages as a page that comes back needs them: what was drawn since the screen
// was last drawn whole, and whether the program waits for a key. However long the interview,
// what it holds stays within a bound: past it, it is drawn whole again.
class ScreenRecord {
 public:
  static constexpr size_t kMostKept = 64 * 1024;

  explicit ScreenRecord(std::string drawn = {}) : drawn_(std::move(drawn)) {}
  // Whole lines of the program's.
  void add(std::string_view lines);
  // The messages that show a page the screen as it stands.
  const std::string& replay() const { return drawn_; }
  void clear() { drawn_.clear(); }

 private:
  std::string drawn_;
};

}  // namespace holventa::web
