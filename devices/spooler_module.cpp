// The print spooler's module (printer_cups.so): the sink of a `cups` or `cups:QUEUE` target, and
// its check before the run.
#include "devices/module_side.h"
#include "devices/printer_module.h"
#include "devices/spooler_check.h"
#include "devices/spooler_printer.h"

// Each entry point takes the host first, then does its C++ work inside a module_side call that is
// given `message`: one makes a sink, the other fills `verdict`.
HOLVENTA_PRINTER_MODULE_INTERFACE(HOLVENTA_MODULE_INTERFACE_NUMBER)

HolventaModulePrinter* holventa_open_spooler_printer(const char* queue,
                                                     const HolventaPrinterHost* host,
                                                     char** message) {
  holventa::module_side::UseHost(host);
  // Construction only stores the settings; the spooler is first contacted when a non-empty
  // document ends, so an unreachable one does not show here.
  return holventa::module_side::Export(
      message, [&] { return std::make_unique<holventa::SpoolerPrinterSink>(queue); });
}

int holventa_check_spooler_printer(const char* queue, const HolventaPrinterHost* host,
                                   HolventaReadiness* verdict, char** message) {
  holventa::module_side::UseHost(host);
  return holventa::module_side::Guarded(message, [&] {
    // Server and limit keep their defaults: the server libcups finds, and five seconds a step.
    holventa::module_side::Export(holventa::CheckSpoolerQueue(queue), verdict);
  });
}
