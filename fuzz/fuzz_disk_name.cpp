// The 8.3 names of drive A:. A name that passes the check is stored in a form that passes it again
// unchanged (stable under upper-casing), holds 1 to 12 characters with no path separator and no
// NUL, so it never leaves the folder, and is not "." or "..". Whatever fails is a DiskFault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/cp437.h"
#include "console/disk_name.h"
#include "console/drive.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string typed(reinterpret_cast<const char*>(data), size);
  // Both the input as a whole path and as a name after the drive prefix.
  for (const std::string& path : {typed, std::string(holventa::kDrivePrefix) + typed}) {
    std::string stored;
    try {
      stored = holventa::DiskName(path);
    } catch (const holventa::DiskFault& fault) {
      FUZZ_CHECK(fault.kind == holventa::DiskFault::Kind::kNameRefused);
      continue;
    }
    FUZZ_CHECK(!stored.empty() && stored.size() <= 12);
    FUZZ_CHECK(stored != "." && stored != "..");
    const std::string onTheFolder = holventa::Cp437ToUtf8(stored);
    FUZZ_CHECK(onTheFolder.find('/') == std::string::npos);
    FUZZ_CHECK(onTheFolder.find('\\') == std::string::npos);
    FUZZ_CHECK(onTheFolder.find('\0') == std::string::npos);
    FUZZ_CHECK(holventa::DiskName(std::string(holventa::kDrivePrefix) + stored) == stored);
  }
  return 0;
}
