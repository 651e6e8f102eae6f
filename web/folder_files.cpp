/*
 * Handles a session's files through raw descriptors and makes and compares the names and hashes
 * that sessions go by. Reading refuses a link and writing goes by a temporary file and a rename.
 * Two functions work by flock: TakeOwnFolder() keeps its lock by handing the open descriptor to
 * the caller, while JournalFree() only tests a lock and lets it go. RandomId(), SessionName() and
 * TokenHash() share Hex(), so their digits are in lower case.
 */
#include "web/folder_files.h"

#include <fcntl.h>
#include <nettle/sha1.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "store/sha256.h"

namespace holventa::web {

namespace fs = std::filesystem;

std::optional<std::string> ReadRegular(const fs::path& p) {
  const int fd = open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::string out;
  // The open descriptor is asked, not the path, so the file checked is the file read even if the
  // name is given to another meanwhile.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return std::nullopt;
  }
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return out;
}

// The temporary file stands in the same folder because rename() works only within one file system;
// it replaces the old file in one step, so a reader finds the old bytes or the new, never a
// mixture.
bool WriteWhole(const fs::path& folder, const std::string& name, const std::string& bytes) {
  const fs::path part = folder / (name + ".new");
  const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // close() comes first in the condition, so the descriptor is closed after a short write too, and
  // an error that close() reports counts as a failed write.
  const bool whole = close(fd) == 0 && done == bytes.size();
  if (!whole || rename(part.c_str(), (folder / name).c_str()) != 0) {
    unlink(part.c_str());
    return false;
  }
  return true;
}

// The end mark must begin within the last 32 bytes: in a file of 100 bytes the search starts at
// 68, in one of 20 at 0.
bool WholePdf(const std::string& bytes) {
  return bytes.starts_with("%PDF-") &&
         bytes.find("%%EOF", bytes.size() > 32 ? bytes.size() - 32 : 0) != std::string::npos;
}

// Twelve characters are HV, six digits and .TMP: hv0a1b2c.tmp passes, HVXYZ123.TMP fails at its X.
bool DriveTemporary(const std::string& name) {
  if (name.size() != 12) return false;
  std::string upper;
  for (const char ch : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (!upper.starts_with("HV") || !upper.ends_with(".TMP")) return false;
  for (size_t i = 2; i < 8; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(upper[i]))) return false;
  }
  return true;
}

// Works byte by byte: a two-byte UTF-8 letter C3 A9 becomes "__" in the plain form and %C3%A9 in
// the encoded one. Quotes, backslashes and line ends become '_' in the first, so a name cannot end
// the quoted string or the header.
std::string Disposition(const std::string& name) {
  std::string plain, encoded;
  for (const char ch : name) {
    const auto u = static_cast<unsigned char>(ch);
    plain += (u >= 32 && u < 127 && ch != '"' && ch != '\\') ? ch : '_';
    if (std::isalnum(u) || ch == '.' || ch == '-' || ch == '_') {
      encoded += ch;
    } else {
      static const char* hex = "0123456789ABCDEF";
      encoded += '%';
      encoded += hex[u >> 4];
      encoded += hex[u & 15];
    }
  }
  return "attachment; filename=\"" + plain + "\"; filename*=UTF-8''" + encoded;
}

// Tries at least once, even past the deadline, then every 20 ms, and blocks its thread meanwhile.
// A journal that cannot be opened counts as not free.
bool JournalFree(const fs::path& journal, std::chrono::steady_clock::time_point deadline) {
  const int fd = open(journal.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool unlocked = false;
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      unlocked = true;
      break;
    }
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() > deadline) break;
    usleep(20 * 1000);
  }
  close(fd);  // and the lock with it, before holquest takes it
  return unlocked;
}

int TakeOwnFolder(const fs::path& dir, std::string& why) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    why = "cannot be made: " + std::string(std::strerror(errno));
    return -1;
  }
  struct stat st {};
  // An existing folder was accepted above, so it is checked here: lstat() does not follow a link,
  // and mode 0750 is refused because 0750 & 077 leaves 050.
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
      (st.st_mode & 077) != 0) {
    why = "is not a folder of this user's alone (mode 0700)";
    return -1;
  }
  // The lock lasts as long as this descriptor is open, so the caller must not close it;
  // close-on-exec keeps a program started later from holding it on.
  const int lock = open((dir / ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0) {
    why = "is used by another holweb";
    if (lock >= 0) close(lock);
    return -1;
  }
  return lock;
}

namespace {

// `bytes` in lower-case hexadecimal digits, two a byte.
template <size_t N>
std::string Hex(const unsigned char (&bytes)[N]) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (const unsigned char b : bytes) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

}  // namespace

// SHA-1 gives 40 digits and SHA-256 gives 64, so hashes of the two kinds never match in
// SameHash().
std::string TokenHash(std::string_view token, TokenDigest digest) {
  if (digest == TokenDigest::kSha1) {
    sha1_ctx context;
    sha1_init(&context);
    sha1_update(&context, token.size(), reinterpret_cast<const std::uint8_t*>(token.data()));
    unsigned char sha1[SHA1_DIGEST_SIZE];
    sha1_digest(&context, sizeof sha1, sha1);
    return Hex(sha1);
  }
  return Sha256Hex(token);
}

bool SameHash(std::string_view a, std::string_view b) {
  // Unequal lengths settle the answer here; the loop still gathers the differences of the common
  // part without stopping at the first.
  unsigned char differ = a.size() != b.size();
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    differ |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return differ == 0;
}

std::string RandomId() {
  unsigned char bytes[16];
  size_t got = 0;
  // getrandom() may be interrupted or give fewer bytes than asked, so the rest is asked for again;
  // a failure throws rather than give a name with bytes unfilled.
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error("no random numbers");
    got += static_cast<size_t>(n);
  }
  return Hex(bytes);
}

std::string SessionName(const std::string& instance) {
  // For "8081" the name is 37 characters: four, the dot and 32 digits.
  return instance.empty() ? RandomId() : instance + "." + RandomId();
}

}  // namespace holventa::web
