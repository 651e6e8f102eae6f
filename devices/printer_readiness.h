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

// The printer of the run, passing everything to `sink`, and keeping the last failure until a
// document has printed after it: while it is kept, the printer is not ready.
class WatchedPrinterSink : public DevicePrinterSink {
 public:
  WatchedPrinterSink(std::unique_ptr<DevicePrinterSink> sink, PrinterTarget target)
      : sink_(std::move(sink)), target_(std::move(target)) {}

  void beginDocument(std::string_view title) override { sink_->beginDocument(title); }
  void writeLine(std::string_view line) override {
    watch([&] { sink_->writeLine(line); }, false);
  }
  void endDocument() override {
    watch([&] { sink_->endDocument(); }, true);
  }
  void abandonDocument() override { sink_->abandonDocument(); }
  std::string pagesWentTo() const override { return sink_->pagesWentTo(); }
  void finish() override { sink_->finish(); }
  std::string notPrinted() const override { return sink_->notPrinted(); }
  bool makesItsOutputAnew() const override { return sink_->makesItsOutputAnew(); }

  // Why the printer was not ready at its last attempt ("the queue is stopped"); nothing when it
  // printed, or was never tried.
  const std::optional<std::string>& notReady() const { return notReady_; }

 private:
  // A complete document has printed (a sink that gathers its lines takes every line until then,
  // ready or not).
  template <class Call>
  void watch(Call call, bool documentComplete) {
    try {
      call();
      if (documentComplete) notReady_.reset();
    } catch (const PrinterFault& fault) {
      notReady_ = FaultReason(fault.what());
      throw;
    }
  }
  // The failure without the printer's name, which the line at the end names already.
  std::string FaultReason(std::string_view what) const;

  std::unique_ptr<DevicePrinterSink> sink_;
  PrinterTarget target_;
  std::optional<std::string> notReady_;
};

}  // namespace holventa
