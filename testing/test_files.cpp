/*
 * Wraps file system calls for tests. TempFolder and ScopedUmask tie a folder and the process's
 * umask to an object's lifetime; the functions keep no state.
 */
#include "testing/test_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace holventa {

int ModeOf(const std::filesystem::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

ScopedUmask::ScopedUmask(unsigned mask) : old(::umask(static_cast<mode_t>(mask))) {}
ScopedUmask::~ScopedUmask() {
  ::umask(static_cast<mode_t>(old));
}

TempFolder::TempFolder() {
  // mkdtemp writes the chosen name over the X's, so this must be a writable array.
  char pattern[] = "/tmp/holventa-test-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot make a folder in /tmp");
  path = pattern;
}

TempFolder::~TempFolder() {
  // With an error code given, a failed removal does not throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

std::set<std::string> Entries(const std::filesystem::path& dir) {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    out.insert(e.path().filename().string());
  }
  return out;
}

std::vector<std::string> FileLines(const std::string& bytes) {
  std::vector<std::string> out;
  size_t at = 0;
  // For "a\r\nb\r\n" the ends are found at 1 and 4, and at moves to 3 and then 6, the size.
  for (size_t end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2) {
    out.push_back(bytes.substr(at, end - at));
  }
  EXPECT_EQ(at, bytes.size()) << "bytes after the last line end";
  return out;
}

}  // namespace holventa
