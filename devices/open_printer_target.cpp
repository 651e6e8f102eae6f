// The one place that makes a sink of each kind: the printer file's here, the others through their
// modules, loaded from the program's own modules' folder only (never from the working directory or
// a search path that the environment can change).
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "build_settings.h"
#include "devices/file_printer.h"
#include "devices/printer_module.h"
#include "devices/printer_target.h"

namespace holventa {
namespace {

[[noreturn]] void Fail(const PrinterModule& module, const std::string& file,
                       const std::string& why) {
  throw PrinterModuleError(std::string(module.what) + "'s module cannot be loaded: " + file + ": " +
                           why);
}

// The module's file: in the modules' folder beside the folder of the program's own file, as the
// kernel names that file (its real path, whatever link or working directory it was started from).
std::string ModuleFile(const PrinterModule& module) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !self.is_absolute()) {
    throw PrinterModuleError(std::string(module.what) +
                             "'s module cannot be loaded: the program's own file is not known "
                             "(/proc/self/exe: " +
                             error.message() + ")");
  }
  return (self.parent_path() / settings::kPrinterModuleDir / module.file).lexically_normal();
}

// Reads `size` bytes at `offset`; false when the file holds fewer.
bool ReadAt(int fd, void* to, size_t size, off_t offset) {
  auto* p = static_cast<char*>(to);
  while (size > 0) {
    const ssize_t n = ::pread(fd, p, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

// Why the open module file `fd` must not be handed to the dynamic loader, or empty. The loader
// maps what the headers name: a file cut short would be read past its end (SIGBUS), a FIFO or a
// device would be waited on. So the file must be a regular one of root's or the user's, a shared
// object of this machine, every header and every part the headers name inside it.
std::string WhyNotLoadable(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::string("cannot be read: ") + std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "it is a folder, not a shared object";
  if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  if (st.st_uid != 0 && st.st_uid != ::geteuid()) {
    return "it belongs to another user (uid " + std::to_string(st.st_uid) + "), not to root or you";
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);
  const auto within = [size](std::uint64_t offset, std::uint64_t length) {
    return offset <= size && length <= size - offset;
  };
  const std::string cut = "it is cut short (" + std::to_string(size) + " bytes)";
  ElfW(Ehdr) header{};
  unsigned char magic[SELFMAG] = {};
  if (size < SELFMAG || !ReadAt(fd, magic, SELFMAG, 0) ||
      std::memcmp(magic, ELFMAG, SELFMAG) != 0) {
    return "invalid ELF header";
  }
  if (!ReadAt(fd, &header, sizeof header, 0)) return cut;
  const unsigned char ownClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
  const std::uint16_t one = 1;
  const unsigned char ownOrder =
      *reinterpret_cast<const unsigned char*>(&one) == 1 ? ELFDATA2LSB : ELFDATA2MSB;
  if (header.e_ident[EI_CLASS] != ownClass || header.e_ident[EI_DATA] != ownOrder ||
      header.e_type != ET_DYN) {
    return "it is not a shared object of this machine";
  }
  if (header.e_phentsize != sizeof(ElfW(Phdr)) ||
      !within(header.e_phoff, std::uint64_t{header.e_phnum} * sizeof(ElfW(Phdr)))) {
    return cut;
  }
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    ElfW(Phdr) ph{};
    if (!ReadAt(fd, &ph, sizeof ph, static_cast<off_t>(header.e_phoff + i * sizeof ph)) ||
        !within(ph.p_offset, ph.p_filesz)) {
      return cut;
    }
  }
  if (header.e_shnum != 0) {
    if (header.e_shentsize != sizeof(ElfW(Shdr)) ||
        !within(header.e_shoff, std::uint64_t{header.e_shnum} * sizeof(ElfW(Shdr)))) {
      return cut;
    }
    for (unsigned i = 0; i < header.e_shnum; ++i) {
      ElfW(Shdr) sh{};
      if (!ReadAt(fd, &sh, sizeof sh, static_cast<off_t>(header.e_shoff + i * sizeof sh))) {
        return cut;
      }
      if (sh.sh_type != SHT_NOBITS && !within(sh.sh_offset, sh.sh_size)) return cut;
    }
  }
  return "";
}

OpenModulePrinter Load(const PrinterModule& module) {
  const std::string file = ModuleFile(module);
  // A module that is not there is a printer package that is not installed: the line names it.
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, error))) {
    throw PrinterModuleError(std::string(module.what) + " is not installed (no " + file +
                             "): install the package " + module.package);
  }
  // Opened without waiting (a FIFO) and without following a link, checked, and loaded through the
  // descriptor: the loader gets the very file that was checked.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    Fail(module, file, std::string("cannot open shared object file: ") + std::strerror(errno));
  }
  if (const std::string why = WhyNotLoadable(fd); !why.empty()) {
    ::close(fd);
    Fail(module, file, why);
  }
  const std::string byDescriptor = "/proc/self/fd/" + std::to_string(fd);
  struct stat opened {
  }, named{};
  const bool viaProc = ::fstat(fd, &opened) == 0 && ::stat(byDescriptor.c_str(), &named) == 0 &&
                       opened.st_ino == named.st_ino && opened.st_dev == named.st_dev;
  void* handle = dlopen(viaProc ? byDescriptor.c_str() : file.c_str(), RTLD_NOW | RTLD_LOCAL);
  ::close(fd);
  if (handle == nullptr) {
    // dlerror() names the file when the module itself is missing or broken, and only the library
    // when one that the module needs is missing.
    std::string why = dlerror();
    for (const std::string& name : {file, byDescriptor}) {
      if (why.compare(0, name.size() + 2, name + ": ") == 0) why.erase(0, name.size() + 2);
    }
    Fail(module, file, why);
  }
  const auto interface = reinterpret_cast<int (*)()>(dlsym(handle, kPrinterModuleInterfaceEntry));
  const auto open = reinterpret_cast<OpenModulePrinter>(dlsym(handle, module.entry));
  if (interface == nullptr || open == nullptr) {
    Fail(module, file, std::string("this is not ") + module.what + "'s module");
  }
  if (const int number = interface(); number != kPrinterModuleInterface) {
    Fail(module, file,
         "built for module interface " + std::to_string(number) + ", not " +
             std::to_string(kPrinterModuleInterface));
  }
  return open;
}

std::unique_ptr<DevicePrinterSink> FromModule(const PrinterModule& module,
                                              const std::string& value) {
  return std::unique_ptr<DevicePrinterSink>(Load(module)(value.c_str()));
}

}  // namespace

std::unique_ptr<DevicePrinterSink> OpenPrinterTarget(const PrinterTarget& target) {
  switch (target.kind) {
    case PrinterTarget::Kind::kSpooler:
      return FromModule(kSpoolerModule, target.value);
    case PrinterTarget::Kind::kPdf:
      return FromModule(kPdfModule, target.value);
    case PrinterTarget::Kind::kPath:
      break;
  }
  return std::make_unique<FilePrinterSink>(target.value);
}

}  // namespace holventa

namespace holventa {

void* PrinterModuleEntry(const PrinterModule& module, const char* entry) {
  Load(module);
  // Loaded already: the same handle, and the module stays loaded as before.
  const std::string file = ModuleFile(module);
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  void* found = handle == nullptr ? nullptr : dlsym(handle, entry);
  if (found == nullptr) Fail(module, file, std::string("this is not ") + module.what + "'s module");
  return found;
}

}  // namespace holventa
