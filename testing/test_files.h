// Files and folders for tests: a fresh folder that goes away with everything in it, a file read
// back or written byte for byte, the names a folder holds, the lines of a file whose lines end in
// CR LF.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace holventa {

// A new empty folder under /tmp, removed with its contents when the test is done.
struct TempFolder {
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::filesystem::path path;
};

// The bytes of a file; empty when there is none.
std::string ReadFile(const std::filesystem::path& p);
// Makes or replaces the file with `bytes`.
void WriteFile(const std::filesystem::path& p, const std::string& bytes);
// The names of what a folder holds.
std::set<std::string> Entries(const std::filesystem::path& dir);
// The lines of `bytes`, each ended by CR LF; bytes after the last line end fail the test.
std::vector<std::string> FileLines(const std::string& bytes);

// The permission bits of what stands at `p` (a link itself, not what it leads to); -1: nothing.
int ModeOf(const std::filesystem::path& p);

// The process's umask set to `mask` while it lives (outputs are checked under a user's usual 022).
struct ScopedUmask {
  explicit ScopedUmask(unsigned mask);
  ~ScopedUmask();
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;
  unsigned old;
};

}  // namespace holventa
