#include "console/cp437.h"

#include <gtest/gtest.h>

#include "console/key_decoder.h"

namespace holventa {
namespace {

std::vector<Key> Typed(const std::string& bytes) {
  KeyDecoder d(true);
  std::vector<Key> keys;
  for (char b : bytes) {
    for (const Key& k : d.feed(static_cast<std::uint8_t>(b))) keys.push_back(k);
  }
  for (const Key& k : d.expire()) keys.push_back(k);
  return keys;
}

// Ill-formed UTF-8: typed, each is refused and the key after it arrives whole; as a directory
// entry's name, it is no name at all. Several would pass as a letter or a comma if their bits were
// simply put together.
TEST(StrictUtf8, OverlongSurrogateAndOutOfRangeFormsAreRefused) {
  struct Row {
    const char* name;
    std::string bytes;
  } rows[] = {
      {"overlong comma in two bytes", "\xC0\xAC"},
      {"overlong comma in three bytes", "\xE0\x80\xAC"},
      {"overlong comma in four bytes", "\xF0\x80\x80\xAC"},
      {"overlong A in three bytes", "\xE0\x81\x81"},
      {"overlong A in two bytes", "\xC1\x81"},
      {"overlong e acute in three bytes", "\xE0\x83\xA9"},
      {"overlong U+07FF in three bytes", "\xE0\x9F\xBF"},
      {"overlong U+FFFF in four bytes", "\xF0\x8F\xBF\xBF"},
      {"first surrogate", "\xED\xA0\x80"},
      {"last surrogate", "\xED\xBF\xBF"},
      {"a surrogate pair, as CESU-8 writes it", "\xED\xA0\xBD\xED\xB8\x80"},
      {"just above U+10FFFF", "\xF4\x90\x80\x80"},
      {"the largest four-byte value", "\xF7\xBF\xBF\xBF"},
      {"a five-byte form", "\xF8\x88\x80\x80\x80"},
      {"a lone continuation byte", "\xA9"},
      {"a sequence cut short", "\xC3"},
      {"FF", "\xFF"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<Key> keys = Typed(row.bytes + "X");
    ASSERT_GE(keys.size(), 2u);
    EXPECT_EQ(keys.back(), (Key{Key::kChar, 'X'}));
    for (size_t i = 0; i + 1 < keys.size(); ++i) EXPECT_EQ(keys[i].kind, Key::kRefused) << i;
    EXPECT_EQ(Utf8ToCp437("A" + row.bytes + ".TXT"), std::nullopt);
    EXPECT_EQ(Cp437(row.bytes).find_first_not_of('?'), std::string::npos);
  }
}

// The edges of each length are well formed: they are characters, whether or not code page 437
// holds them.
TEST(StrictUtf8, TheShortestFormsUpToU10FFFFAreCharacters) {
  struct Row {
    const char* name;
    std::string bytes;
    std::string cp437;
  } rows[] = {
      {"ASCII", "A,", "A,"},
      {"e acute", "\xC3\xA9", "\x82"},
      {"U+0080", "\xC2\x80", "?"},
      {"U+07FF", "\xDF\xBF", "?"},
      {"U+0800", "\xE0\xA0\x80", "?"},
      {"full block", "\xE2\x96\x88", "\xDB"},
      {"U+D7FF, below the surrogates", "\xED\x9F\xBF", "?"},
      {"U+E000, above them", "\xEE\x80\x80", "?"},
      {"U+10000", "\xF0\x90\x80\x80", "?"},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", "?"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Utf8ToCp437(row.bytes), row.cp437);
    EXPECT_EQ(Cp437(row.bytes), row.cp437);
    const std::vector<Key> keys = Typed(row.bytes);
    EXPECT_EQ(keys.size(), row.cp437.size());
  }
}

}  // namespace
}  // namespace holventa
