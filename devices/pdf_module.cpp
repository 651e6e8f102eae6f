// The PDF printer's module (printer_pdf.so): the sink of a `pdf:FILE` target, on the paper of the
// locale.
#include "devices/pdf_printer.h"
#include "devices/printer_module.h"

HOLVENTA_PRINTER_MODULE_INTERFACE(holventa::kPrinterModuleInterface)

holventa::DevicePrinterSink* holventa_open_pdf_printer(const char* path) {
  return new holventa::PdfPrinterSink(path, holventa::PaperFromLocale());
}
