/*
 * Wraps a C++ printer in a table of plain functions, so that no exception crosses between module
 * and host. Each call from the host runs inside Guarded(), which turns what was thrown into a
 * status. When a host function reports a stop, HostStopped unwinds the module's code up to
 * Guarded(), and the host then throws again what it had caught. UseHost() must come before any
 * signal call, since Host() aborts without it.
 */
#include "devices/module_side.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "console/printer.h"
#include "devices/signals.h"

namespace holventa {
namespace {

// Borrowed, not owned: the host's table must outlive the module's use of it.
const HolventaPrinterHost* gHost = nullptr;

// A host function said to stop: the call into the module ends here, and holquest goes on with
// what stopped it.
struct HostStopped {};

const HolventaPrinterHost& Host() {
  if (gHost == nullptr) std::abort();  // an entry function gives it before any other code runs
  return *gHost;
}

// Uses malloc because the host releases the text with free(). NULL when memory runs out, which the
// host reads as an empty text.
char* Copy(std::string_view text) {
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out != nullptr) {
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
  }
  return out;
}

// The pointer must have become void* from a DevicePrinterSink*, as in Export(); one taken from a
// derived type could have another address.
DevicePrinterSink& Sink(void* sink) {
  return *static_cast<DevicePrinterSink*>(sink);
}

}  // namespace

// The signal handling the module's code calls (signals.h), holquest's through the host.
void AttendSignals() {
  if (Host().attend_signals() != HOLVENTA_PRINTER_OK) throw HostStopped{};
}

void EndIfSignalled() {
  if (Host().end_if_signalled() != HOLVENTA_PRINTER_OK) throw HostStopped{};
}

int* EndSignalCancelFlag() {
  return Host().end_signal_cancel_flag();
}

void ShutOnEndSignal(int socketFd) {
  Host().shut_on_end_signal(socketFd);
}

namespace module_side {

void UseHost(const HolventaPrinterHost* host) {
  gHost = host;
}

// `*message` is set only for a fault, so callers start it as null. HostStopped has its own handler
// ahead of the catch-all, or a stop would be reported as a printer's fault.
int Guarded(char** message, const std::function<void()>& call) noexcept {
  std::string why;
  try {
    call();
    return HOLVENTA_PRINTER_OK;
  } catch (const HostStopped&) {
    return HOLVENTA_PRINTER_STOPPED;
  } catch (const std::exception& e) {  // PrinterFault, or the C++ library's own (memory)
    why = e.what();
  } catch (...) {
    why = "the printer's module failed";
  }
  if (message != nullptr) *message = Copy(why);
  return HOLVENTA_PRINTER_FAULT;
}

namespace {

int BeginDocument(void* sink, const char* title, size_t size, char** message) {
  return Guarded(message, [&] { Sink(sink).beginDocument(std::string_view(title, size)); });
}
int WriteLine(void* sink, const char* line, size_t size, char** message) {
  return Guarded(message, [&] { Sink(sink).writeLine(std::string_view(line, size)); });
}
int EndDocument(void* sink, char** message) {
  return Guarded(message, [&] { Sink(sink).endDocument(); });
}
// There is no status to return here, so a fault or a stop ends in Guarded() unreported.
void AbandonDocument(void* sink) {
  Guarded(nullptr, [&] { Sink(sink).abandonDocument(); });
}
int Finish(void* sink, char** message) {
  return Guarded(message, [&] { Sink(sink).finish(); });
}
char* PagesWentTo(void* sink) {
  // Stays null if the call throws.
  char* out = nullptr;
  Guarded(nullptr, [&] { out = Copy(Sink(sink).pagesWentTo()); });
  return out;
}
char* NotPrinted(void* sink) {
  char* out = nullptr;
  Guarded(nullptr, [&] { out = Copy(Sink(sink).notPrinted()); });
  return out;
}
void Close(HolventaModulePrinter* printer) {
  // The sink goes first, as its pointer is read from the struct that the next line frees.
  Guarded(nullptr, [&] { delete &Sink(printer->sink); });
  delete printer;
}

}  // namespace

HolventaModulePrinter* Export(char** message,
                              const std::function<std::unique_ptr<DevicePrinterSink>()>& make) {
  HolventaModulePrinter* out = nullptr;
  Guarded(message, [&] {
    // make() must return a printer or throw, because the result is used unchecked.
    std::unique_ptr<DevicePrinterSink> sink = make();
    out = new HolventaModulePrinter{sink.get(), sink->makesItsOutputAnew() ? 1 : 0,
                                    &BeginDocument, &WriteLine, &EndDocument, &AbandonDocument,
                                    &Finish, &PagesWentTo, &NotPrinted, &Close};
    // Given up only once the struct exists: if `new` throws, the unique_ptr still deletes the
    // printer and the caller gets null.
    sink.release();
  });
  return out;
}

void Export(const Readiness& readiness, HolventaReadiness* verdict) {
  verdict->state = static_cast<int>(readiness.state);
  // An empty text becomes null, so the receiver must test before reading.
  verdict->reason = readiness.reason.empty() ? nullptr : Copy(readiness.reason);
  verdict->hint = readiness.hint.empty() ? nullptr : Copy(readiness.hint);
}

}  // namespace module_side
}  // namespace holventa
