// The return code of an interview: what a visitor writes down to take an unfinished interview
// back later, in any browser. Five groups of four capital letters, "HKMC-TWAX-...", from an
// alphabet of sixteen that holds no two letters a person mixes up on paper or on the telephone
// (no B G I L O Q S U V Z: 8, 6, 1, 0, 5, 2 and each other), so each letter is 4 random bits and
// the code 80. Typed back, case and separators do not matter. The parts but NewReturnCode are
// pure.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace holventa::web {

inline constexpr std::string_view kReturnAlphabet = "ACDEFHJKMNPRTWXY";
inline constexpr size_t kReturnGroups = 5, kReturnGroupLetters = 4;
inline constexpr size_t kReturnLetters = kReturnGroups * kReturnGroupLetters;
// The random bytes a code is made of: 4 bits a letter.
using ReturnCodeBytes = std::array<unsigned char, kReturnLetters / 2>;

// The code of `bytes`, in its written form: the groups joined by '-'.
std::string ReturnCodeOf(const ReturnCodeBytes& bytes);
// A new code from the system's random source.
std::string NewReturnCode();
// The written form of a code as a visitor typed it: any case, with blanks, '-', '.', '_' or '/'
// anywhere (or none); nothing for anything else (another letter, a digit, too few or too many).
std::optional<std::string> ParseReturnCode(std::string_view typed);
// What is kept of a code (its written form): its SHA-256, in hexadecimal.
std::string ReturnCodeHash(std::string_view code);

}  // namespace holventa::web
