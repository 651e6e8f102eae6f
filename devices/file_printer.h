// The real printer sink: a path that is a regular file (appended to, created when missing), a
// character device such as a USB printer's /dev/usb/lp0, or a named pipe that a spooler reads.
// Every line is converted from code page 437 to UTF-8, ended with CR LF and written through at
// once. Whatever keeps a line from being written is a PrinterFault: a path that cannot be opened
// (missing folder, no permission, a device that is not there), a failed write (full disk, a
// device that is off), a device or pipe that accepts nothing for `stallLimit` (a printer that is
// off-line), a pipe with no reader. After a fault the next line opens the path afresh, so a
// printer switched on again works at the next attempt. An ending signal during a wait ends the
// program there (BreakPressed); any other signal lets the wait go on.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "devices/printer_target.h"

namespace holventa {

class FilePrinterSink : public DevicePrinterSink {
 public:
  static constexpr std::chrono::milliseconds kStallLimit{30000};

  explicit FilePrinterSink(std::string path, std::chrono::milliseconds stallLimit = kStallLimit);
  ~FilePrinterSink() override;
  FilePrinterSink(const FilePrinterSink&) = delete;
  FilePrinterSink& operator=(const FilePrinterSink&) = delete;

  void writeLine(std::string_view line) override;
  // Once a line has been written: the path, made absolute when asked for, against the working
  // directory that the sink took when it was made.
  std::string pagesWentTo() const override;

 private:
  void open();
  // Waits until the device or pipe takes more, up to `deadline`.
  void waitWritable(std::chrono::steady_clock::time_point deadline);
  [[noreturn]] void fail(const char* what, int error);

  std::string path_;
  std::string workingDirectory_;  // when the sink was made, for a relative path
  bool printed_ = false;
  std::chrono::milliseconds stallLimit_;
  int fd_ = -1;
};

}  // namespace holventa
