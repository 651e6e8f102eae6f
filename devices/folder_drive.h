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
#include "devices/readiness.h"

namespace holventa {

// The folders under which USB sticks and disks are mounted. A drive A: folder below one of them
// (such as /media/ann/STICK) with nothing mounted on it, or on a folder between, holds no disk:
// the data file would go on the system's own disk while the user takes it for the stick.
std::vector<std::string> StickMountRoots();

// Each operation opens the folder afresh, so a disk can be inserted between two attempts.
class FolderDrive : public Drive {
 public:
  explicit FolderDrive(std::string folder, std::vector<std::string> mountRoots = StickMountRoots());
  std::unique_ptr<DriveFile> create(std::string_view path) override;
  DirectoryListing list(std::string_view path) override;
  // The disk drive A: stands for holds `bytes` (holweb's floppy, on a server's large disk): the
  // free space listed is at most `bytes` less the sizes of the folder's files. Negative: the
  // folder's disk alone says it.
  void setDiskSize(long bytes) { diskSize_ = bytes; }
  // The files this drive has put in place, as absolute paths of this machine, each once.
  const std::vector<std::string>& writtenFiles() const { return written_; }

 private:
  int openFolder() const;

  std::string folder_;
  std::vector<std::string> mountRoots_;
  std::vector<std::string> written_;
  long diskSize_ = -1;
};

// The build's default drive A: (a folder of the working directory): made (one level, its parent
// must be there) readable and writable by the user alone when it is missing. One that is there
// must be the user's own, and others must not write in it: the data file holds the user's name,
// address and answers. Returns why it is refused ("it belongs to another user (uid 1001)", "other
// users can write in it", "it is a symbolic link"), or empty. A folder that cannot be made, or a
// file in its place, is left to the disk trap: no disk.
std::string PrepareDefaultFolder(const std::string& folder);

// Whether drive A: `folder` takes a file now: the folder is there, is a folder with a disk
// mounted, is writable and has space; the reason of a ready one is its free space ("ready, 15.9
// GB free"). `madeWhenMissing`: the run makes the folder at start-up (the build's default).
// Looks only: nothing is made or written.
Readiness CheckDriveA(const std::string& folder, bool madeWhenMissing,
                      const std::vector<std::string>& mountRoots = StickMountRoots());

}  // namespace holventa
