#include "devices/paths.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace holventa {

std::string LexicallyNormal(std::string_view path) {
  if (path.empty()) return "";
  const bool rooted = path.front() == '/';
  std::vector<std::string_view> parts;
  bool slashAfter = false;  // the result ends with a slash (its last name had one after it)
  for (size_t at = 0; at < path.size();) {
    if (path[at] == '/') {
      ++at;
      continue;
    }
    size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(at, end - at);
    const bool followed = end < path.size();
    at = end;
    if (part == ".") {
      slashAfter = true;  // "a/." is "a/"
    } else if (part != "..") {
      parts.push_back(part);
      slashAfter = followed;
    } else if (!parts.empty() && parts.back() != "..") {
      parts.pop_back();  // "a/b/.." is "a/"
      slashAfter = true;
    } else if (!rooted) {
      parts.push_back(part);  // "../x" cannot go further up by itself
      slashAfter = false;     // ".." never keeps the slash after it
    }
  }
  std::string out = rooted ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  if (slashAfter && !parts.empty() && parts.back() != "..") out += '/';
  return out.empty() ? "." : out;
}

std::string AbsolutePath(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  const std::unique_ptr<char, decltype(&std::free)> folder(::getcwd(nullptr, 0), &std::free);
  return folder ? JoinPath(folder.get(), path) : path;
}

std::string JoinPath(const std::string& path, const std::string& name) {
  if (!name.empty() && name.front() == '/') return name;
  if (path.empty() || path.back() == '/') return path + name;
  return path + "/" + name;
}

std::string ParentPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  // The slashes before the last name go with it; the root's stays.
  const size_t end = path.find_last_not_of('/', slash);
  return end == std::string::npos ? "/" : path.substr(0, end + 1);
}

}  // namespace holventa
