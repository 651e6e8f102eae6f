#include "testing/small_disk.h"

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace holventa {
namespace {

// Writes `text` to a file of /proc/self (a user namespace's maps).
bool WriteProc(const char* file, const std::string& text) {
  std::ofstream out(std::string("/proc/self/") + file);
  out << text;
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace

const char* WayName(Way way) {
  switch (way) {
    case Way::kMountAsRoot: return "a file system mounted as root";
    case Way::kMountInAUserNamespace: return "a file system mounted in a user namespace";
    case Way::kNoMount: return "no mount (a file-size limit, a folder the user cannot write)";
  }
  return "";
}

bool DropToNobody() {
  if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) return false;
  prctl(PR_SET_DUMPABLE, 1);  // a changed user may write its own /proc/self again
  return true;
}

bool EnterWay(Way way, std::string& whyNot) {
  auto refused = [&](const std::string& what) {
    whyNot = what + ": " + std::strerror(errno);
    return false;
  };
  switch (way) {
    case Way::kMountAsRoot:
      if (geteuid() != 0) {
        whyNot = "the tests do not run as root";
        return false;
      }
      // Without a namespace of its own, or where "/" cannot be made private, the mount stands in
      // the test's namespace: the test unmounts its folder after it (MNT_DETACH).
      if (unshare(CLONE_NEWNS) == 0) mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
      return true;
    case Way::kMountInAUserNamespace: {
      if (geteuid() == 0 && !DropToNobody()) return refused("dropping to nobody");
      const std::string uid = std::to_string(geteuid()), gid = std::to_string(getegid());
      if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return refused("unshare");
      if (!WriteProc("setgroups", "deny") || !WriteProc("uid_map", "0 " + uid + " 1") ||
          !WriteProc("gid_map", "0 " + gid + " 1")) {
        return refused("the user namespace's maps");
      }
      // Mounts of a namespace owned by a user namespace never reach the namespace it came from.
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
      return true;
    }
    case Way::kNoMount:
      return true;
  }
  return false;
}

}  // namespace holventa
