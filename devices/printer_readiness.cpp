#include "devices/printer_readiness.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/ends.h"
#include "devices/module_host.h"
#include "devices/signals.h"

namespace holventa {
namespace {

using State = Readiness::State;

std::string Why(int error) {
  return std::strerror(error);
}

// The folder a file of `path` goes into: "." for a bare name.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool Writable(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// A folder that a new file is made in: one that does not exist, or is not a folder, never
// becomes one while the program waits at its printer message.
Readiness CheckFolderFor(const std::string& path) {
  const std::string folder = FolderOf(path);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) {
    const int error = errno;
    if (error == ENOENT) return {State::kNever, "the folder " + folder + " does not exist", ""};
    if (error == ENOTDIR) return {State::kNever, folder + " is not a folder", ""};
    return {State::kNotReady, "the folder " + folder + " cannot be reached: " + Why(error), ""};
  }
  if (!S_ISDIR(st.st_mode)) return {State::kNever, folder + " is not a folder", ""};
  if (!Writable(folder)) {
    return {State::kNotReady, "the folder " + folder + " cannot be written: " + Why(errno), ""};
  }
  struct statvfs fs {};
  if (::statvfs(folder.c_str(), &fs) == 0 && fs.f_bavail == 0) {
    return {State::kNotReady, "the disk of " + folder + " is full", ""};
  }
  return {State::kReady, "ready", ""};
}

Readiness CheckPath(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    const int error = errno;
    // A printer's device comes when it is plugged in, its folder (/dev/usb) too: nothing under
    // /dev is ever made, and none of it is refused.
    if (path.rfind("/dev/", 0) == 0) {
      return {State::kNotReady, "there is no device " + path + " (is the printer plugged in?)", ""};
    }
    if (error == ENOENT || error == ENOTDIR) return CheckFolderFor(path);
    return {State::kNotReady, path + " cannot be reached: " + Why(error), ""};
  }
  // A folder in the file's place may be taken away while the printer message waits.
  if (S_ISDIR(st.st_mode)) return {State::kNotReady, path + " is a folder, not a file", ""};
  if (!Writable(path)) return {State::kNotReady, path + " cannot be written: " + Why(errno), ""};
  if (S_ISREG(st.st_mode)) {
    struct statvfs fs {};
    if (::statvfs(path.c_str(), &fs) == 0 && fs.f_bavail == 0) {
      return {State::kNotReady, "the disk of " + path + " is full", ""};
    }
  }
  if (S_ISFIFO(st.st_mode)) return {State::kReady, "ready while a program reads the pipe", ""};
  return {State::kReady, "ready", ""};
}

// The PDF file replaces whatever stands in its place, a symbolic link too, but a folder (which
// may be taken away while the printer message waits).
Readiness CheckPdf(const std::string& path) {
  struct stat st {};
  const Readiness folder = CheckFolderFor(path);
  if (folder.state == State::kReady && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    return {State::kNotReady, path + " is a folder, not a file", ""};
  }
  return folder;
}

}  // namespace

std::string TargetName(const PrinterTarget& target) {
  switch (target.kind) {
    case PrinterTarget::Kind::kSpooler:
      return target.value.empty() ? "cups" : "cups:" + target.value;
    case PrinterTarget::Kind::kPdf:
      return "pdf:" + target.value;
    case PrinterTarget::Kind::kPath:
      break;
  }
  return target.value;
}

Readiness CheckPrinterTarget(const PrinterTarget& target) {
  switch (target.kind) {
    case PrinterTarget::Kind::kSpooler: {
      const auto check = reinterpret_cast<HolventaCheckPrinter>(
          PrinterModuleEntry(kSpoolerModule, kSpoolerCheckEntry));
      HolventaReadiness answer{};
      char* message = nullptr;
      const int status = check(target.value.c_str(), PrinterModuleHost(), &answer, &message);
      Readiness verdict;
      verdict.reason = TakeModuleText(answer.reason);
      verdict.hint = TakeModuleText(answer.hint);
      if (status == HOLVENTA_PRINTER_FAULT) {
        // The check itself failed (out of memory): the spooler cannot be asked in this run.
        return {Readiness::State::kNever, TakeModuleText(message), ""};
      }
      ThrowForModuleStatus(status, message);  // an ending signal while it waited
      switch (answer.state) {
        case static_cast<int>(Readiness::State::kReady):
        case static_cast<int>(Readiness::State::kNotReady):
        case static_cast<int>(Readiness::State::kNever):
          verdict.state = static_cast<Readiness::State>(answer.state);
          break;
        default:
          verdict.state = Readiness::State::kNever;
      }
      return verdict;
    }
    case PrinterTarget::Kind::kPdf:
      return CheckPdf(target.value);
    case PrinterTarget::Kind::kPath:
      break;
  }
  return CheckPath(target.value);
}

namespace {

// A run ended in a call to the printer: while the printer kept it waiting, and how long, or
// while it printed.
std::string EndedWhy(const DeviceCall& call) {
  if (!call.hasWaited()) return "the run was ended while it printed";
  const long seconds = std::chrono::duration_cast<std::chrono::seconds>(call.waited()).count();
  std::string why = "the run was ended while it waited for the printer";
  if (seconds >= 1) {
    why += " (" + std::to_string(seconds) + (seconds == 1 ? " second)" : " seconds)");
  }
  return why;
}

}  // namespace

void WatchedPrinterSink::beginDocument(std::string_view title) {
  current_ = UnprintedDocument{std::string(title), 0, "", false};
  watch([&] { sink_->beginDocument(title); }, false);
}

void WatchedPrinterSink::writeLine(std::string_view line) {
  watch([&] { sink_->writeLine(line); }, false);
  if (current_ && printsLineByLine()) ++current_->linesPrinted;
}

void WatchedPrinterSink::endDocument() {
  watch([&] { sink_->endDocument(); }, true);
}

void WatchedPrinterSink::abandonDocument() {
  sink_->abandonDocument();
  current_.reset();
}

std::optional<UnprintedDocument> WatchedPrinterSink::unprinted() const {
  if (current_) {
    UnprintedDocument cut = *current_;
    cut.why = "the run was ended while it printed";
    return cut;
  }
  return unprinted_;
}

void WatchedPrinterSink::lost(std::string why, bool printerFailed) {
  unprinted_ = current_.value_or(UnprintedDocument{"printout", 0, "", false});
  unprinted_->why = std::move(why);
  unprinted_->printerFailed = printerFailed;
  current_.reset();
}

template <class Call>
void WatchedPrinterSink::watch(Call call, bool documentComplete) {
  DeviceCall device{std::string(kWaitSentence)};  // the waits change it
  try {
    call();
  } catch (const PrinterFault& fault) {
    notReady_ = FaultReason(fault.what());
    lost(fault.what(), true);
    throw;
  } catch (const BreakPressed&) {
    lost(EndedWhy(device), false);
    throw;
  }
  if (!documentComplete) return;
  notReady_.reset();
  if (current_ && unprinted_ && unprinted_->title == current_->title) unprinted_.reset();
  current_.reset();
}

// The printers' failures name the printer first: "print queue Office: the queue is stopped",
// "printer /dev/full cannot be written: No space left on device", "PDF file r.pdf cannot be
// written: ...". Any other form is kept whole.
std::string WatchedPrinterSink::FaultReason(std::string_view what) const {
  constexpr std::string_view kQueue = "print queue ";
  if (what.substr(0, kQueue.size()) == kQueue) {
    const size_t colon = what.find(": ", kQueue.size());
    if (colon != std::string_view::npos) return std::string(what.substr(colon + 2));
  }
  for (const std::string& prefix :
       {"printer " + target_.value + " ", "PDF file " + target_.value + " "}) {
    if (what.substr(0, prefix.size()) == prefix) return std::string(what.substr(prefix.size()));
  }
  return std::string(what);
}

}  // namespace holventa
