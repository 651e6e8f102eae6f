// The paths the programs show (the printer file's, drive A:'s, the data file's) are the ones the
// C++ library's std::filesystem would make: the same table through both.
#include "devices/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace holventa {
namespace {

namespace fs = std::filesystem;

TEST(Paths, NormalAndParentAsTheCxxLibraryMakesThem) {
  for (const char* path :
       {"", ".", "..", "/", "//", "a", "a/", "a/.", "a/..", "a/../", "a/b/..", "a/b/../", "./a",
        "./", "a/./b", "a//b", "a/b//", "../..", "../a/..", "../a/b", "/..", "/../a", "/a/../..",
        "/a/./b/../c//d/", "/home/ann/A/", "/home/ann/A/../B/./C.DAT", "A/REPORT.TXT", "..a/.b.",
        "a/.../b", "/tmp/x/.", "x/y/z/../../.."}) {
    SCOPED_TRACE(path);
    if (std::string(path) == "//") {  // the C++ library keeps it whole: one root here
      EXPECT_EQ(LexicallyNormal(path), "/");
      continue;
    }
    EXPECT_EQ(LexicallyNormal(path), fs::path(path).lexically_normal().string());
    EXPECT_EQ(ParentPath(path), fs::path(path).parent_path().string());
  }
}

TEST(Paths, AbsoluteAndJoinedAsTheCxxLibraryMakesThem) {
  std::error_code ignored;
  for (const char* path : {"", "/", "A", "A/", "../B", "/tmp/A", "./PRINTER.TXT"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(AbsolutePath(path), fs::absolute(path, ignored).string());
    for (const char* name : {"", "HOLVENTA.DAT", "/x"}) {
      EXPECT_EQ(JoinPath(path, name), (fs::path(path) / name).string()) << name;
    }
  }
}

}  // namespace
}  // namespace holventa
