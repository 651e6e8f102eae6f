// The record a holweb started again takes a session up by, and the screen a page that comes
// back is sent.
#include "web/kept_record.h"

#include <gtest/gtest.h>

#include "console/cell_protocol.h"
#include "web/folder_files.h"

namespace holventa::web {
namespace {

const std::string kHash(64, 'a');
const std::string kSha1Hash(40, 'b');

TEST(KeptRecord, WhatIsWrittenIsReadBackAndNothingElse) {
  const KeptSession running{kHash, "8081.abc", 1767500000, std::nullopt, ""};
  const KeptSession ended{kHash, "abc", 1767500000, 1767500100, "130"};
  const KeptSession answered{kHash, "abc", 1767500000, std::nullopt, "", std::string(64, 'f')};
  // A session taken up from a record of version 1 whose page has not come back yet.
  const KeptSession version1{
      kSha1Hash, "abc", 1767500000, std::nullopt, "", std::string(64, 'f'), TokenDigest::kSha1};
  for (const KeptSession& kept : {running, ended, answered, version1}) {
    EXPECT_EQ(ParseKept(FormatKept(kept)), kept);
  }
  const std::string good = FormatKept(ended);
  const struct {
    const char* name;
    std::string text;
  } refused[] = {
      {"cut short", good.substr(0, good.size() - 1)},
      {"another version", "holweb-session 3" + good.substr(16)},
      {"a hash of SHA-1's length in version 2",
       "holweb-session 2\ntoken " + kSha1Hash + "\nid abc\nlast-key 1\n"},
      {"a hash of SHA-256's length in version 1",
       "holweb-session 1\ntoken " + kHash + "\nid abc\nlast-key 1\n"},
      {"no token", "holweb-session 2\nid abc\nlast-key 1\n"},
      {"a token that is no hash", "holweb-session 2\ntoken ../../x\nid abc\nlast-key 1\n"},
      {"an id that reaches a path", "holweb-session 2\ntoken " + kHash + "\nid ../x\nlast-key 1\n"},
      {"a status past 255",
       "holweb-session 2\ntoken " + kHash + "\nid a\nlast-key 1\nended 2 256\n"},
      {"a line of another kind", good + "answer JOHN\n"},
      {"a return code's hash cut short", good + "return " + std::string(63, 'f') + "\n"},
      {"a return code in the clear", good + "return HKMC-TWAX-PRFD-EJNY-ACDE\n"},
      {"a return code's hash in capitals", good + "return " + std::string(64, 'F') + "\n"},
      {"empty", ""},
  };
  for (const auto& row : refused) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(ParseKept(row.text));
  }
}

// A record written by the holweb before an upgrade, as it wrote them, is read.
TEST(KeptRecord, ARecordOfVersionOneIsRead) {
  const std::string returnHash(64, 'f');
  const auto kept = ParseKept("holweb-session 1\ntoken " + kSha1Hash +
                              "\nid 8081.abc\nlast-key 1767500000\nreturn " + returnHash + "\n");
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, (KeptSession{kSha1Hash, "8081.abc", 1767500000, std::nullopt, "", returnHash,
                                TokenDigest::kSha1}));
}

// The record keeps the token's SHA-256, or for version 1 its SHA-1 (FIPS 180-2's examples), never
// the token.
TEST(KeptRecord, TheTokenIsKeptAsItsHash) {
  EXPECT_EQ(TokenHash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(TokenHash("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(TokenHash(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(TokenHash("abc", TokenDigest::kSha1), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(
      TokenHash("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", TokenDigest::kSha1),
      "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
}

// The screen the messages draw, as a page draws it.
CellMirror Drawn(const std::string& messages) {
  CellMirror mirror;
  for (size_t at = 0; at < messages.size();) {
    const size_t end = messages.find('\n', at);
    mirror.apply(std::string_view(messages).substr(at, end - at));
    at = end + 1;
  }
  return mirror;
}

TEST(ScreenRecord, AComingBackPageIsSentTheScreenWithinABound) {
  ScreenRecord record;
  record.add(
      "holventa-cells 1\nt 1 1 3 1 0 FIRST\nc 1 6\nj The answers are kept.\nd The printer "
      "waits.\nw\n");
  // A long interview: every row written again and again.
  for (int i = 0; i < 5000; ++i) {
    const int row = 1 + i % 25;
    record.add("t " + std::to_string(row) + " 1 " + std::to_string(i % 16) + " 1 0 ROW" +
               std::to_string(i) + "\nc " + std::to_string(row) + " 9\nw\n");
    ASSERT_LE(record.replay().size(), ScreenRecord::kMostKept + 16 * 1024);
  }
  // What it sends shows what every message drew, and the program still waiting.
  std::string all =
      "holventa-cells 1\nt 1 1 3 1 0 FIRST\nc 1 6\nj The answers are kept.\nd The printer "
      "waits.\nw\n";
  for (int i = 0; i < 5000; ++i) {
    const int row = 1 + i % 25;
    all += "t " + std::to_string(row) + " 1 " + std::to_string(i % 16) + " 1 0 ROW" +
           std::to_string(i) + "\nc " + std::to_string(row) + " 9\nw\n";
  }
  const CellMirror want = Drawn(all), got = Drawn(record.replay());
  for (int r = 1; r <= 25; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(got.row(r), want.row(r));
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(got.look(r, c), want.look(r, c));
  }
  EXPECT_EQ(got.cursorRow(), want.cursorRow());
  EXPECT_EQ(got.cursorCol(), want.cursorCol());
  EXPECT_TRUE(record.replay().starts_with("holventa-cells 1\n"));
  // What the program last said of its journal and of a device's wait stays through the screens
  // drawn whole again.
  EXPECT_NE(record.replay().find("\nj The answers are kept.\n"), std::string::npos);
  EXPECT_NE(record.replay().find("\nd The printer waits.\n"), std::string::npos);
  EXPECT_TRUE(record.replay().ends_with("\nw\n"));
}

}  // namespace
}  // namespace holventa::web
