// The printers with large libraries of their own, the print spooler's (libcups) and the PDF
// printer's (cairo, pango), are run-time modules: holquest loads one only when its printer target
// names it, so that a run on a printer file loads none of those libraries.
//
// A module is a shared object in one folder, fixed relative to the folder of the program's own
// file (settings::kPrinterModuleDir). It exports, with C names, the module interface it was built
// for and the function that makes its sink. It carries no copy of the model: the model's
// functions, PrinterFault and DevicePrinterSink are holquest's own, so a PrinterFault its sink
// throws is the one the program's traps catch. holquest exports to its modules the symbols listed
// in printer_module.dynlist beside this file, and no others. A module is never unloaded: its
// sink's code runs until the program ends.
//
// The module interface is this header, the classes a module's sink derives from or throws
// (PrinterSink and PrinterFault of console/printer.h, DevicePrinterSink of printer_target.h) and
// the symbols of printer_module.dynlist. kPrinterModuleInterface numbers it: raise it whenever
// any of them changes in a way that a module built before cannot follow (a virtual function, a
// member, a listed symbol's signature). holquest accepts a module of its own interface number and
// refuses any other, whatever release either is.
#pragma once

#include "devices/printer_target.h"
#include "devices/readiness.h"

namespace holventa {

struct PrinterModule {
  const char* file;   // in the modules' folder
  const char* entry;  // its function that makes the sink
  const char* what;   // for the user: "the PDF printer" (and its module)
  const char* package;  // the Debian package that installs it
};
inline constexpr PrinterModule kSpoolerModule{"printer_cups.so", "holventa_open_spooler_printer",
                                              "the print spooler", "holventa-printer-cups"};
inline constexpr PrinterModule kPdfModule{"printer_pdf.so", "holventa_open_pdf_printer",
                                          "the PDF printer", "holventa-printer-pdf"};
inline constexpr int kPrinterModuleInterface = 1;
inline constexpr const char* kPrinterModuleInterfaceEntry = "holventa_printer_module_interface";
// The section of the module file that holds the same number as an int, so that holquest can
// check it before the module is loaded (HOLVENTA_PRINTER_MODULE_INTERFACE). A module without it
// is checked when it is loaded.
inline constexpr const char* kPrinterModuleInterfaceSection = ".holventa_interface";

// A module's function that makes its sink: the target's value (the spooler's queue, empty for its
// default destination; the PDF file). Opens nothing yet, as OpenPrinterTarget.
using OpenModulePrinter = DevicePrinterSink* (*)(const char* value);

// A module's check, before the run, of whether its target can print (printer_readiness.h).
using CheckModulePrinter = void (*)(const char* value, Readiness* verdict);
inline constexpr const char* kSpoolerCheckEntry = "holventa_check_spooler_printer";

// The entry `entry` of `module`, loaded and checked as OpenPrinterTarget loads it. Throws
// PrinterModuleError.
void* PrinterModuleEntry(const PrinterModule& module, const char* entry);

}  // namespace holventa

// Defines a module's interface function, returning `number`, and the section that holds it.
#define HOLVENTA_PRINTER_MODULE_INTERFACE(number)                                      \
  extern "C" {                                                                         \
  __attribute__((used, section(".holventa_interface"))) const int                      \
      holventa_printer_module_interface_number = (number);                             \
  }                                                                                    \
  int holventa_printer_module_interface() {                                            \
    return (number);                                                                   \
  }

extern "C" {
// The module interface the module was built for (kPrinterModuleInterface).
int holventa_printer_module_interface();
holventa::DevicePrinterSink* holventa_open_spooler_printer(const char* queue);
void holventa_check_spooler_printer(const char* queue, holventa::Readiness* verdict);
holventa::DevicePrinterSink* holventa_open_pdf_printer(const char* path);
}
