/*
 * Converts between code page 437 bytes, Unicode code points and UTF-8 text, without keeping any
 * state. Two tables map bytes to code points, and the upper one is also searched backwards for the
 * way in. UTF-8 input goes through one strict decoder, whose two callers differ in what they make
 * of ill-formed bytes: Cp437() writes '?' and goes on, Utf8ToCp437() gives up the whole text.
 */
#include "console/cp437.h"

namespace holventa {
namespace {

constexpr char16_t kLow[32] = {0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                               0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                               0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                               0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// Indexed by the byte minus 128: 0xDB is entry 91, U+2588. UnicodeToCp437() searches the same
// table, so moving an entry changes both directions.
constexpr char16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

}  // namespace

// Three bytes carry at most 16 bits, so `cp` must be below 0x10000, as the entries of both tables
// are. U+2588 becomes E2 96 88.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

char32_t Cp437ToUnicode(std::uint8_t ch) {
  if (ch < 32) return kLow[ch];
  if (ch == 127) return 0x2302;
  if (ch < 128) return ch;
  return kHigh[ch - 128];
}

// The pictures of the codes below 32 and of 127 are not searched, so U+2665 yields nothing and a
// result is never a control byte.
std::optional<std::uint8_t> UnicodeToCp437(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<std::uint8_t>(cp);
  for (int i = 0; i < 128; ++i) {
    if (kHigh[i] == cp) return static_cast<std::uint8_t>(128 + i);
  }
  return std::nullopt;
}

char Cp437ToAscii(std::uint8_t ch) {
  if (ch >= 32 && ch < 127) return static_cast<char>(ch);
  if (ch == 0) return ' ';
  if (ch >= 0xB0 && ch <= 0xB2) return '#';
  if (ch >= 0xDB && ch <= 0xDF) return '#';
  if (ch == 0xB3 || ch == 0xBA) return '|';
  if (ch == 0xC4 || ch == 0xCD) return '-';
  // This range also contains 0xBA, 0xC4 and 0xCD, the straight lines, so their tests have to come
  // first.
  if (ch >= 0xB4 && ch <= 0xDA) return '+';
  if (ch == 0xF8) return 'o';
  return '?';
}

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

bool IsUtf8Scalar(char32_t cp, std::size_t length) {
  // The length is checked before it indexes this table. C0 AC carries 0x2C in two bytes, below the
  // 0x80 that length needs, so it is refused.
  constexpr char32_t kShortest[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (length < 2 || length > 4 || cp < kShortest[length]) return false;
  return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

std::size_t Utf8Length(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

namespace {

// The character at `i`, which moves past it; nothing for an ill-formed sequence, which `i` moves
// past as far as its bytes can belong to it.
std::optional<char32_t> NextUtf8(std::string_view utf8, size_t& i) {
  // Stepping past the lead byte first means that each call consumes something, so the callers'
  // loops end.
  const auto lead = static_cast<std::uint8_t>(utf8[i++]);
  const size_t len = Utf8Length(lead);
  if (len == 1) return lead;
  if (len == 0) return std::nullopt;
  char32_t cp = lead & (0x7F >> len);
  for (size_t k = 1; k < len; ++k) {
    // The byte that breaks a sequence is left for the next call: C3 followed by X gives '?' and
    // then X.
    if (i == utf8.size() || (static_cast<std::uint8_t>(utf8[i]) & 0xC0) != 0x80) {
      return std::nullopt;
    }
    cp = (cp << 6) | (static_cast<std::uint8_t>(utf8[i++]) & 0x3F);
  }
  if (!IsUtf8Scalar(cp, len)) return std::nullopt;
  return cp;
}

char Cp437Char(char32_t cp) {
  return static_cast<char>(UnicodeToCp437(cp).value_or('?'));
}

}  // namespace

std::string Cp437(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const std::optional<char32_t> cp = NextUtf8(utf8, i);
    // ASCII skips the lookup, which would turn a control code such as a line feed into '?'.
    out.push_back(!cp ? '?' : *cp < 0x80 ? static_cast<char>(*cp) : Cp437Char(*cp));
  }
  return out;
}

std::optional<std::string> Utf8ToCp437(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const std::optional<char32_t> cp = NextUtf8(utf8, i);
    if (!cp) return std::nullopt;
    out.push_back(*cp < 0x80 ? static_cast<char>(*cp) : Cp437Char(*cp));
  }
  return out;
}

}  // namespace holventa
