// The one place that makes a sink of each kind: the printer file's here, the others through their
// modules, loaded from the program's own modules' folder only (never from the working directory or
// a search path that the environment can change).
#include <dlfcn.h>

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

OpenModulePrinter Load(const PrinterModule& module) {
  const std::string file = ModuleFile(module);
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror() names the file when the module itself is missing or broken, and only the library
    // when one that the module needs is missing.
    std::string why = dlerror();
    if (why.compare(0, file.size() + 2, file + ": ") == 0) why.erase(0, file.size() + 2);
    Fail(module, file, why);
  }
  const auto version = reinterpret_cast<const char* (*)()>(dlsym(handle, kPrinterModuleVersion));
  const auto open = reinterpret_cast<OpenModulePrinter>(dlsym(handle, module.entry));
  if (version == nullptr || open == nullptr) {
    Fail(module, file, std::string("this is not ") + module.what + "'s module");
  }
  if (std::strcmp(version(), settings::kVersion) != 0) {
    Fail(module, file,
         std::string("built for version ") + version() + ", not " + settings::kVersion);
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
