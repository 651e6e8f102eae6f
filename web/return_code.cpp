/*
 * Ten random bytes become a code of twenty letters, the high half of each byte first. What a
 * visitor types is brought back to the same letters and dashes. The hash needs this, since it
 * covers the text exactly as given, dashes included.
 */
#include "web/return_code.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

#include "store/sha256.h"

namespace holventa::web {

std::string ReturnCodeOf(const ReturnCodeBytes& bytes) {
  std::string out;
  for (size_t i = 0; i < kReturnLetters; ++i) {
    if (i > 0 && i % kReturnGroupLetters == 0) out += '-';
    // Byte 0x23 gives nibbles 2 and 3, so the letters D and E.
    const unsigned nibble = i % 2 == 0 ? bytes[i / 2] >> 4 : bytes[i / 2] & 15;
    out += kReturnAlphabet[nibble];
  }
  return out;
}

std::string NewReturnCode() {
  ReturnCodeBytes bytes{};
  size_t got = 0;
  while (got < bytes.size()) {
    // getrandom may give fewer bytes than asked, or be interrupted by a signal, so the loop asks
    // for the rest.
    const ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error("no random numbers");
    got += static_cast<size_t>(n);
  }
  return ReturnCodeOf(bytes);
}

std::optional<std::string> ParseReturnCode(std::string_view typed) {
  // Separators count towards this length too.
  if (typed.size() > 256) return std::nullopt;
  std::string letters;
  for (const char ch : typed) {
    if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '-' || ch == '.' ||
        ch == '_' || ch == '/') {
      continue;
    }
    const char upper = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
    if (kReturnAlphabet.find(upper) == std::string_view::npos) return std::nullopt;
    letters += upper;
  }
  if (letters.size() != kReturnLetters) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < letters.size(); ++i) {
    if (i > 0 && i % kReturnGroupLetters == 0) out += '-';
    out += letters[i];
  }
  return out;
}

std::string ReturnCodeHash(std::string_view code) {
  return Sha256Hex(code);
}

}  // namespace holventa::web
