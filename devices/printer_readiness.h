// Whether the printer target of a run can print, found before the terminal is touched: what can
// never become ready in this run (a queue the spooler lacks, a folder that does not exist) is
// refused at start; what may still become ready (a stopped queue, a printer that is off, a
// folder not writable yet, a full disk) is left to the printer message at print time. And, for
// the end of the run, the last failure of a printer that was not ready when the run ended.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "devices/printer_target.h"
#include "devices/readiness.h"

namespace holventa {

// The target as the user names it: "cups", "cups:Office", "pdf:r.pdf", "/dev/usb/lp0".
std::string TargetName(const PrinterTarget& target);

// Looks, opens nothing and prints nothing: a file, a device or a folder is looked at, a named
// pipe is not opened (its reader would see the end of its input), the spooler is asked through
// its module (throws PrinterModuleError when that cannot be loaded).
Readiness CheckPrinterTarget(const PrinterTarget& target);

// A document that was not printed whole: its title, how many of its lines reached the printer
// (for a printer that takes lines as they come; a spooler or a PDF file takes a document whole or
// nothing), and why the rest did not.
struct UnprintedDocument {
  std::string title;
  int linesPrinted = 0;
  std::string why;
  bool printerFailed = false;  // `why` is a printer failure (else the run ended meanwhile)
};

// The printer of the run, passing everything to `sink`, and keeping the last failure until a
// document has printed after it: while it is kept, the printer is not ready. It also keeps the
// last document that was not printed whole until it is printed whole, and each of its calls is
// a device call (devices/signals.h): a printer that keeps the program waiting is said beside the
// screen.
class WatchedPrinterSink : public DevicePrinterSink {
 public:
  WatchedPrinterSink(std::unique_ptr<DevicePrinterSink> sink, PrinterTarget target)
      : sink_(std::move(sink)), target_(std::move(target)) {}

  void beginDocument(std::string_view title) override;
  void writeLine(std::string_view line) override;
  void endDocument() override;
  void abandonDocument() override;
  std::string pagesWentTo() const override { return sink_->pagesWentTo(); }
  void finish() override { sink_->finish(); }
  std::string notPrinted() const override { return sink_->notPrinted(); }
  bool makesItsOutputAnew() const override { return sink_->makesItsOutputAnew(); }

  // Why the printer was not ready at its last attempt ("the queue is stopped"); nothing when it
  // printed, or was never tried.
  const std::optional<std::string>& notReady() const { return notReady_; }
  // The last document that failed, or that the run ended in, and that was not printed whole
  // afterwards; nothing when every document begun was printed whole.
  std::optional<UnprintedDocument> unprinted() const;

  // What the display says while the printer keeps the program waiting.
  static constexpr std::string_view kWaitSentence =
      "The printer is not taking what is printed: waiting for it (is it on-line?)";

 private:
  // One call to the sink; `documentComplete`: it ends the document (a sink that gathers its
  // lines takes every line until then, ready or not).
  template <class Call>
  void watch(Call call, bool documentComplete);
  // The failure without the printer's name, which the line at the end names already.
  std::string FaultReason(std::string_view what) const;
  // A printer of this kind prints each line as it takes it (a file, a device, a pipe).
  bool printsLineByLine() const { return target_.kind == PrinterTarget::Kind::kPath; }
  // The document in progress was not printed whole, for `why`.
  void lost(std::string why, bool printerFailed);

  std::unique_ptr<DevicePrinterSink> sink_;
  PrinterTarget target_;
  std::optional<std::string> notReady_;
  std::optional<UnprintedDocument> unprinted_;
  std::optional<UnprintedDocument> current_;  // the document begun, until it ends
};

}  // namespace holventa
