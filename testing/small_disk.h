// The ways a test gives a folder a full or a read-only disk of its own, shared by drive A:'s
// tests and the printers'. Where the machine lets it mount, a real small or read-only file system
// stands for the disk, and the code under test meets the kernel's own errno: as root (in a mount
// namespace of its own where "/" can be made private; in a chroot, where "/" is no mount point,
// or a container that refuses namespaces, in place, unmounted after), and in a user namespace, as
// any user may where the kernel allows it. The way without a mount is always there: a file-size
// limit (EFBIG) for a full disk, a folder the user may not write (EACCES) for a write-protected
// one, as root from a process that has dropped to "nobody".
#pragma once

#include <string>

namespace holventa {

enum class Way { kMountAsRoot, kMountInAUserNamespace, kNoMount };

// "a file system mounted as root", ...
const char* WayName(Way way);

// Becomes the user "nobody", leaving every group: false when it cannot.
bool DropToNobody();

// Sets the calling process up for `way` (a mount namespace of its own; in a user namespace, as
// its root); false with the reason in `whyNot` where this machine does not offer it. The
// process then mounts the disk itself.
bool EnterWay(Way way, std::string& whyNot);

}  // namespace holventa
