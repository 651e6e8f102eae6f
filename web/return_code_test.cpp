// The return code: its letters and groups, the code typed back, and what is kept of it.
#include "web/return_code.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "store/sha256.h"

namespace holventa::web {
namespace {

// The rows fix the order of the nibbles: in the third, 0x01 must give A then C; with the halves
// swapped the code would begin with CA.
TEST(ReturnCode, EachFourBitsAreOneLetterInGroupsOfFour) {
  const struct {
    const char* name;
    ReturnCodeBytes bytes;
    const char* code;
  } rows[] = {
      {"all zero bits", {}, "AAAA-AAAA-AAAA-AAAA-AAAA"},
      {"all one bits",
       {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
       "YYYY-YYYY-YYYY-YYYY-YYYY"},
      {"every letter in order, the high four bits first",
       {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0x10, 0x32},
       "ACDE-FHJK-MNPR-TWXY-CAED"},
      {"the last letter alone", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0e}, "AAAA-AAAA-AAAA-AAAA-AAAX"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ReturnCodeOf(row.bytes), row.code);
  }
  // Every one of the 80 bits changes the code.
  std::set<std::string> codes{ReturnCodeOf({})};
  // Sets one bit at a time: bit 0 makes the first byte 0x01 and the first group ACAA, bit 4 makes
  // it 0x10 and the group CAAA.
  for (size_t bit = 0; bit < 80; ++bit) {
    ReturnCodeBytes bytes{};
    bytes[bit / 8] = static_cast<unsigned char>(1u << (bit % 8));
    codes.insert(ReturnCodeOf(bytes));
  }
  // The all-zero code and 80 codes with one bit set; a bit that was ignored, or two that gave the
  // same code, would make the set smaller.
  EXPECT_EQ(codes.size(), 81u);
}

TEST(ReturnCode, TheAlphabetHoldsNoLookAlikes) {
  EXPECT_EQ(kReturnAlphabet.size(), 16u);
  // With the ten digits absent from the alphabet, a digit typed for a letter is refused rather
  // than read as another letter.
  for (const char ch : std::string_view("BGILOQSUVZ0123456789")) {
    EXPECT_EQ(kReturnAlphabet.find(ch), std::string_view::npos) << ch;
  }
}

TEST(ReturnCode, NewCodesAreOfTheFormAndDiffer) {
  const std::regex form("([ACDEFHJKMNPRTWXY]{4}-){4}[ACDEFHJKMNPRTWXY]{4}");
  std::set<std::string> codes;
  for (int i = 0; i < 50; ++i) {
    const std::string code = NewReturnCode();
    EXPECT_TRUE(std::regex_match(code, form)) << code;
    codes.insert(code);
  }
  // Among 2^80 codes a repeat in 50 draws is practically impossible, so a smaller set means the
  // bytes were not drawn afresh.
  EXPECT_EQ(codes.size(), 50u);
}

TEST(ReturnCode, TypedBackCaseAndSeparatorsAreForgiven) {
  const std::string code = "HKMC-TWAX-PRFD-EJNY-ACDE";
  // The very long row holds a valid code after 300 dashes: without the limit on length it would be
  // accepted, since dashes are skipped. The literal with the letter outside ASCII is split because
  // the hexadecimal escape would otherwise take the C, D and E after it as further digits.
  const struct {
    const char* name;
    std::string typed;
    std::optional<std::string> code;
  } rows[] = {
      {"as written", code, code},
      {"in lower case", "hkmc-twax-prfd-ejny-acde", code},
      {"in mixed case", "HkMc-tWaX-PRFD-ejny-AcDe", code},
      {"with blanks", "HKMC TWAX PRFD EJNY ACDE", code},
      {"without separators", "HKMCTWAXPRFDEJNYACDE", code},
      {"with other separators and blanks around", "  hkmc.twax_prfd/ejny - acde\r\n", code},
      {"grouped otherwise", "HKMCT-WAXPR-FDEJN-YACDE", code},
      {"a tab between", "HKMC\tTWAX\tPRFD\tEJNY\tACDE", code},
      {"a letter short", "HKMC-TWAX-PRFD-EJNY-ACD", std::nullopt},
      {"a letter too many", "HKMC-TWAX-PRFD-EJNY-ACDEA", std::nullopt},
      {"an O for a zero", "HKMC-TWAX-PRFD-EJNY-OCDE", std::nullopt},
      {"an I, an L", "HKMC-TWAX-PRFD-EJNY-ILDE", std::nullopt},
      {"a digit", "HKMC-TWAX-PRFD-EJNY-1CDE", std::nullopt},
      {"another separator", "HKMC,TWAX,PRFD,EJNY,ACDE", std::nullopt},
      {"a letter outside ASCII", "HKMC-TWAX-PRFD-EJNY-\xc3\x89""CDE", std::nullopt},
      {"nothing", "", std::nullopt},
      {"separators alone", " - - ", std::nullopt},
      {"a token rather than a code", "0123456789abcdef0123456789abcdef", std::nullopt},
      {"very long", std::string(300, '-') + code, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ParseReturnCode(row.typed), row.code);
  }
}

TEST(ReturnCode, WhatIsKeptIsTheSha256OfTheWrittenForm) {
  // FIPS 180-2's examples.
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(ReturnCodeHash("HKMC-TWAX-PRFD-EJNY-ACDE"), Sha256Hex("HKMC-TWAX-PRFD-EJNY-ACDE"));
  // Typed in lower case and without dashes, the code must be parsed before it is hashed; the hash
  // of the raw text would differ.
  EXPECT_EQ(ReturnCodeHash(*ParseReturnCode("hkmctwaxprfdejnyacde")),
            ReturnCodeHash("HKMC-TWAX-PRFD-EJNY-ACDE"));
}

}  // namespace
}  // namespace holventa::web
