// The PDF printer's module (printer_pdf.so): the sink of a `pdf:FILE` target, on the paper of the
// locale.
#include "devices/module_side.h"
#include "devices/pdf_printer.h"
#include "devices/printer_module.h"

HOLVENTA_PRINTER_MODULE_INTERFACE(HOLVENTA_MODULE_INTERFACE_NUMBER)

HolventaModulePrinter* holventa_open_pdf_printer(const char* path, const HolventaPrinterHost* host,
                                                 char** message) {
  holventa::module_side::UseHost(host);
  return holventa::module_side::Export(message, [&] {
    return std::make_unique<holventa::PdfPrinterSink>(path, holventa::PaperFromLocale());
  });
}
