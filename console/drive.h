// Drive A: behind an interface. The program names its file "A:\" + an 8.3 name (disk_name.h); the
// real drive is a folder of this machine (devices/folder_drive.h), the tests' one lives in memory
// and fails on cue (testing/fake_drive.h). A file is written under a temporary name and takes the
// place of the named one only when it is complete and on the disk, so a failed pass never leaves
// a half-written file where a good one stood. Every failure is a DiskFault.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace holventa {

// What went wrong, as the drive can tell it. The program's disk-error trap shows one message
// whatever the kind; the kinds say how the folder drive reads the system's errors (a read-only
// folder is write-protected, a full file system a full disk), which its tests check.
struct DiskFault : std::runtime_error {
  enum class Kind {
    kNoDisk,          // the folder is missing: no disk in the drive
    kWriteProtected,  // the folder cannot be written
    kDiskFull,
    kNameRefused,  // not "A:\" + an 8.3 name the disk holds
    kNotFound,     // the listing found no file of that name
    kDiskError,    // any other failure of the disk
  };
  DiskFault(Kind k, const std::string& what) : std::runtime_error(what), kind(k) {}
  Kind kind;
};

// A file being written. Nothing replaces the named file until commit(); a file dropped without
// commit() leaves the disk as it was.
class DriveFile {
 public:
  virtual ~DriveFile() = default;
  // The line (code page 437 bytes) and CR LF.
  virtual void writeLine(std::string_view line) = 0;
  // Flushes the file to the disk and puts it in place of the named one.
  virtual void commit() = 0;
};

struct DirectoryListing {
  std::string directory;             // the drive and its folder, "A:\"
  std::vector<std::string> entries;  // "NAME.EXT" as the disk holds them
  double freeBytes = 0;
};

class Drive {
 public:
  virtual ~Drive() = default;
  // Creates "A:\" + name for writing; a file of that name in any letter case is replaced on
  // commit().
  virtual std::unique_ptr<DriveFile> create(std::string_view path) = 0;
  // The entries matching "A:\" + name, in any letter case; kNotFound when there is none.
  virtual DirectoryListing list(std::string_view path) = 0;
};

// The listing as the screen shows it: the folder, the entries (the name padded to eight, the
// dot, the extension padded to three, six blanks) side by side while they fit in 80 columns,
// then the free space in the number format and " Bytes free".
std::vector<std::string> ListingLines(const DirectoryListing& listing);

}  // namespace holventa
