/*
 * Diverts file descriptor 2 into a file in memory, so even output that bypasses stdio is held,
 * then prints it on the real stderr. The order is take(), giveBack(), show(); the destructor runs
 * the last two, which do nothing if already done.
 */
#include "devices/held_stderr.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "devices/command_line.h"

namespace holventa {

HeldStderr::~HeldStderr() {
  giveBack();
  show();
}

bool HeldStderr::take() {
  if (saved_ >= 0) return true;
  // Text buffered earlier still goes to the real stderr, not into the held file.
  std::fflush(stderr);
  const int held = ::memfd_create("holventa-stderr", MFD_CLOEXEC);
  if (held < 0) return false;
  const int saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved < 0 || ::dup2(held, STDERR_FILENO) < 0) {
    if (saved >= 0) ::close(saved);
    ::close(held);
    return false;
  }
  saved_ = saved;
  held_ = held;
  return true;
}

void HeldStderr::giveBack() {
  if (saved_ < 0) return;
  std::fflush(stderr);
  ::dup2(saved_, STDERR_FILENO);
  ::close(saved_);
  saved_ = -1;
}

void HeldStderr::show() {
  // While stderr is still diverted, the text would be written back into the held file.
  if (held_ < 0 || saved_ >= 0) return;
  std::fflush(stderr);
  std::string text;
  char buf[4096];
  // Reads from offset 0 by pread, because the writes left the file's own offset at its end.
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(held_, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    at += n;
    text.append(buf, static_cast<size_t>(n));
  }
  // What libraries wrote may hold bytes from outside (a path from the environment).
  if (!text.empty() && text.back() != '\n') text += '\n';
  text = Printable(text, true);
  for (size_t done = 0; done < text.size();) {
    const ssize_t w = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
  ::close(held_);
  held_ = -1;
}

}  // namespace holventa
