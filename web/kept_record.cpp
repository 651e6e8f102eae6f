/*
 * Turns a session's record into text and back, and boils drawing messages down to one whole
 * screen. FormatKept and ParseKept share the version headers, which also fix the length of the
 * token's hash, so a change to one needs the same in the other. ScreenRecord::add calls
 * WholeScreen once its text outgrows the bound, and the result is input for the next such round,
 * so it must stay in the program's own message form.
 */
#include "web/kept_record.h"

#include <cctype>
#include <vector>

#include "console/cell_protocol.h"

namespace holventa::web {
namespace {

// The first line of each version, and the length of its token's hash in hexadecimal digits.
struct Version {
  std::string_view header;
  size_t hashDigits;
};
constexpr Version kSha256Version{"holweb-session 2", 64};
constexpr Version kSha1Version{"holweb-session 1", 40};

constexpr const Version& VersionOf(TokenDigest digest) {
  return digest == TokenDigest::kSha1 ? kSha1Version : kSha256Version;
}

std::optional<std::int64_t> Seconds(std::string_view text) {
  // At most 18 digits keep n below 10^18, inside 64 bits, so the sum below cannot overflow. A sign
  // is refused as no digit.
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::int64_t n = 0;
  for (const char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    n = n * 10 + (ch - '0');
  }
  return n;
}

}  // namespace

// No blank, LF or '/' gets through, so an accepted name cannot break a record's line apart.
bool PlainName(std::string_view name) {
  if (name.empty() || name.size() > 128) return false;
  for (const char ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '.' && ch != '-' && ch != '_') {
      return false;
    }
  }
  return true;
}

std::string FormatKept(const KeptSession& kept) {
  std::string out = std::string(VersionOf(kept.digest).header) + "\ntoken " + kept.tokenHash +
                    "\nid " + kept.id + "\nlast-key " + std::to_string(kept.lastKey) + "\n";
  if (kept.ended) out += "ended " + std::to_string(*kept.ended) + " " + kept.status + "\n";
  if (!kept.returnHash.empty()) out += "return " + kept.returnHash + "\n";
  return out;
}

std::optional<KeptSession> ParseKept(std::string_view text) {
  KeptSession kept;
  bool header = false, lastKey = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // cut short
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    // The header has to come first: the digest it sets decides whether a token line needs 64
    // digits or 40.
    if (!header) {
      if (line == kSha1Version.header) {
        kept.digest = TokenDigest::kSha1;
      } else if (line != kSha256Version.header) {
        return std::nullopt;
      }
      header = true;
      continue;
    }
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    const std::string_view name = line.substr(0, blank), value = line.substr(blank + 1);
    if (name == "token" && value.size() == VersionOf(kept.digest).hashDigits && PlainName(value)) {
      kept.tokenHash = value;
    } else if (name == "id" && PlainName(value)) {
      kept.id = value;
    } else if (name == "last-key" && Seconds(value)) {
      kept.lastKey = *Seconds(value);
      lastKey = true;
    } else if (name == "return" && value.size() == 64 &&
               value.find_first_not_of("0123456789abcdef") == std::string_view::npos) {
      kept.returnHash = value;
    } else if (name == "ended") {
      const size_t second = value.find(' ');
      if (second == std::string_view::npos) return std::nullopt;
      const auto when = Seconds(value.substr(0, second));
      const auto status = Seconds(value.substr(second + 1));
      if (!when || !status || *status > 255) return std::nullopt;
      kept.ended = *when;
      kept.status = std::to_string(*status);
    } else {
      // A known name whose value failed its check above lands here too, so one bad line refuses
      // the whole record.
      return std::nullopt;
    }
  }
  // The ended and return lines may be absent, these three may not. last-key has its own flag
  // because 0 is a valid time.
  if (kept.tokenHash.empty() || kept.id.empty() || !lastKey) return std::nullopt;
  return kept;
}

std::string WholeScreen(std::string_view drawn) {
  CellMirror mirror;
  for (size_t at = 0; at < drawn.size();) {
    size_t end = drawn.find('\n', at);
    if (end == std::string_view::npos) end = drawn.size();
    mirror.apply(drawn.substr(at, end - at));
    at = end + 1;
  }
  std::string out = std::string(kCellProtocolHello) + "\n";
  for (int r = 1; r <= Screen::kRows; ++r) {
    const std::string row = mirror.row(r);
    // A character may take several bytes, so the row is cut at its lead bytes; cells[c - 1] is
    // then the character of column c.
    std::vector<std::string> cells;
    for (size_t i = 0; i < row.size();) {
      size_t n = 1;
      while (i + n < row.size() && (static_cast<unsigned char>(row[i + n]) & 0xC0) == 0x80) ++n;
      cells.push_back(row.substr(i, n));
      i += n;
    }
    // Columns that share a look go out as one message: a row whose look changes once, at column
    // 41, gives two, starting at 1 and 41. The inner loop takes at least one cell, so c moves on.
    for (int c = 1; c <= Screen::kCols;) {
      const CellMirror::Look look = mirror.look(r, c);
      out += "t " + std::to_string(r) + " " + std::to_string(c) + " " + std::to_string(look.fg) +
             " " + std::to_string(look.bg) + (look.blink ? " 1 " : " 0 ");
      for (; c <= Screen::kCols && mirror.look(r, c) == look; ++c) out += cells[c - 1];
      out += "\n";
    }
  }
  return out + "c " + std::to_string(mirror.cursorRow()) + " " +
         std::to_string(mirror.cursorCol()) + "\n";
}

void ScreenRecord::add(std::string_view lines) {
  drawn_ += lines;
  if (drawn_.size() <= kMostKept) return;
  // What the program said last of its journal, and of a device it waits on, stands beside the
  // screen: it is kept too.
  std::string journal, device;
  // Read backwards, so the first j or d line met is the latest. A bare one counts as well, or an
  // older text would come back in its place.
  for (size_t end = drawn_.size(); end > 0 && (journal.empty() || device.empty());) {
    // The byte at end - 1 is this line's own LF, so the search starts before it; with end below 2
    // the subtraction would wrap round.
    const size_t before = end >= 2 ? drawn_.rfind('\n', end - 2) : std::string::npos;
    const size_t start = before == std::string::npos ? 0 : before + 1;
    const std::string_view line = std::string_view(drawn_).substr(start, end - start);
    if (journal.empty() && (line.starts_with("j ") || line == "j\n")) journal = line;
    if (device.empty() && (line.starts_with("d ") || line == "d\n")) device = line;
    end = start;
  }
  // The program waiting is the last thing it said: the page announces the question from it.
  const bool waits = drawn_.ends_with("\nw\n");
  drawn_ = WholeScreen(drawn_) + journal + device;
  // The w goes back last, where the test above looks for it next time.
  if (waits) drawn_ += "w\n";
}

}  // namespace holventa::web
