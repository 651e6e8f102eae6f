// The one place that makes a sink of each kind; only the programs link it (it links them all).
#include "devices/file_printer.h"
#include "devices/pdf_printer.h"
#include "devices/printer_target.h"
#include "devices/spooler_printer.h"

namespace holventa {

std::unique_ptr<DevicePrinterSink> OpenPrinterTarget(const PrinterTarget& target) {
  switch (target.kind) {
    case PrinterTarget::Kind::kSpooler:
      return std::make_unique<SpoolerPrinterSink>(target.value);
    case PrinterTarget::Kind::kPdf:
      return std::make_unique<PdfPrinterSink>(target.value, PaperFromLocale());
    case PrinterTarget::Kind::kPath:
      break;
  }
  return std::make_unique<FilePrinterSink>(target.value);
}

}  // namespace holventa
