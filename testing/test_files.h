// Files and folders for tests: a fresh folder that goes away with everything in it, a file read
// back byte for byte, the names a folder holds, the lines of a file whose lines end in CR LF.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace holventa {

// A new empty folder under /tmp, removed with its contents when the test is done.
struct TempFolder {
  TempFolder() {
    char pattern[] = "/tmp/holventa-test-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot make a folder in /tmp");
    path = pattern;
  }
  ~TempFolder() { std::filesystem::remove_all(path); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::filesystem::path path;
};

// The bytes of a file; empty when there is none.
inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The names of what a folder holds.
inline std::set<std::string> Entries(const std::filesystem::path& dir) {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    out.insert(e.path().filename().string());
  }
  return out;
}

// The lines of `bytes`, each ended by CR LF; bytes after the last line end fail the test.
inline std::vector<std::string> FileLines(const std::string& bytes) {
  std::vector<std::string> out;
  size_t at = 0;
  for (size_t end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2) {
    out.push_back(bytes.substr(at, end - at));
  }
  EXPECT_EQ(at, bytes.size()) << "bytes after the last line end";
  return out;
}

}  // namespace holventa
