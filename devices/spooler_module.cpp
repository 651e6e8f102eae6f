// The print spooler's module (printer_cups.so): the sink of a `cups` or `cups:QUEUE` target.
#include "devices/printer_module.h"
#include "devices/spooler_check.h"
#include "devices/spooler_printer.h"

HOLVENTA_PRINTER_MODULE_INTERFACE(holventa::kPrinterModuleInterface)

holventa::DevicePrinterSink* holventa_open_spooler_printer(const char* queue) {
  return new holventa::SpoolerPrinterSink(queue);
}

void holventa_check_spooler_printer(const char* queue, holventa::Readiness* verdict) {
  *verdict = holventa::CheckSpoolerQueue(queue);
}
