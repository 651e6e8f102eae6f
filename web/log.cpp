#include "web/log.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace holventa::web {

void Log(std::string_view line) {
  std::string out = "holweb: ";
  out += line;
  out += '\n';
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = write(STDERR_FILENO, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a log nobody reads is no reason to stop serving
    done += static_cast<size_t>(n);
  }
}

void LogSession(std::string_view id, std::string_view line) {
  std::string out = "session ";
  out += id;
  out += ": ";
  out += line;
  Log(out);
}

}  // namespace holventa::web
