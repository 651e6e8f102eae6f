// Paths as the programs show them, by plain string work on POSIX paths. std::filesystem would do
// the same, but its path class brings the C++ library's locales into every program that links
// the library statically (some 1 MiB of code and relocated tables, mapped at every start).
#pragma once

#include <string>
#include <string_view>

namespace holventa {

// `path` without its "." parts, doubled slashes and the ".." that follow a folder name, as
// std::filesystem::path::lexically_normal makes it: "a/./b//c/../d" is "a/b/d", "/.." is "/",
// "a/b/.." is "a/", "../x" stays, and a path that comes to nothing is ".". Empty stays empty.
std::string LexicallyNormal(std::string_view path);

// `path` from the working directory, as std::filesystem::absolute makes it: an absolute path as
// it is, a relative one after the working directory (the path alone when that is not known);
// empty stays empty. Nothing is looked up or normalised.
std::string AbsolutePath(const std::string& path);

// `path` followed by `name` with one slash between them; an absolute `name` replaces it.
std::string JoinPath(const std::string& path, const std::string& name);

// The folder that holds `path`'s last part, as std::filesystem::path::parent_path gives it: "a/b"
// is in "a", "/a" in "/", "a/b/" in "a/b"; a single name is in "" (the working directory).
std::string ParentPath(const std::string& path);

}  // namespace holventa
