#include "web/folder_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace holventa::web {

namespace {

// What can change which files stand in a folder, or their bytes once written: a file's bytes
// count when it is closed. holquest writes each file that makes a download whole and closes it
// (the PDF printer a new temporary file each time, drive A: a temporary it renames), and the
// journal, kept open and appended to, then makes no event at all. A folder watched goes with
// the folder (IN_IGNORED), which changes nothing offered.
constexpr uint32_t kEvents = IN_CREATE | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO |
                             IN_DELETE | IN_ONLYDIR | IN_DONT_FOLLOW;

}  // namespace

FolderWatch::FolderWatch(boost::asio::io_context& io) : events_(io) {
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return;
  boost::system::error_code ec;
  events_.assign(fd, ec);
  if (ec) {
    close(fd);
    return;
  }
  open_ = true;
  wait();
}

FolderWatch::~FolderWatch() {
  boost::system::error_code ignored;
  events_.close(ignored);  // the wait ends with operation_aborted, touching nothing of this
}

void FolderWatch::wait() {
  events_.async_wait(boost::asio::posix::stream_descriptor::wait_read,
                     [this](const boost::system::error_code& ec) {
                       if (ec == boost::asio::error::operation_aborted) return;
                       if (ec) {
                         // No more word from the kernel: every folder is looked into.
                         open_ = false;
                         return;
                       }
                       drain();
                       wait();
                     });
}

int FolderWatch::watch(const std::filesystem::path& folder, Matters matters) {
  if (!open_) return -1;
  const int watch = inotify_add_watch(events_.native_handle(), folder.c_str(), kEvents);
  if (watch < 0) return -1;
  // The kernel hands out the number of a watch that stands already again for the same folder.
  watches_[watch] = matters;
  changed_.insert(watch);  // nothing is known of what the folder held before
  return watch;
}

void FolderWatch::unwatch(int watch) {
  if (watch < 0) return;
  // Fails once the folder went, which ended the watch.
  if (watches_.erase(watch) > 0 && open_) inotify_rm_watch(events_.native_handle(), watch);
  changed_.erase(watch);
}

bool FolderWatch::changed(std::initializer_list<int> watches) {
  bool any = false;
  for (const int watch : watches) {
    if (watch < 0 || !open_) {
      any = true;
    } else if (changed_.erase(watch) > 0) {
      any = true;
    }
  }
  return any;
}

void FolderWatch::drain() {
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t n = read(events_.native_handle(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nothing more (EAGAIN)
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof(inotify_event);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
      if (event.mask & IN_Q_OVERFLOW) {
        // Events were lost: any folder may have changed.
        for (const auto& [watch, matters] : watches_) changed_.insert(watch);
        continue;
      }
      const auto it = watches_.find(event.wd);
      if (it == watches_.end() || (event.mask & IN_IGNORED)) continue;
      // An event of the folder itself, without a name, is taken as a change.
      if (event.len == 0 || it->second(std::string_view(name, strnlen(name, event.len)))) {
        changed_.insert(event.wd);
      }
    }
    // A read that left room for another event has taken all that had come; what comes later
    // makes the descriptor ready again.
    if (static_cast<size_t>(n) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer) return;
  }
}

}  // namespace holventa::web
