// The PDF printer's module (printer_pdf.so): the sink of a `pdf:FILE` target, on the paper of the
// locale.
#include "build_settings.h"
#include "devices/pdf_printer.h"
#include "devices/printer_module.h"

const char* holventa_printer_module_version() {
  return holventa::settings::kVersion;
}

holventa::DevicePrinterSink* holventa_open_pdf_printer(const char* path) {
  return new holventa::PdfPrinterSink(path, holventa::PaperFromLocale());
}
