// The printer of a run, named by a TARGET (the --printer option, or the build's default):
//   PATH         a file (appended to), a character device or a named pipe: FilePrinterSink
//   cups         the system's print spooler, its default destination: SpoolerPrinterSink
//   cups:QUEUE   the spooler's queue QUEUE
//   pdf:FILE     pages in a PDF file, put in place when the run ends: PdfPrinterSink
// A target that starts with "/" or "." is always a path ("./cups" is the file cups). Each kind is
// one branch of ParsePrinterTarget and one of OpenPrinterTarget; nothing else knows the forms.
// OpenPrinterTarget stands apart (open_printer_target.cpp, its own library): it makes the printer
// file's sink itself and loads the spooler's and the PDF printer's from their run-time modules
// (printer_module.h), so that no program links libcups, cairo or pango.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/printer.h"

namespace holventa {

// A target that names no printer: the message says why ("the printer target is empty").
struct BadPrinterTarget : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct PrinterTarget {
  enum class Kind { kPath, kSpooler, kPdf };
  Kind kind = Kind::kPath;
  // The path; the spooler's queue, empty for its default destination; the PDF file.
  std::string value;
};

// The forms a target takes, as --help lists them: one "  FORM  meaning" line each; the spooler's
// and the PDF printer's only where the build has them.
std::string PrinterTargetForms(bool spooler, bool pdf);

// Throws BadPrinterTarget. Opens nothing: a printer that is off is found when it prints.
PrinterTarget ParsePrinterTarget(std::string_view target);

// A printer of this machine. When the run is over it says where its pages went, for the line
// the program writes after the terminal is given back.
class DevicePrinterSink : public PrinterSink {
 public:
  // Where the pages of this run went, in words for the user: "/home/ann/PRINTER.TXT", "the
  // print queue Office (jobs 12, 13)". Empty when nothing reached the printer.
  virtual std::string pagesWentTo() const = 0;
  // The run is over (the terminal has been given back): a sink that keeps its pages until then
  // puts them in place now, before pagesWentTo() is asked.
  virtual void finish() {}
  // A document that failed and was not printed afterwards, and why, for a line of its own after
  // the run ("the summary report was not printed: ..."); empty when there is none to tell.
  virtual std::string notPrinted() const { return {}; }
  // The sink's output is made anew by each run (a PDF file, replaced whole) rather than added to
  // what earlier runs printed: a resumed run hands it the earlier run's documents again.
  virtual bool makesItsOutputAnew() const { return false; }
};

// The module of a target's printer cannot be loaded (broken, of another module interface, or a
// library it needs is missing) or is not installed: the installation is incomplete. The message
// names the module's file and why ("the PDF printer's module cannot be loaded:
// /usr/lib/holventa/printers/printer_pdf.so: libcairo.so.2: cannot open shared object file: No
// such file or directory"), or the package to install ("the PDF printer is not installed (no
// /usr/lib/holventa/printers/printer_pdf.so): install the package holventa-printer-pdf").
struct PrinterModuleError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Why a `pdf:` target can never take the pages, or empty: the PDF file replaces only a regular
// file (or a symbolic link, which is replaced, not followed), so a folder, a device, a FIFO or a
// socket at its name is refused at start ("pdf:/dev/null is a character device, not a file for
// the pages"). A name that is not there yet is a new file.
std::string PdfTargetRefusal(const PrinterTarget& target);

// The sink for `target`; opens nothing yet (the first printed line does). A spooler or PDF target
// loads its module first (throws PrinterModuleError).
std::unique_ptr<DevicePrinterSink> OpenPrinterTarget(const PrinterTarget& target);

}  // namespace holventa
