// hollab's main: the program over the process's standard output and error.
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "lab/hollab.h"

namespace {

// A descriptor written through a buffer; a write that fails (a closed pipe, a full disk) ends
// the program with status 1, as nothing more can be said.
class FdOutput final : public holventa::Output {
 public:
  explicit FdOutput(int fd) : fd_(fd) {}
  ~FdOutput() override { flush(); }
  void write(std::string_view bytes) override {
    buffer_ += bytes;
    if (buffer_.size() >= (1u << 16) || fd_ == 2) flush();
  }
  void flush() {
    for (size_t at = 0; at < buffer_.size();) {
      const ssize_t n = ::write(fd_, buffer_.data() + at, buffer_.size() - at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ::_exit(1);
      at += static_cast<size_t>(n);
    }
    buffer_.clear();
  }

 private:
  int fd_;
  std::string buffer_;
};

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  FdOutput out(1), err(2);
  const int status = holventa::RunHollab(std::vector<std::string>(argv + 1, argv + argc), out, err);
  out.flush();
  err.flush();
  return status;
}
