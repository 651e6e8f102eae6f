/*
 * Creates a uniquely named folder and removes its whole tree on destruction.
 */
#include "tests/e2e/state_home.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace holventa::e2e {

StateHome::StateHome() {
  char path[] = "/tmp/holventa-state-XXXXXX";
  if (mkdtemp(path) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = path;
  // mkdtemp leaves mode 0700, which would shut other users out.
  chmod(path, 01777);
}

StateHome::~StateHome() {
  // With an error code, a failed removal doesn't throw from the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace holventa::e2e
