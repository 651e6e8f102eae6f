/*
 * Keeps an interview's journal on disk as a regular file of the user's own, by default one per
 * working folder, locked while it is open. DefaultJournalPath() builds the path from the user's
 * state folder and a hash of the working folder; Open() opens or makes the file, turns away what
 * is not the user's, and takes the lock. From then on good_ marks the end of the last whole entry
 * and torn_ says that bytes past it may remain; write(), cut() and clear() keep the two in step.
 * CheckJournal() and KeptInterviewsOfTheUser() need no open journal and take no lock.
 */
#include "devices/journal_file.h"

#include "build_settings.h"

#include <fcntl.h>
#include <pwd.h>
#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace holventa {
namespace {

// Journal names are made from this value: a change to either constant, or to the order of the two
// steps, would make the program look for existing journals under other names.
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

// "/a/b" gives "/a", "/b" gives "/", and a bare "b" gives ".", the folder such a name is looked up
// in.
std::string ParentFolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes each missing folder of `path` (absolute) for the user alone.
bool MakeFolders(const std::string& path, std::string& error) {
  // Starts past the leading slash and runs one past the last character, so the end of the path
  // closes a part as a slash does: "/h/x/y" makes "/h", "/h/x", then "/h/x/y".
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0700) == 0 || errno == EEXIST) continue;
    error = part + ": " + std::strerror(errno);
    return false;
  }
  // EEXIST above also covers a plain file at the last name, so the result is looked at once more.
  // stat() follows links: a link to a folder will do.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = path + ": not a folder";
    return false;
  }
  return true;
}

}  // namespace

namespace {

// The user's folder of holquest's journals: $XDG_STATE_HOME/holventa, ~/.local/state/holventa.
std::string StateFolder(std::string& error) {
  // Relative values of either variable are passed over, since the journal's place would then shift
  // with the working folder; the password entry is the last resort.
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
  return state + "/holventa";
}

std::string JournalNameOf(std::string_view workingFolder) {
  return "holquest-" + Hash16(workingFolder) + ".journal";
}

}  // namespace

// getcwd() allocates the text itself here, so no path length is assumed. An empty result means
// failure, with errno left for DefaultJournalPath() to report.
std::string WorkingFolder() {
  const std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
  return cwd ? std::string(cwd.get()) : std::string();
}

std::string DefaultJournalPath(std::string& error, bool makeFolder) {
  const std::string folder = StateFolder(error);
  if (folder.empty()) return "";
  const std::string cwd = WorkingFolder();
  if (cwd.empty()) {
    error = std::string("the working folder has no name: ") + std::strerror(errno);
    return "";
  }
  if (makeFolder && !MakeFolders(folder, error)) return "";
  return folder + "/" + JournalNameOf(cwd);
}

namespace {

// Why the file at `path` (or the one to be made there) cannot be the user's journal; empty when it
// can. What stands there is looked at, never what a link leads to.
std::string WhyNotUsable(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
  if (S_ISDIR(st.st_mode)) return "it is a folder";
  if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  // Compared with the effective user, the one a file made by Open() belongs to.
  if (st.st_uid != ::geteuid()) {
    return "it belongs to another user (uid " + std::to_string(st.st_uid) + ")";
  }
  return "";
}

}  // namespace

std::unique_ptr<JournalFile> JournalFile::Open(const std::string& path, Status& status,
                                               std::string& error) {
  // Set first, so that the early returns report a failure unless the lock finds the file in use.
  status = Status::kFailed;
  // O_NONBLOCK: a FIFO at the name is refused below rather than waited on.
  const int fd = ::open(path.c_str(),
                        O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) {
    // Saved because lstat() may overwrite it. A link makes open() fail through O_NOFOLLOW, and
    // lstat() then gives the plainer reason.
    const int e = errno;
    struct stat st {};
    const std::string why = ::lstat(path.c_str(), &st) == 0 ? WhyNotUsable(st) : "";
    error = why.empty() ? std::strerror(e) : why;
    return nullptr;
  }
  struct stat st {};
  // Asks the descriptor, not the path: the file judged is the one that is open, even if the name
  // has since been given to another.
  if (fstat(fd, &st) != 0) {
    error = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  if (const std::string why = WhyNotUsable(st); !why.empty()) {
    ::close(fd);
    error = why;
    return nullptr;
  }
  // Held until the descriptor is closed, which the destructor does. LOCK_NB makes a second run
  // fail at once with kInUse instead of waiting.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    ::close(fd);
    status = e == EWOULDBLOCK ? Status::kInUse : Status::kFailed;
    error = std::strerror(e);
    return nullptr;
  }
  // A file left readable by others (made by hand, or by a wider umask) is the user's alone now,
  // or not used at all.
  if ((st.st_mode & 07777) != 0600 && fchmod(fd, 0600) != 0) {
    error = std::string("its mode cannot be made 0600: ") + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  status = Status::kOpen;
  return std::unique_ptr<JournalFile>(new JournalFile(path, fd, st.st_size));
}

Readiness CheckJournal(const std::string& path) {
  using State = Readiness::State;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return {State::kNever, std::string("cannot be used: ") + std::strerror(errno), ""};
    const std::string folder = ParentFolder(path);
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0 && errno == ENOENT) {
      return {State::kReady, "ready, the file and its folder are made at start-up", ""};
    }
    // Making a file in a folder takes both write and search permission; AT_EACCESS asks for the
    // effective user, as WhyNotUsable() does.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
      return {State::kNever, "cannot be used: " + folder + ": " + std::strerror(errno), ""};
    }
    return {State::kReady, "ready, the file is made at start-up", ""};
  }
  if (const std::string why = WhyNotUsable(st); !why.empty()) {
    return {State::kNever, "cannot be used: " + why, ""};
  }
  if (::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) != 0) {
    return {State::kNever, std::string("cannot be used: ") + std::strerror(errno), ""};
  }
  return {State::kReady, st.st_size > 0 ? "ready, it keeps an interview (--resume, --new)" : "ready", ""};
}

JournalFile::~JournalFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::string JournalFile::read() {
  std::string text;
  // A page at a time: a larger buffer would make that much more of the stack resident (each of
  // its pages is probed as the frame is made) for a journal of a few kilobytes.
  char buffer[4096];
  // pread() with its own offset reads from the start whatever was written before. A read error
  // ends the loop, and what was read so far is returned.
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

// torn_ is raised before the attempt and lowered only when the shorter file is flushed; otherwise
// the next write() cuts again before it adds anything.
void JournalFile::cut(size_t size) {
  good_ = static_cast<off_t>(size);
  torn_ = true;
  if (ftruncate(fd_, good_) == 0 && fdatasync(fd_) == 0) torn_ = false;
}

// A header that begin() could not write goes out in front of the first lines, in the same write().
// It is dropped only once that succeeds, so entries do not land in a file without it.
std::string JournalFile::append(std::string_view lines) {
  if (header_.empty()) return write(lines, true);
  const std::string why = write(header_ + std::string(lines), true);
  if (why.empty()) header_.clear();
  return why;
}

// Not flushed and not reported: the flush of the next append() covers the header too, and a failed
// one waits in header_.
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
    // A write of nothing counts as an I/O error, or the loop could turn forever.
    if (n <= 0) {
      why = std::strerror(n < 0 ? errno : EIO);
      break;
    }
    done += static_cast<size_t>(n);
  }
  // A failed flush counts as a failed write: good_ stays, and the lines are cut off again below.
  if (why.empty() && flush && fdatasync(fd_) != 0) why = std::strerror(errno);
  if (why.empty()) {
    good_ += static_cast<off_t>(lines.size());
    return why;
  }
  // With good_ at 100 and 12 of 30 bytes written when the disk fills, the file is cut back to 100.
  // If the cut fails too, torn_ stays set and the next write() retries it.
  torn_ = true;
  if (ftruncate(fd_, good_) == 0) {
    torn_ = false;
    if (flush) fdatasync(fd_);
  }
  return why;
}

// Only the name goes; the descriptor and its lock last until the object is destroyed.
void JournalFile::remove() {
  ::unlink(path_.c_str());
}

}  // namespace holventa

namespace holventa {

std::vector<KeptElsewhere> KeptInterviewsOfTheUser(const std::string& except) {
  std::vector<KeptElsewhere> out;
  std::string error;
  const std::string folder = StateFolder(error);
  if (folder.empty()) return out;
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dirFd < 0) return out;
  // On success the stream owns dirFd, so closedir() closes it; only the failure path closes it by
  // hand.
  DIR* dir = fdopendir(dirFd);
  if (dir == nullptr) {
    ::close(dirFd);
    return out;
  }
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (!name.starts_with("holquest-") || !name.ends_with(".journal")) continue;
    const std::string path = folder + "/" + name;
    if (path == except) continue;
    struct stat st {};
    // What stands there is looked at, never what a link leads to; the file is opened without
    // following one, and must be the same regular file of the user's when it is open.
    if (fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !WhyNotUsable(st).empty()) continue;
    const int fd = ::openat(dirFd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened {};
    std::string text;
    if (fstat(fd, &opened) == 0 && WhyNotUsable(opened).empty() && opened.st_ino == st.st_ino &&
        opened.st_dev == st.st_dev && opened.st_size <= kLargestJournalRead) {
      char buffer[4096];
      for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        // The file may grow after fstat(), so the limit is checked here too; the text passes it by
        // one buffer at most.
        if (n < 0 || text.size() > static_cast<size_t>(kLargestJournalRead)) break;
        text.append(buffer, static_cast<size_t>(n));
      }
    }
    ::close(fd);
    try {
      const ParsedJournal kept = ParseJournal(text, settings::kVersion);
      int answers = 0;
      for (const JournalEntry& entry : kept.entries) answers += entry.tag == "line" ? 1 : 0;
      if (answers == 0 || kept.folder.empty()) continue;
      // The last value tells whether the file bears the name that a run in that folder would look
      // for; a renamed journal gives false.
      out.push_back({path, kept.folder, answers, name == JournalNameOf(kept.folder)});
    } catch (const JournalDamaged&) {
    }
  }
  closedir(dir);
  // readdir() promises no order.
  std::sort(out.begin(), out.end(),
            [](const KeptElsewhere& a, const KeptElsewhere& b) { return a.folder < b.folder; });
  return out;
}

}  // namespace holventa
