// Which session folders may hold new downloads: the kernel's word (inotify) that a file that
// matters was made, written, moved or removed there since holweb last looked, so that a key that
// writes nothing costs no look into the folder. One inotify instance for every session; a folder
// it cannot watch (no instance, the watches' limit reached) is looked into every time.
#pragma once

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

  FolderWatch();
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Watches `folder` for the files that `matters` names: the watch's number, or -1 when it
  // cannot be watched. A folder is watched before anything that writes in it starts.
  int watch(const std::filesystem::path& folder, Matters matters);
  // The watch ends (a folder removed, or no longer of a session); -1 is none.
  void unwatch(int watch);
  // Whether any of the folders of `watches` may have changed since this was last asked of them:
  // everything the kernel said up to now is read first, so a write done before the call is
  // always seen. Always true where one is -1.
  bool changed(std::initializer_list<int> watches);

 private:
  void drain();

  int fd_ = -1;
  std::unordered_map<int, Matters> watches_;
  std::unordered_set<int> changed_;
};

}  // namespace holventa::web
