// Drive A: as a folder of this machine: a mounted floppy or USB stick is just another folder. The
// 8.3 name is the file's name in the folder, in UTF-8; a file is written to HVxxxxxx.TMP beside
// it, flushed and renamed into place, so a failed pass leaves the file that stood there; the
// temporary files of a pass that was killed are removed by the next one.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "console/drive.h"

namespace holventa {

// Each operation opens the folder afresh, so a disk can be inserted between two attempts.
class FolderDrive : public Drive {
 public:
  explicit FolderDrive(std::string folder);
  std::unique_ptr<DriveFile> create(std::string_view path) override;
  DirectoryListing list(std::string_view path) override;

 private:
  std::string folder_;
};

}  // namespace holventa
