// The one place that makes a sink of each kind: the printer file's here, the others through their
// modules, loaded from the program's own modules' folder only (never from the working directory or
// a search path that the environment can change).
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "build_settings.h"
#include "devices/file_printer.h"
#include "devices/paths.h"
#include "devices/printer_module.h"
#include "devices/printer_target.h"
#include "devices/signals.h"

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
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self);
  if (n <= 0 || n >= static_cast<ssize_t>(sizeof self) || self[0] != '/') {
    const char* why = n < 0                                      ? std::strerror(errno)
                      : n >= static_cast<ssize_t>(sizeof self) ? std::strerror(ENAMETOOLONG)
                                                                 : "not an absolute path";
    throw PrinterModuleError(std::string(module.what) +
                             "'s module cannot be loaded: the program's own file is not known "
                             "(/proc/self/exe: " +
                             why + ")");
  }
  const std::string program(self, static_cast<size_t>(n));
  return LexicallyNormal(program.substr(0, program.rfind('/')) + "/" +
                         settings::kPrinterModuleDir + "/" + module.file);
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
//
// It also reads what the file tells of itself without being loaded (`facts`): its entry
// functions, its interface number, the libraries it needs and where it says to look for them.
struct ModuleFacts {
  bool known = false;    // the file has section headers to read them from
  bool entries = false;  // it defines both entry functions
  int interface = -1;    // the number in its interface section; -1: it has none
  std::vector<std::string> needed;  // the libraries it needs (DT_NEEDED)
  std::vector<std::string> paths;   // its run path (DT_RUNPATH, else DT_RPATH), as written
};

std::string Bytes(int fd, const ElfW(Shdr) & sh) {
  std::string out(sh.sh_type == SHT_NOBITS ? 0 : sh.sh_size, '\0');
  if (!ReadAt(fd, out.data(), out.size(), static_cast<off_t>(sh.sh_offset))) out.clear();
  return out;
}

// The NUL-ended string at `at` of a string table; empty when outside it.
std::string StringAt(const std::string& table, std::uint64_t at) {
  if (at >= table.size()) return "";
  return std::string(table.c_str() + at);
}

void ReadFacts(int fd, const ElfW(Ehdr) & header, const std::vector<ElfW(Shdr)>& sections,
               const PrinterModule& module, ModuleFacts* facts) {
  if (sections.empty()) return;
  facts->known = true;
  const std::string names =
      header.e_shstrndx < sections.size() ? Bytes(fd, sections[header.e_shstrndx]) : "";
  bool entry = false, interface = false;
  for (const ElfW(Shdr) & sh : sections) {
    if (StringAt(names, sh.sh_name) == kPrinterModuleInterfaceSection && sh.sh_size >= 4) {
      int number = -1;
      if (ReadAt(fd, &number, sizeof number, static_cast<off_t>(sh.sh_offset))) {
        facts->interface = number;
      }
    }
    if ((sh.sh_type != SHT_DYNSYM && sh.sh_type != SHT_DYNAMIC) || sh.sh_link >= sections.size()) {
      continue;
    }
    const std::string table = Bytes(fd, sh), strings = Bytes(fd, sections[sh.sh_link]);
    if (sh.sh_type == SHT_DYNSYM) {
      for (size_t at = 0; at + sizeof(ElfW(Sym)) <= table.size(); at += sizeof(ElfW(Sym))) {
        ElfW(Sym) sym{};
        std::memcpy(&sym, table.data() + at, sizeof sym);
        if (sym.st_shndx == SHN_UNDEF) continue;
        const std::string name = StringAt(strings, sym.st_name);
        entry = entry || name == module.entry;
        interface = interface || name == kPrinterModuleInterfaceEntry;
      }
      continue;
    }
    std::vector<std::string> runpath, rpath;
    for (size_t at = 0; at + sizeof(ElfW(Dyn)) <= table.size(); at += sizeof(ElfW(Dyn))) {
      ElfW(Dyn) dyn{};
      std::memcpy(&dyn, table.data() + at, sizeof dyn);
      if (dyn.d_tag == DT_NULL) break;
      const std::string value = StringAt(strings, dyn.d_un.d_val);
      if (dyn.d_tag == DT_NEEDED) facts->needed.push_back(value);
      if (dyn.d_tag == DT_RUNPATH) runpath.push_back(value);
      if (dyn.d_tag == DT_RPATH) rpath.push_back(value);
    }
    facts->paths = runpath.empty() ? rpath : runpath;
  }
  facts->entries = entry && interface;
}

std::string WhyNotLoadable(int fd, const PrinterModule& module, ModuleFacts* facts) {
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
    std::vector<ElfW(Shdr)> sections(header.e_shnum);
    for (unsigned i = 0; i < header.e_shnum; ++i) {
      ElfW(Shdr)& sh = sections[i];
      if (!ReadAt(fd, &sh, sizeof sh, static_cast<off_t>(header.e_shoff + i * sizeof sh))) {
        return cut;
      }
      if (sh.sh_type != SHT_NOBITS && !within(sh.sh_offset, sh.sh_size)) return cut;
    }
    ReadFacts(fd, header, sections, module, facts);
  }
  return "";
}

// The loader would find the library `name` that a module in `folder` needs: at the path it
// names, in LD_LIBRARY_PATH, the module's run path, the system's folders or the loader's cache
// (/etc/ld.so.cache, which holds the names it knows). Where that cannot be told (a run path with
// another token than $ORIGIN, no cache to read), it says yes: the loading tells.
bool Findable(const std::string& name, const std::string& folder,
              const std::vector<std::string>& runPath) {
  if (name.find('/') != std::string::npos) return ::access(name.c_str(), F_OK) == 0;
  std::vector<std::string> lists;
  if (getauxval(AT_SECURE) == 0) {
    if (const char* env = std::getenv("LD_LIBRARY_PATH")) lists.emplace_back(env);
  }
  for (std::string list : runPath) {
    for (const char* token : {"${ORIGIN}", "$ORIGIN"}) {
      for (size_t at; (at = list.find(token)) != std::string::npos;) {
        list.replace(at, std::strlen(token), folder);
      }
    }
    if (list.find('$') != std::string::npos) return true;
    lists.push_back(list);
  }
  lists.emplace_back("/lib/" HOLVENTA_MULTIARCH ":/usr/lib/" HOLVENTA_MULTIARCH ":/lib:/usr/lib");
  for (const std::string& list : lists) {
    for (size_t at = 0; at <= list.size();) {
      size_t end = list.find_first_of(":;", at);
      if (end == std::string::npos) end = list.size();
      const std::string dir = end > at ? list.substr(at, end - at) : ".";
      if (::access((dir + "/" + name).c_str(), F_OK) == 0) return true;
      at = end + 1;
    }
  }
  const int fd = ::open("/etc/ld.so.cache", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  struct stat st {};
  void* cache = ::fstat(fd, &st) == 0 && st.st_size > 0
                    ? ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0)
                    : MAP_FAILED;
  ::close(fd);
  if (cache == MAP_FAILED) return true;
  const std::string_view bytes(static_cast<const char*>(cache), static_cast<size_t>(st.st_size));
  const std::string key = std::string(1, '\0') + name + '\0', path = "/" + name + '\0';
  const bool known = bytes.find(key) != std::string_view::npos ||
                     bytes.find(path) != std::string_view::npos;
  ::munmap(cache, static_cast<size_t>(st.st_size));
  return known;
}

// Opens the module's file and checks what can be checked without loading it: that it is there,
// a whole shared object, this printer's module, of this interface (where it says), and that the
// libraries it needs are there. Throws PrinterModuleError; returns the open file and its path.
int OpenChecked(const PrinterModule& module, std::string* file) {
  *file = ModuleFile(module);
  // A module that is not there is a printer package that is not installed: the line names it.
  struct stat st {};
  if (::lstat(file->c_str(), &st) != 0) {
    throw PrinterModuleError(std::string(module.what) + " is not installed (no " + *file +
                             "): install the package " + module.package);
  }
  // Opened without waiting (a FIFO) and without following a link, checked, and loaded through the
  // descriptor: the loader gets the very file that was checked.
  const int fd = ::open(file->c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    Fail(module, *file, std::string("cannot open shared object file: ") + std::strerror(errno));
  }
  ModuleFacts facts;
  std::string why = WhyNotLoadable(fd, module, &facts);
  if (why.empty() && facts.known) {
    const std::string folder = file->substr(0, file->rfind('/'));
    for (const std::string& library : facts.needed) {
      if (!Findable(library, folder, facts.paths)) {
        why = library + ": cannot open shared object file: No such file or directory";
        break;
      }
    }
    if (why.empty() && !facts.entries) why = std::string("this is not ") + module.what + "'s module";
    if (why.empty() && facts.interface >= 0 && facts.interface != kPrinterModuleInterface) {
      why = "built for module interface " + std::to_string(facts.interface) + ", not " +
            std::to_string(kPrinterModuleInterface);
    }
  }
  if (!why.empty()) {
    ::close(fd);
    Fail(module, *file, why);
  }
  return fd;
}

HolventaOpenPrinter Load(const PrinterModule& module) {
  std::string file;
  const int fd = OpenChecked(module, &file);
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
  const auto open = reinterpret_cast<HolventaOpenPrinter>(dlsym(handle, module.entry));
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

// What a host function caught while a module waited (an ending signal's BreakPressed, or what
// the terminal threw as it was drawn anew), thrown again once the module has given up its call.
std::exception_ptr gStopped;

int Stopping(void (*attend)()) {
  try {
    attend();
    return HOLVENTA_PRINTER_OK;
  } catch (...) {
    gStopped = std::current_exception();
    return HOLVENTA_PRINTER_STOPPED;
  }
}

const HolventaPrinterHost kHost{
    [] { return Stopping(&AttendSignals); },
    [] { return Stopping(&EndIfSignalled); },
    &EndSignalCancelFlag,
    &ShutOnEndSignal,
};

// A module's printer as the program's printers are: its statuses thrown again as what they
// stand for.
class ModulePrinterSink : public DevicePrinterSink {
 public:
  explicit ModulePrinterSink(HolventaModulePrinter* printer) : printer_(printer) {}
  ModulePrinterSink(const ModulePrinterSink&) = delete;
  ModulePrinterSink& operator=(const ModulePrinterSink&) = delete;
  ~ModulePrinterSink() override { printer_->close(printer_); }

  void beginDocument(std::string_view title) override {
    Call([&](char** message) {
      return printer_->begin_document(printer_->sink, title.data(), title.size(), message);
    });
  }
  void writeLine(std::string_view line) override {
    Call([&](char** message) {
      return printer_->write_line(printer_->sink, line.data(), line.size(), message);
    });
  }
  void endDocument() override {
    Call([&](char** message) { return printer_->end_document(printer_->sink, message); });
  }
  void abandonDocument() override { printer_->abandon_document(printer_->sink); }
  void finish() override {
    Call([&](char** message) { return printer_->finish(printer_->sink, message); });
  }
  std::string pagesWentTo() const override {
    return TakeModuleText(printer_->pages_went_to(printer_->sink));
  }
  std::string notPrinted() const override {
    return TakeModuleText(printer_->not_printed(printer_->sink));
  }
  bool makesItsOutputAnew() const override { return printer_->makes_its_output_anew != 0; }

 private:
  template <class F>
  static void Call(F call) {
    char* message = nullptr;
    const int status = call(&message);
    ThrowForModuleStatus(status, message);
  }

  HolventaModulePrinter* printer_;
};

std::unique_ptr<DevicePrinterSink> FromModule(const PrinterModule& module,
                                              const std::string& value) {
  const HolventaOpenPrinter open = Load(module);
  char* message = nullptr;
  HolventaModulePrinter* printer = open(value.c_str(), &kHost, &message);
  if (printer == nullptr) {
    const std::string why = TakeModuleText(message);
    throw PrinterModuleError(std::string(module.what) + "'s module cannot make its printer: " +
                             (why.empty() ? "no reason given" : why));
  }
  return std::make_unique<ModulePrinterSink>(printer);
}

// A printer whose module is loaded when it is first asked to print, so that a run holds the
// module's libraries only from then on. What could be checked without loading it was checked at
// start; a module that still cannot be loaded is a printer that fails (PrinterFault).
class LoadedWhenPrinting : public DevicePrinterSink {
 public:
  // `anew`: what the loaded printer will tell of its output (makesItsOutputAnew), asked before it
  // is loaded (a resumed run's journal asks at start whether to print its documents again).
  LoadedWhenPrinting(const PrinterModule& module, std::string value, bool anew)
      : module_(module), value_(std::move(value)), anew_(anew) {
    std::string file;
    ::close(OpenChecked(module_, &file));
  }
  void beginDocument(std::string_view title) override { sink().beginDocument(title); }
  void writeLine(std::string_view line) override { sink().writeLine(line); }
  void endDocument() override { sink().endDocument(); }
  void abandonDocument() override {
    if (sink_) sink_->abandonDocument();
  }
  std::string pagesWentTo() const override { return sink_ ? sink_->pagesWentTo() : ""; }
  void finish() override {
    if (sink_) sink_->finish();
  }
  std::string notPrinted() const override { return sink_ ? sink_->notPrinted() : ""; }
  bool makesItsOutputAnew() const override { return anew_; }

 private:
  DevicePrinterSink& sink() {
    if (!sink_) {
      try {
        sink_ = FromModule(module_, value_);
      } catch (const PrinterModuleError& e) {
        throw PrinterFault(e.what());
      }
    }
    return *sink_;
  }
  const PrinterModule& module_;
  std::string value_;
  bool anew_;
  std::unique_ptr<DevicePrinterSink> sink_;
};

}  // namespace

std::unique_ptr<DevicePrinterSink> OpenPrinterTarget(const PrinterTarget& target) {
  switch (target.kind) {
    case PrinterTarget::Kind::kSpooler:
      // Loaded at start: the spooler's queue is asked for before the first question.
      return FromModule(kSpoolerModule, target.value);
    case PrinterTarget::Kind::kPdf:
      // The PDF file is made anew by each run, replacing the earlier one whole.
      return std::make_unique<LoadedWhenPrinting>(kPdfModule, target.value, true);
    case PrinterTarget::Kind::kPath:
      break;
  }
  return std::make_unique<FilePrinterSink>(target.value);
}

}  // namespace holventa

namespace holventa {

const HolventaPrinterHost* PrinterModuleHost() {
  return &kHost;
}

std::string TakeModuleText(char* text) {
  if (text == nullptr) return "";
  std::string out(text);
  std::free(text);
  return out;
}

void ThrowForModuleStatus(int status, char* message) {
  const std::string why = TakeModuleText(message);
  if (status == HOLVENTA_PRINTER_OK) return;
  if (status == HOLVENTA_PRINTER_STOPPED) {
    if (gStopped) std::rethrow_exception(std::exchange(gStopped, nullptr));
    EndIfSignalled();
  }
  throw PrinterFault(why.empty() ? "the printer's module failed" : why);
}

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
