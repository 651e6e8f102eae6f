#include "devices/file_printer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "console/cp437.h"
#include "devices/paths.h"
#include "devices/signals.h"

namespace holventa {

FilePrinterSink::FilePrinterSink(std::string path, std::chrono::milliseconds stallLimit)
    : path_(std::move(path)), stallLimit_(stallLimit) {
  // Only the working directory is taken now; the path is put together when it is asked for, at
  // the end of the run.
  if (path_.front() != '/') {
    const std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
    if (cwd) workingDirectory_ = cwd.get();
  }
}

FilePrinterSink::~FilePrinterSink() {
  if (fd_ >= 0) ::close(fd_);
}

// Opens without waiting: with O_NONBLOCK a pipe that no spooler reads fails at once (ENXIO)
// rather than waiting for a reader, and a device answers at once; a regular file ignores the
// flag. Writes wait in poll instead, up to the stall limit. Nothing is created under /dev: an
// unplugged printer has no device file, and a plain file in its place would swallow the report.
// The report is the user's health data: a new file is the user's alone (an existing one keeps its
// mode), and a symbolic link in the file's place is not followed (it may lead to another user's
// file). Under /dev the names that are links are the system's own (a printer's name by its id).
void FilePrinterSink::open() {
  int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (path_.rfind("/dev/", 0) != 0) flags |= O_CREAT | O_NOFOLLOW;
  fd_ = ::open(path_.c_str(), flags, 0600);
  if (fd_ < 0) fail("cannot be opened", errno);
}

void FilePrinterSink::writeLine(std::string_view line) {
  if (fd_ < 0) open();
  const std::string bytes = Cp437ToUtf8(line) + "\r\n";
  const auto deadline = std::chrono::steady_clock::now() + stallLimit_;
  size_t done = 0;
  bool waited = false;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // A driver that says it is ready and still takes nothing is not asked again at once.
      if (waited) ::poll(nullptr, 0, 10);
      waitWritable(deadline);
      waited = true;
      continue;
    }
    fail("cannot be written", n < 0 ? errno : EIO);
  }
  printed_ = true;
}

std::string FilePrinterSink::pagesWentTo() const {
  if (!printed_) return "";
  if (path_.front() != '/' && workingDirectory_.empty()) return path_;
  return LexicallyNormal(JoinPath(workingDirectory_, path_));
}

// A resize or a stop while the printer stalls lets the wait go on for its full time; an ending
// signal (Ctrl+C, SIGTERM, a hang-up) ends the program at once.
void FilePrinterSink::waitWritable(std::chrono::steady_clock::time_point deadline) {
  if (!WaitReady(fd_, POLLOUT, deadline)) fail("accepts nothing (off-line)", ETIMEDOUT);
}

void FilePrinterSink::fail(const char* what, int error) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  throw PrinterFault("printer " + path_ + " " + what + ": " + std::strerror(error));
}

}  // namespace holventa
