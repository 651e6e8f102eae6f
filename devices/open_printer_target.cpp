// The one place that makes a sink of each kind: the printer file's here, the others through their
// modules, loaded from the program's own modules' folder only (never from the working directory or
// a search path that the environment can change).
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "build_settings.h"
#include "devices/file_printer.h"
#include "devices/module_host.h"
#include "devices/paths.h"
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

// Opens the module's file and checks what the loader would not: that it is there (a module that
// is not is a printer package that is not installed, and the line names the package), not
// through a symbolic link, and a regular file of root's or the user's (the loader would wait on a
// FIFO, and would run another user's code). Opened without waiting (a FIFO) and without following
// a link, so that what is loaded is the very file that was checked, through its descriptor.
// Throws PrinterModuleError; returns the open file and sets its path.
int OpenModuleFile(const PrinterModule& module, std::string* file) {
  *file = ModuleFile(module);
  struct stat st {};
  if (::lstat(file->c_str(), &st) != 0) {
    throw PrinterModuleError(std::string(module.what) + " is not installed (no " + *file +
                             "): install the package " + module.package);
  }
  const int fd = ::open(file->c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    Fail(module, *file, std::string("cannot open shared object file: ") + std::strerror(errno));
  }
  std::string why;
  if (::fstat(fd, &st) != 0) {
    why = std::string("cannot be read: ") + std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    why = "it is a folder, not a shared object";
  } else if (!S_ISREG(st.st_mode)) {
    why = "it is not a regular file";
  } else if (st.st_uid != 0 && st.st_uid != ::geteuid()) {
    why = "it belongs to another user (uid " + std::to_string(st.st_uid) + "), not to root or you";
  }
  if (!why.empty()) {
    ::close(fd);
    Fail(module, *file, why);
  }
  return fd;
}

// The name the loader is given for the open module `fd`: the descriptor's, so that it loads the
// file that was opened, where /proc shows it; else the file's path.
std::string LoaderName(int fd, const std::string& file) {
  const std::string byDescriptor = "/proc/self/fd/" + std::to_string(fd);
  struct stat opened {
  }, named{};
  const bool viaProc = ::fstat(fd, &opened) == 0 && ::stat(byDescriptor.c_str(), &named) == 0 &&
                       opened.st_ino == named.st_ino && opened.st_dev == named.st_dev;
  return viaProc ? byDescriptor : file;
}

// dlerror()'s message for the module, without the name it was loaded by: it names the file when
// the module itself is missing or broken, and only the library when one the module needs is.
std::string LoaderMessage(const std::string& loadedAs, const std::string& file) {
  const char* said = dlerror();
  std::string why = said != nullptr ? said : "the loader gave no reason";
  for (const std::string& name : {loadedAs, file}) {
    if (why.compare(0, name.size() + 2, name + ": ") == 0) why.erase(0, name.size() + 2);
  }
  return why;
}

// Why the loaded module `handle` is not the one wanted, or empty: it lacks the printer's entry or
// the interface function, or it was built for another interface.
std::string WhyNotThisModule(void* handle, const PrinterModule& module) {
  const auto interface = reinterpret_cast<int (*)()>(dlsym(handle, kPrinterModuleInterfaceEntry));
  if (interface == nullptr || dlsym(handle, module.entry) == nullptr) {
    return std::string("this is not ") + module.what + "'s module";
  }
  if (const int number = interface(); number != kPrinterModuleInterface) {
    return "built for module interface " + std::to_string(number) + ", not " +
           std::to_string(kPrinterModuleInterface);
  }
  return "";
}

// The child of a check and the pipe it answers on: a check given up (an ending signal came while
// it ran) kills and reaps the child.
struct Child {
  pid_t pid;
  int answer;
  ~Child() {
    ::close(answer);
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  }
};

// Why the dynamic loader cannot make the open module `fd` this printer's, or empty: the module
// and every library it needs loaded and bound at once (RTLD_NOW), its printer's entry there, of
// this interface. It is loaded in a child process, which tells what it found and ends: this
// process maps nothing of the module or its libraries (a PDF printer's module is loaded only when
// it prints), and a file that the loader cannot survive (cut short: SIGBUS) ends only the child.
std::string WhyTheLoaderRefuses(int fd, const std::string& file, const PrinterModule& module) {
  int answer[2];
  if (::pipe2(answer, O_CLOEXEC) != 0) {
    return std::string("it cannot be tried: ") + std::strerror(errno);
  }
  const std::string loadedAs = LoaderName(fd, file);
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int error = errno;
    ::close(answer[0]);
    ::close(answer[1]);
    return std::string("it cannot be tried: ") + std::strerror(error);
  }
  if (pid == 0) {
    // Every signal held: the program's handlers are not run here, a fault of the loader's ends
    // the child by its default action, and an ending signal is the program's to answer.
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, nullptr);
    // Nothing that a library's start-up says reaches the terminal.
    if (const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC); null >= 0) {
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
    }
    void* handle = dlopen(loadedAs.c_str(), RTLD_NOW | RTLD_LOCAL);
    const std::string why =
        handle == nullptr ? LoaderMessage(loadedAs, file) : WhyNotThisModule(handle, module);
    for (size_t done = 0; done < why.size();) {
      const ssize_t n = ::write(answer[1], why.data() + done, why.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(answer[1]);
  Child child{pid, answer[0]};
  std::string why;
  for (;;) {
    WaitReady(child.answer, POLLIN, std::chrono::steady_clock::time_point::max());
    char buffer[512];
    const ssize_t n = ::read(child.answer, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    why.append(buffer, static_cast<size_t>(n));
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  child.pid = 0;
  if (WIFSIGNALED(status)) {
    return std::string("loading it crashed (") + strsignal(WTERMSIG(status)) +
           "): the file is damaged or cut short";
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return "loading it failed (status " + std::to_string(WEXITSTATUS(status)) + ")";
  }
  return why;
}

// Opens the module's file and has the loader try it (WhyTheLoaderRefuses). Throws
// PrinterModuleError; returns the open file and sets its path.
int OpenChecked(const PrinterModule& module, std::string* file) {
  const int fd = OpenModuleFile(module, file);
  if (const std::string why = WhyTheLoaderRefuses(fd, *file, module); !why.empty()) {
    ::close(fd);
    Fail(module, *file, why);
  }
  return fd;
}

// The module loaded into this program, once the loader has taken it in a child: never unloaded,
// so a module loaded before is the same handle.
void* Load(const PrinterModule& module) {
  static std::vector<std::pair<const PrinterModule*, void*>> loaded;
  for (const auto& [which, handle] : loaded) {
    if (which == &module) return handle;
  }
  std::string file;
  const int fd = OpenChecked(module, &file);
  const std::string loadedAs = LoaderName(fd, file);
  void* handle = dlopen(loadedAs.c_str(), RTLD_NOW | RTLD_LOCAL);
  const std::string why =
      handle == nullptr ? LoaderMessage(loadedAs, file) : WhyNotThisModule(handle, module);
  ::close(fd);
  if (!why.empty()) Fail(module, file, why);
  loaded.emplace_back(&module, handle);
  return handle;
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
  const auto open = reinterpret_cast<HolventaOpenPrinter>(dlsym(Load(module), module.entry));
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
  void* found = dlsym(Load(module), entry);
  if (found == nullptr) {
    Fail(module, ModuleFile(module), std::string("this is not ") + module.what + "'s module");
  }
  return found;
}

}  // namespace holventa
