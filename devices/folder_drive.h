// Drive A: as a folder of this machine: a mounted floppy or USB stick is just another folder. The
// 8.3 name is the file's name in the folder, in UTF-8; a file is written to HVxxxxxx.TMP beside
// it, flushed and renamed into place, so a failed pass leaves the file that stood there; the
// temporary files of a pass that was killed are removed by the next one.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/drive.h"

namespace holventa {

// Each operation opens the folder afresh, so a disk can be inserted between two attempts.
class FolderDrive : public Drive {
 public:
  explicit FolderDrive(std::string folder);
  std::unique_ptr<DriveFile> create(std::string_view path) override;
  DirectoryListing list(std::string_view path) override;
  // The files this drive has put in place, as absolute paths of this machine, each once.
  const std::vector<std::string>& writtenFiles() const { return written_; }

 private:
  std::string folder_;
  std::vector<std::string> written_;
};

// The build's default drive A: (a folder of the working directory): made (one level, its parent
// must be there) readable and writable by the user alone when it is missing. One that is there
// must be the user's own, and others must not write in it: the data file holds the user's name,
// address and answers. Returns why it is refused ("it belongs to another user (uid 1001)", "other
// users can write in it", "it is a symbolic link"), or empty. A folder that cannot be made, or a
// file in its place, is left to the disk trap: no disk.
std::string PrepareDefaultFolder(const std::string& folder);

}  // namespace holventa
