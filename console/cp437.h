// Code page 437 <-> Unicode. Inside the programs every text is code page 437 bytes; these
// conversions belong to the boundaries: the terminal, the printer sink and source literals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace holventa {

// The glyph of a code page 437 character; the codes below 32 and 127 are their pictures (a screen
// cell never holds a control byte).
char32_t Cp437ToUnicode(std::uint8_t ch);
// The character a typed code point stands for, when code page 437 holds it as a printable one.
std::optional<std::uint8_t> UnicodeToCp437(char32_t cp);
// A plain ASCII stand-in for terminals whose locale cannot show the glyphs.
char Cp437ToAscii(std::uint8_t ch);

// A code point of the Basic Multilingual Plane as UTF-8, appended to `out`.
void AppendUtf8(std::string& out, char32_t cp);
// Code page 437 text as UTF-8.
std::string Cp437ToUtf8(std::string_view text);
// A UTF-8 literal as code page 437 ("71°F" -> "71\xF8F"); what code page 437 lacks becomes '?'.
std::string Cp437(std::string_view utf8);

}  // namespace holventa
