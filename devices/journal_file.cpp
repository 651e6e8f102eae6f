#include "devices/journal_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace holventa {
namespace {

std::string Hash16(std::string_view s) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// Makes each missing folder of `path` (absolute) for the user alone.
bool MakeFolders(const std::string& path, std::string& error) {
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0700) == 0 || errno == EEXIST) continue;
    error = part + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = path + ": not a folder";
    return false;
  }
  return true;
}

}  // namespace

std::string DefaultJournalPath(std::string& error) {
  std::string state;
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && xdg[0] == '/') {
    state = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
      const passwd* pw = getpwuid(getuid());
      home = pw != nullptr ? pw->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] != '/') {
      error = "there is no home folder to keep it in";
      return "";
    }
    state = std::string(home) + "/.local/state";
  }
  const std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
  if (!cwd) {
    error = std::string("the working folder has no name: ") + std::strerror(errno);
    return "";
  }
  const std::string folder = state + "/holventa";
  if (!MakeFolders(folder, error)) return "";
  return folder + "/holquest-" + Hash16(cwd.get()) + ".journal";
}

std::unique_ptr<JournalFile> JournalFile::Open(const std::string& path, Status& status,
                                               std::string& error) {
  status = Status::kFailed;
  const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = "not a regular file";
    return nullptr;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    ::close(fd);
    status = e == EWOULDBLOCK ? Status::kInUse : Status::kFailed;
    error = std::strerror(e);
    return nullptr;
  }
  // A file left readable by others (made by hand, or by a wider umask) is the user's alone now.
  if ((st.st_mode & 077) != 0) fchmod(fd, 0600);
  status = Status::kOpen;
  return std::unique_ptr<JournalFile>(new JournalFile(path, fd, st.st_size));
}

JournalFile::~JournalFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::string JournalFile::read() {
  std::string text;
  // A page at a time: a larger buffer would make that much more of the stack resident (each of
  // its pages is probed as the frame is made) for a journal of a few kilobytes.
  char buffer[4096];
  off_t at = 0;
  for (;;) {
    const ssize_t n = pread(fd_, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
    at += n;
  }
  return text;
}

void JournalFile::clear() {
  if (ftruncate(fd_, 0) == 0) {
    good_ = 0;
    torn_ = false;
  }
  fdatasync(fd_);
}

void JournalFile::cut(size_t size) {
  good_ = static_cast<off_t>(size);
  torn_ = true;
  if (ftruncate(fd_, good_) == 0 && fdatasync(fd_) == 0) torn_ = false;
}

std::string JournalFile::append(std::string_view lines) {
  if (header_.empty()) return write(lines, true);
  const std::string why = write(header_ + std::string(lines), true);
  if (why.empty()) header_.clear();
  return why;
}

void JournalFile::begin(std::string_view header) {
  if (!write(header, false).empty()) header_ = std::string(header);
}

std::string JournalFile::write(std::string_view lines, bool flush) {
  // What a failed write left of itself goes first: the next entry follows a whole one.
  if (torn_) {
    if (ftruncate(fd_, good_) != 0) return std::strerror(errno);
    torn_ = false;
  }
  std::string why;
  size_t done = 0;
  while (done < lines.size()) {
    const ssize_t n = ::write(fd_, lines.data() + done, lines.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why = std::strerror(n < 0 ? errno : EIO);
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (why.empty() && flush && fdatasync(fd_) != 0) why = std::strerror(errno);
  if (why.empty()) {
    good_ += static_cast<off_t>(lines.size());
    return why;
  }
  torn_ = true;
  if (ftruncate(fd_, good_) == 0) {
    torn_ = false;
    if (flush) fdatasync(fd_);
  }
  return why;
}

void JournalFile::remove() {
  ::unlink(path_.c_str());
}

}  // namespace holventa
