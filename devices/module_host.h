// holquest's side of its boundary with the printer modules (printer_module.h): which modules
// there are, each loaded from the program's own modules' folder and checked by the dynamic
// loader before it is used (open_printer_target.cpp), holquest's host functions for them, and a
// module's statuses thrown again as the C++ exceptions they stood for.
#pragma once

#include <string>

#include "devices/printer_module.h"

namespace holventa {

struct PrinterModule {
  const char* file;     // in the modules' folder
  const char* entry;    // its function that makes the printer
  const char* what;     // for the user: "the PDF printer" (and its module)
  const char* package;  // the Debian package that installs it
};
inline constexpr PrinterModule kSpoolerModule{"printer_cups.so", "holventa_open_spooler_printer",
                                              "the print spooler", "holventa-printer-cups"};
inline constexpr PrinterModule kPdfModule{"printer_pdf.so", "holventa_open_pdf_printer",
                                          "the PDF printer", "holventa-printer-pdf"};
inline constexpr int kPrinterModuleInterface = HOLVENTA_MODULE_INTERFACE_NUMBER;
inline constexpr const char* kPrinterModuleInterfaceEntry = "holventa_printer_module_interface";
inline constexpr const char* kSpoolerCheckEntry = "holventa_check_spooler_printer";

// The entry `entry` of `module`, loaded and checked as OpenPrinterTarget loads it. Throws
// PrinterModuleError.
void* PrinterModuleEntry(const PrinterModule& module, const char* entry);

// holquest's host functions for its modules (one set for the run).
const HolventaPrinterHost* PrinterModuleHost();

// After a module's call that returned `status` with `message` (freed here): returns for
// HOLVENTA_PRINTER_OK; throws what stopped it for HOLVENTA_PRINTER_STOPPED (BreakPressed for an
// ending signal) and PrinterFault for HOLVENTA_PRINTER_FAULT.
void ThrowForModuleStatus(int status, char* message);

// A text of malloc's from a module, freed; NULL is empty.
std::string TakeModuleText(char* text);

}  // namespace holventa
