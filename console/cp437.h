// Code page 437 <-> Unicode. Inside the programs every text is code page 437 bytes; these
// conversions belong to the boundaries: the terminal, the printer sink and source literals.
#pragma once

#include <cstddef>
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
// A UTF-8 literal as code page 437 ("71°F" -> "71\xF8F"); what code page 437 lacks becomes '?',
// and so does each ill-formed sequence.
std::string Cp437(std::string_view utf8);
// UTF-8 from outside (a directory entry's name) as code page 437: nothing when the bytes are not
// well-formed UTF-8; a character that code page 437 lacks becomes '?'.
std::optional<std::string> Utf8ToCp437(std::string_view utf8);

// The value of a UTF-8 sequence of `length` bytes (2 to 4) is well formed: written in its
// shortest form, not a surrogate (U+D800 to U+DFFF), not above U+10FFFF.
bool IsUtf8Scalar(char32_t cp, std::size_t length);
// The number of bytes of a UTF-8 sequence that starts with `lead`: 1 for ASCII, 2 to 4, or 0
// where no sequence can start with that byte (a continuation byte, C0, C1, F5 to FF).
std::size_t Utf8Length(std::uint8_t lead);

}  // namespace holventa
