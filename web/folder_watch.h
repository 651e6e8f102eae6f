// Which session folders may hold new downloads: the kernel's word (inotify) that a file that
// matters was made, written and closed, moved or removed there since holweb last looked, so that a
// key that writes nothing costs no look into the folder, and no system call to ask. One inotify
// instance for every session, read when the event loop says it holds events; a folder it cannot
// watch (no instance, the watches' limit reached) is looked into every time.
//
// Why nothing is missed: holquest writes a file, then says it waits (`w`) on its socket. The
// kernel queues the file's event before the write returns, so the instance is ready before the
// socket is, and epoll hands ready descriptors over in the order they became ready: the event
// loop runs the instance's handler (which reads every event queued) before the handler that
// reads the `w`, in the same turn or an earlier one.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <filesystem>
#include <initializer_list>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace holventa::web {

class FolderWatch {
 public:
  // Whether a change to the file `name` of the folder can change what it offers.
  using Matters = bool (*)(std::string_view name);

  explicit FolderWatch(boost::asio::io_context& io);
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Watches `folder` for the files that `matters` names: the watch's number, or -1 when it
  // cannot be watched. A folder is watched before anything that writes in it starts.
  int watch(const std::filesystem::path& folder, Matters matters);
  // The watch ends (a folder removed, or no longer of a session); -1 is none.
  void unwatch(int watch);
  // Whether any of the folders of `watches` may have changed since this was last asked of them,
  // by what the event loop has read so far. Always true where one is -1.
  bool changed(std::initializer_list<int> watches);

 private:
  void wait();
  void drain();

  boost::asio::posix::stream_descriptor events_;
  bool open_ = false;
  std::unordered_map<int, Matters> watches_;
  std::unordered_set<int> changed_;
};

}  // namespace holventa::web
