// The names drive A: holds: "A:\" + an 8.3 name, stored in upper case.
#pragma once

#include <string>
#include <string_view>

namespace holventa {

inline constexpr std::string_view kDrivePrefix = "A:\\";

// The name of "A:\" + name as the disk stores it: an 8.3 name in upper case. Throws a DiskFault
// of kNameRefused for anything else (no prefix, an empty, long or dotted part, a character a disk
// name cannot hold).
std::string DiskName(std::string_view path);

}  // namespace holventa
