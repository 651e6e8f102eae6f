#include "devices/folder_drive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "console/cp437.h"
#include "console/disk_name.h"
#include "devices/paths.h"
#include "devices/signals.h"

namespace holventa {
namespace {

using Kind = DiskFault::Kind;

// The stored name of an entry of the folder (UTF-8 on this machine), when it is an 8.3 name. An
// entry whose name is not well-formed UTF-8 has none: an overlong "A" is not the letter A, and the
// file must not be taken for (or replaced as) A.TXT.
std::string StoredName(const char* entry) {
  const std::optional<std::string> name = Utf8ToCp437(entry);
  if (!name) return {};
  try {
    return DiskName(std::string(kDrivePrefix) + *name);
  } catch (const DiskFault&) {
    return {};
  }
}

[[noreturn]] void Fail(Kind kind, const std::string& what, int err) {
  throw DiskFault(kind, what + ": " + std::strerror(err));
}

// What a failed write or create means for the user's disk.
Kind KindOfWriteError(int err) {
  switch (err) {
    case EROFS:
    case EACCES:
    case EPERM:
      return Kind::kWriteProtected;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return Kind::kDiskFull;
    case EINVAL:
    case ENAMETOOLONG:
    case EILSEQ:
      return Kind::kNameRefused;
    case ENOENT:
    case ENOTDIR:
    case ENODEV:
    case ENXIO:
    case ENOMEDIUM:
      return Kind::kNoDisk;
    default:
      return Kind::kDiskError;
  }
}

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Something is mounted on `dir` (the root of a file system, or of a bind mount).
bool IsMountRoot(const std::string& dir) {
  struct statx sx {};
  if (::statx(AT_FDCWD, dir.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &sx) == 0 &&
      (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
    return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  }
  // A kernel that does not say: another file system than its parent's, or the top of one.
  struct stat mine {
  }, parent{};
  if (::stat(dir.c_str(), &mine) != 0 || ::stat(ParentPath(dir).c_str(), &parent) != 0) {
    return false;
  }
  return mine.st_dev != parent.st_dev || mine.st_ino == parent.st_ino;
}

// The open folder `dirFd` stands below one of `roots` (its real path, links resolved), and
// nothing is mounted on it or on a folder between it and that root.
bool NothingMountedOn(int dirFd, const std::vector<std::string>& roots) {
  const std::string link = "/proc/self/fd/" + std::to_string(dirFd);
  std::string real(4096, '\0');
  const ssize_t n = ::readlink(link.c_str(), real.data(), real.size());
  if (n <= 0 || static_cast<size_t>(n) >= real.size()) return false;
  real.resize(static_cast<size_t>(n));
  for (const std::string& root : roots) {
    const std::string below = root.back() == '/' ? root : root + "/";
    if (real.size() <= below.size() || real.rfind(below, 0) != 0) continue;
    // Each folder from this one up to the root, the root itself left out ("/" is one character).
    const size_t top = std::max<size_t>(below.size() - 1, 1);
    for (std::string dir = real; dir.size() > top; dir = ParentPath(dir)) {
      if (IsMountRoot(dir)) return false;
    }
    return true;
  }
  return false;
}

std::string Measured(double bytes) {
  static const char* const kUnits[] = {"bytes", "kB", "MB", "GB", "TB"};
  size_t unit = 0;
  while (bytes >= 1000 && unit + 1 < std::size(kUnits)) {
    bytes /= 1000;
    ++unit;
  }
  char out[32];
  std::snprintf(out, sizeof out, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, kUnits[unit]);
  return out;
}

// Calls `each` with the name of every regular file of the folder (symbolic links are not
// followed and not listed).
template <typename Each>
void ForEachFile(int dirFd, Each each) {
  const int copy = ::dup(dirFd);
  if (copy < 0) Fail(Kind::kDiskError, "cannot read drive A:", errno);
  DIR* dir = ::fdopendir(copy);
  if (dir == nullptr) {
    const int err = errno;
    ::close(copy);
    Fail(Kind::kDiskError, "cannot read drive A:", err);
  }
  ::rewinddir(dir);
  while (const dirent* e = ::readdir(dir)) {
    struct stat st {};
    if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
      continue;
    }
    each(e->d_name, st);
  }
  ::closedir(dir);
}

class FolderFile : public DriveFile {
 public:
  FolderFile(int dirFd, std::string name, std::string temp, int fd, std::function<void()> placed)
      : dir_(dirFd),
        name_(std::move(name)),
        temp_(std::move(temp)),
        fd_(fd),
        placed_(std::move(placed)) {}
  ~FolderFile() override {
    if (!committed_) {
      fd_.reset();
      ::unlinkat(dir_.get(), temp_.c_str(), 0);
    }
  }

  // Ctrl+C while the file is written ends the program between two lines, or before the file
  // takes its place: the disk keeps the file that stood there.
  void writeLine(std::string_view line) override {
    EndIfSignalled();
    std::string bytes(line);
    bytes += "\r\n";
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
      const ssize_t n = ::write(fd_.get(), p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        Fail(KindOfWriteError(errno), "cannot write on drive A:", errno);
      }
      p += n;
      left -= static_cast<size_t>(n);
    }
  }

  // The file is the user's alone (0600); one that stood there keeps its mode.
  void commit() override {
    EndIfSignalled();
    struct stat old {};
    if (::fstatat(dir_.get(), name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(old.st_mode) && ::fchmod(fd_.get(), old.st_mode & 07777) != 0) {
      Fail(KindOfWriteError(errno), "cannot write on drive A:", errno);
    }
    if (::fsync(fd_.get()) != 0) Fail(KindOfWriteError(errno), "cannot write on drive A:", errno);
    if (::close(fd_.release()) != 0) {
      Fail(KindOfWriteError(errno), "cannot write on drive A:", errno);
    }
    EndIfSignalled();
    if (::renameat(dir_.get(), temp_.c_str(), dir_.get(), name_.c_str()) != 0) {
      Fail(KindOfWriteError(errno), "cannot write on drive A:", errno);
    }
    committed_ = true;
    placed_();
    ::fsync(dir_.get());  // the new entry on the disk too; a folder that cannot do it still has it
    removeOtherCases();
  }

 private:
  // A file of the same name in another letter case is the same file to the disk: it goes. On a
  // folder that ignores letter case it is the new file itself, which stays.
  void removeOtherCases() {
    struct stat mine {};
    if (::fstatat(dir_.get(), name_.c_str(), &mine, AT_SYMLINK_NOFOLLOW) != 0) return;
    const std::string stored = StoredName(name_.c_str());
    std::vector<std::string> others;
    ForEachFile(dir_.get(), [&](const char* entry, const struct stat& st) {
      if (name_ != entry && StoredName(entry) == stored &&
          (st.st_ino != mine.st_ino || st.st_dev != mine.st_dev)) {
        others.emplace_back(entry);
      }
    });
    for (const std::string& other : others) ::unlinkat(dir_.get(), other.c_str(), 0);
  }

  Fd dir_;
  std::string name_, temp_;
  Fd fd_;
  std::function<void()> placed_;
  bool committed_ = false;
};

unsigned tempCounter = 0;

// This program's own temporary name, as the folder may hold it: HV, six hexadecimal digits, .TMP,
// in any letter case.
bool OwnTemporaryName(std::string_view name) {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  if (name.size() != 12 || upper(name[0]) != 'H' || upper(name[1]) != 'V' || name[8] != '.') {
    return false;
  }
  for (size_t i = 2; i < 8; ++i) {
    const char c = upper(name[i]);
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return upper(name[9]) == 'T' && upper(name[10]) == 'M' && upper(name[11]) == 'P';
}

// Removes the temporary files that a pass cut short left (the program was killed while it wrote),
// so that the disk mailed to the laboratory holds only real files. A file that a pass still writes
// is locked by it and stays. Nothing else in the folder is touched.
void RemoveStaleTemporaryFiles(int dirFd) {
  std::vector<std::string> stale;
  ForEachFile(dirFd, [&](const char* entry, const struct stat&) {
    if (OwnTemporaryName(entry)) stale.emplace_back(entry);
  });
  for (const std::string& name : stale) {
    Fd fd(::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    struct stat st {};
    if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode)) ::unlinkat(dirFd, name.c_str(), 0);
  }
}

}  // namespace

std::vector<std::string> StickMountRoots() {
  return {"/media", "/mnt", "/run/media"};
}

FolderDrive::FolderDrive(std::string folder, std::vector<std::string> mountRoots)
    : folder_(std::move(folder)), mountRoots_(std::move(mountRoots)) {}

// The folder, opened for the operations that follow; a folder that is not there, or a stick's
// mount point with no stick mounted on it, is no disk.
int FolderDrive::openFolder() const {
  Fd fd(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) Fail(Kind::kNoDisk, "no disk in drive A: (" + folder_ + ")", errno);
  if (NothingMountedOn(fd.get(), mountRoots_)) {
    throw DiskFault(Kind::kNoDisk, "no disk in drive A: (nothing is mounted on " + folder_ + ")");
  }
  return fd.release();
}

// The name comes from typed text: only the checked 8.3 name is ever used, inside the folder,
// and no symbolic link is followed.
std::unique_ptr<DriveFile> FolderDrive::create(std::string_view path) {
  const std::string name = Cp437ToUtf8(DiskName(path));
  Fd dir(openFolder());
  RemoveStaleTemporaryFiles(dir.get());
  for (int attempt = 0;; ++attempt) {
    char temp[16];
    std::snprintf(temp, sizeof temp, "HV%06X.TMP",
                  (static_cast<unsigned>(::getpid()) * 31u + tempCounter++) & 0xFFFFFFu);
    Fd fd(::openat(dir.get(), temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0 && errno != EEXIST) {
      Fail(KindOfWriteError(errno), "cannot create a file on drive A:", errno);
    }
    if (fd.get() >= 0) {
      // Locked while it is written, so that another pass does not take it for a stale one. One
      // that took it in the moment between its creation and the lock removes it: another name is
      // tried. A folder that cannot lock still gets the file.
      struct stat st {};
      const bool takenAway = ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0
                                 ? errno == EWOULDBLOCK
                                 : ::fstat(fd.get(), &st) == 0 && st.st_nlink == 0;
      if (!takenAway) {
        const auto placed = [this, name] {
          const std::string placedPath = LexicallyNormal(JoinPath(AbsolutePath(folder_), name));
          if (std::find(written_.begin(), written_.end(), placedPath) == written_.end()) {
            written_.push_back(placedPath);
          }
        };
        return std::make_unique<FolderFile>(dir.release(), name, temp, fd.release(), placed);
      }
    }
    if (attempt == 100) Fail(Kind::kDiskError, "cannot create a file on drive A:", EEXIST);
  }
}

DirectoryListing FolderDrive::list(std::string_view path) {
  const std::string wanted = DiskName(path);
  Fd dir(openFolder());
  DirectoryListing listing{std::string(kDrivePrefix), {}, 0};
  double held = 0;
  ForEachFile(dir.get(), [&](const char* entry, const struct stat& st) {
    if (StoredName(entry) == wanted) listing.entries.push_back(wanted);
    held += static_cast<double>(st.st_size);
  });
  if (listing.entries.empty()) throw DiskFault(Kind::kNotFound, "file not found on drive A:");
  struct statvfs fs {};
  if (::fstatvfs(dir.get(), &fs) != 0) Fail(Kind::kDiskError, "cannot read drive A:", errno);
  listing.freeBytes = static_cast<double>(fs.f_bavail) * static_cast<double>(fs.f_frsize);
  if (diskSize_ >= 0) {
    listing.freeBytes =
        std::min(listing.freeBytes, std::max(0.0, static_cast<double>(diskSize_) - held));
  }
  return listing;
}

std::string PrepareDefaultFolder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0700) == 0 || errno != EEXIST) return "";
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return "";
  if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
  if (!S_ISDIR(st.st_mode)) return "";  // no folder: a drive with no disk
  if (st.st_uid != ::geteuid()) {
    return "it belongs to another user (uid " + std::to_string(st.st_uid) + ")";
  }
  if ((st.st_mode & S_IWOTH) != 0) return "other users can write in it";
  return "";
}

Readiness CheckDriveA(const std::string& folder, bool madeWhenMissing,
                      const std::vector<std::string>& mountRoots) {
  using State = Readiness::State;
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) {
    const int error = errno;
    if (error == ENOENT && madeWhenMissing) {
      const std::string parent = ParentPath(folder).empty() ? "." : ParentPath(folder);
      if (::faccessat(AT_FDCWD, parent.c_str(), W_OK, AT_EACCESS) == 0) {
        return {State::kReady, "ready, the folder is made at start-up", ""};
      }
    }
    if (error == ENOENT) return {State::kNotReady, "no disk: the folder does not exist", ""};
    if (error == ENOTDIR) return {State::kNotReady, "no disk: it is not a folder", ""};
    return {State::kNotReady, std::string("no disk: ") + std::strerror(error), ""};
  }
  if (NothingMountedOn(dir.get(), mountRoots)) {
    return {State::kNotReady, "no disk: nothing is mounted on the folder", ""};
  }
  if (::faccessat(dir.get(), ".", W_OK, AT_EACCESS) != 0) {
    return {State::kNotReady, std::string("write-protected: ") + std::strerror(errno), ""};
  }
  struct statvfs fs {};
  if (::fstatvfs(dir.get(), &fs) != 0) {
    return {State::kNotReady, std::string("cannot be read: ") + std::strerror(errno), ""};
  }
  const double free = static_cast<double>(fs.f_bavail) * static_cast<double>(fs.f_frsize);
  if (fs.f_bavail == 0) return {State::kNotReady, "the disk is full", ""};
  return {State::kReady, "ready, " + Measured(free) + " free", ""};
}

}  // namespace holventa
