#include "console/disk_name.h"

#include "console/cp437.h"
#include "console/drive.h"

namespace holventa {
namespace {

// Upper case as the disk stores a name: the ASCII letters and the accented letters of code page
// 437 that have a capital form in it.
char DiskUpper(char ch) {
  const auto u = static_cast<unsigned char>(ch);
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 'a' + 'A');
  static constexpr struct {
    unsigned char lower, upper;
  } kPairs[] = {{0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
                {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};
  for (const auto& p : kPairs) {
    if (u == p.lower) return static_cast<char>(p.upper);
  }
  return ch;
}

bool NameCharacter(char ch) {
  static constexpr std::string_view kRefused = "\"*+,./:;<=>?[\\]|";
  const auto u = static_cast<unsigned char>(ch);
  return u >= 32 && u != 127 && kRefused.find(ch) == std::string_view::npos;
}

// One part of an 8.3 name: 1 to `most` characters the disk holds, not ending in a blank (the
// disk could not tell it from the padding of its directory entry).
bool NamePart(std::string_view part, size_t most) {
  if (part.empty() || part.size() > most || part.back() == ' ') return false;
  for (char ch : part) {
    if (!NameCharacter(ch)) return false;
  }
  return true;
}

}  // namespace

std::string DiskName(std::string_view path) {
  if (path.substr(0, kDrivePrefix.size()) != kDrivePrefix) {
    throw DiskFault(DiskFault::Kind::kNameRefused, "not a file of drive A:");
  }
  std::string name(path.substr(kDrivePrefix.size()));
  const size_t dot = name.find('.');
  const std::string_view base = std::string_view(name).substr(0, dot);
  const bool good = dot == std::string::npos
                        ? NamePart(base, 8)
                        : NamePart(base, 8) && NamePart(std::string_view(name).substr(dot + 1), 3);
  if (!good) {
    throw DiskFault(DiskFault::Kind::kNameRefused,
                    "the disk refuses the name " + Cp437ToUtf8(name));
  }
  for (char& ch : name) ch = DiskUpper(ch);
  return name;
}

}  // namespace holventa
