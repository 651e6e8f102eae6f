#include "console/drive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/cp437.h"
#include "console/number_format.h"

namespace holventa {
namespace {

using Kind = DiskFault::Kind;

constexpr std::string_view kPrefix = "A:\\";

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

// The stored name of an entry of the folder (UTF-8 on this machine), when it is an 8.3 name.
std::string StoredName(const char* entry) {
  try {
    return DiskName(std::string(kPrefix) + Cp437(entry));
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

// The folder, opened for the operations that follow; a folder that is not there is no disk.
int OpenFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) Fail(Kind::kNoDisk, "no disk in drive A: (" + folder + ")", errno);
  return fd;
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
  FolderFile(int dirFd, std::string name, std::string temp, int fd)
      : dir_(dirFd), name_(std::move(name)), temp_(std::move(temp)), fd_(fd) {}
  ~FolderFile() override {
    if (!committed_) {
      fd_.reset();
      ::unlinkat(dir_.get(), temp_.c_str(), 0);
    }
  }

  void writeLine(std::string_view line) override {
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

  void commit() override {
    if (::fsync(fd_.get()) != 0) Fail(KindOfWriteError(errno), "cannot write on drive A:", errno);
    if (::close(fd_.release()) != 0) {
      Fail(KindOfWriteError(errno), "cannot write on drive A:", errno);
    }
    if (::renameat(dir_.get(), temp_.c_str(), dir_.get(), name_.c_str()) != 0) {
      Fail(KindOfWriteError(errno), "cannot write on drive A:", errno);
    }
    committed_ = true;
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
  bool committed_ = false;
};

std::atomic<unsigned> tempCounter{0};

}  // namespace

std::string DiskName(std::string_view path) {
  if (path.substr(0, kPrefix.size()) != kPrefix) {
    throw DiskFault(Kind::kNameRefused, "not a file of drive A:");
  }
  std::string name(path.substr(kPrefix.size()));
  const size_t dot = name.find('.');
  const std::string_view base = std::string_view(name).substr(0, dot);
  const bool good = dot == std::string::npos
                        ? NamePart(base, 8)
                        : NamePart(base, 8) && NamePart(std::string_view(name).substr(dot + 1), 3);
  if (!good) throw DiskFault(Kind::kNameRefused, "the disk refuses the name " + Cp437ToUtf8(name));
  for (char& ch : name) ch = DiskUpper(ch);
  return name;
}

std::vector<std::string> ListingLines(const DirectoryListing& listing) {
  std::vector<std::string> lines{listing.directory};
  std::string row;
  for (const std::string& entry : listing.entries) {
    const size_t dot = entry.find('.');
    std::string base = entry.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : entry.substr(dot + 1);
    base.resize(8, ' ');
    ext.resize(3, ' ');
    const std::string shown = base + "." + ext + std::string(6, ' ');
    if (row.size() + shown.size() > 80) {
      lines.push_back(row);
      row.clear();
    }
    row += shown;
  }
  if (!row.empty()) lines.push_back(row);
  lines.push_back(FormatNumber(static_cast<float>(listing.freeBytes)) + " Bytes free");
  return lines;
}

FolderDrive::FolderDrive(std::string folder) : folder_(std::move(folder)) {}

// The name comes from typed text: only the checked 8.3 name is ever used, inside the folder,
// and no symbolic link is followed.
std::unique_ptr<DriveFile> FolderDrive::create(std::string_view path) {
  const std::string name = Cp437ToUtf8(DiskName(path));
  Fd dir(OpenFolder(folder_));
  for (int attempt = 0;; ++attempt) {
    char temp[16];
    std::snprintf(temp, sizeof temp, "HV%06X.TMP",
                  (static_cast<unsigned>(::getpid()) * 31u + tempCounter++) & 0xFFFFFFu);
    const int fd =
        ::openat(dir.get(), temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) return std::make_unique<FolderFile>(dir.release(), name, temp, fd);
    if (errno != EEXIST || attempt == 100) {
      Fail(KindOfWriteError(errno), "cannot create a file on drive A:", errno);
    }
  }
}

DirectoryListing FolderDrive::list(std::string_view path) {
  const std::string wanted = DiskName(path);
  Fd dir(OpenFolder(folder_));
  DirectoryListing listing{std::string(kPrefix), {}, 0};
  ForEachFile(dir.get(), [&](const char* entry, const struct stat&) {
    if (StoredName(entry) == wanted) listing.entries.push_back(wanted);
  });
  if (listing.entries.empty()) throw DiskFault(Kind::kNotFound, "file not found on drive A:");
  struct statvfs fs {};
  if (::fstatvfs(dir.get(), &fs) != 0) Fail(Kind::kDiskError, "cannot read drive A:", errno);
  listing.freeBytes = static_cast<double>(fs.f_bavail) * static_cast<double>(fs.f_frsize);
  return listing;
}

class FakeDriveFile : public DriveFile {
 public:
  FakeDriveFile(FakeDrive& drive, std::string name) : drive_(drive), name_(std::move(name)) {}
  void writeLine(std::string_view line) override {
    drive_.maybeFail(FakeDrive::Op::kLine);
    bytes_.append(line);
    bytes_ += "\r\n";
  }
  void commit() override {
    drive_.maybeFail(FakeDrive::Op::kCommit);
    drive_.files[name_] = bytes_;
  }

 private:
  FakeDrive& drive_;
  std::string name_;
  std::string bytes_;
};

void FakeDrive::failAt(Op op, int n, DiskFault::Kind kind, bool always) {
  cues_.push_back(Cue{op, n, kind, always});
}

void FakeDrive::maybeFail(Op op) {
  const Cue* hit = nullptr;
  for (Cue& cue : cues_) {
    if (cue.op != op || cue.countdown <= 0) continue;
    if (--cue.countdown == 0) {
      if (cue.always) cue.countdown = 1;
      if (hit == nullptr) hit = &cue;
    }
  }
  if (hit != nullptr) {
    ++failures_;
    throw DiskFault(hit->kind, "fake drive fails on cue");
  }
}

std::unique_ptr<DriveFile> FakeDrive::create(std::string_view path) {
  std::string name = DiskName(path);
  maybeFail(Op::kCreate);
  return std::make_unique<FakeDriveFile>(*this, std::move(name));
}

DirectoryListing FakeDrive::list(std::string_view path) {
  const std::string name = DiskName(path);
  maybeFail(Op::kList);
  if (files.count(name) == 0) throw DiskFault(Kind::kNotFound, "file not found on drive A:");
  return DirectoryListing{std::string(kPrefix), {name}, freeBytes};
}

}  // namespace holventa
