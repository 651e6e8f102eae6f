// The system's print spooler (CUPS) as the printer: each printed document is one print job,
// submitted whole as UTF-8 text with CR LF line ends when the document ends, and named after it
// ("holquest: summary report"). The lines of a document are gathered until then, so a document
// that fails part-way never reaches the spooler, and a job whose submission fails is cancelled:
// no half document is printed, and the retry sends it whole.
//
// A spooler that cannot be reached, a queue that does not exist, is stopped or refuses jobs, and
// a submission the spooler does not complete are each a PrinterFault. A job the spooler has
// taken is printed, as far as the program knows. The spooler is the one libcups finds (the
// CUPS_SERVER variable, client.conf, the local one); an empty queue is its default destination.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "devices/printer_target.h"

namespace holventa {

class SpoolerPrinterSink : public DevicePrinterSink {
 public:
  // `server`: the spooler's address or socket; empty for the one libcups finds.
  explicit SpoolerPrinterSink(std::string queue, std::string program = "holquest",
                              std::string server = "");

  void beginDocument(std::string_view title) override;
  void writeLine(std::string_view line) override;
  void endDocument() override;
  void abandonDocument() override;
  // "the print queue Office (jobs 12, 13)": the queues and the numbers of the jobs taken.
  std::string pagesWentTo() const override;

 private:
  std::string queue_, program_, server_;
  std::string title_;
  std::string document_;  // the lines gathered, in UTF-8 with CR LF
  std::vector<std::pair<std::string, std::vector<int>>> jobs_;
};

}  // namespace holventa
