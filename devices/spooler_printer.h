// The system's print spooler (CUPS) as the printer: each printed document is one print job,
// submitted whole as UTF-8 text with CR LF line ends when the document ends, and named after it
// ("holquest: summary report"). The lines of a document are gathered until then, so a document
// that fails part-way never reaches the spooler, and a job whose submission fails is cancelled:
// no half document is printed, and the retry sends it whole.
//
// Every answer of the spooler is checked: a request it leaves unanswered (the connection cut, the
// answer lost, or none within `stallLimit`), an answer that is not a success, and a job it does
// not hold whole once its document is sent are each a PrinterFault, as are a spooler that cannot
// be reached, a queue that does not exist, is stopped or refuses jobs, and a spooler that asks for
// a password (none is ever given, and nothing is asked of the user). A job whose Create-Job answer
// was lost is looked for and cancelled. A resize or a suspend meanwhile is attended and the step
// waits on; an ending signal ends the program there and then (BreakPressed). A job is counted as
// printed once the spooler holds it whole. The spooler is the one libcups finds (the CUPS_SERVER
// variable, client.conf, the local one); an empty queue is its default destination.
//
// The run talks with the spooler over one connection, made when the first document is sent and
// made again when the spooler has closed it (or a request went unanswered). A document takes four
// requests: the queue's state (Get-Printer-Attributes, or CUPS-Get-Default for the default
// destination), Create-Job, Send-Document with the document, and Get-Job-Attributes.
#pragma once

#include <cups/ipp.h>

#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "devices/printer_target.h"

namespace holventa {

class SpoolerConnection;

// Whether the spooler did what it was asked: IPP's successful statuses, 0x0000 to 0x00FF
// ("successful-ok", "successful-ok-ignored-or-substituted-attributes" and the like). Any other
// (a redirection, a client error such as client-error-forbidden or client-error-not-possible, a
// server error, or libcups' own codes for no answer, below 0) is a refusal. The printer and the
// check at start both go by it.
bool IppSucceeded(ipp_status_t status);

// A refusal for the user: the status's name and the spooler's own message when it gives one
// ("client-error-forbidden (You are not allowed to print.)").
std::string IppRefusal(ipp_t* response);

// The one request that asks for the queue `queue` (the default destination for none) with what
// tells whether it takes a job now: its name, its state, whether it accepts jobs. The check at
// start asks it as the printer does before each document.
ipp_t* NewQueueStateRequest(const std::string& queue);

class SpoolerPrinterSink : public DevicePrinterSink {
 public:
  static constexpr std::chrono::milliseconds kStallLimit{30000};

  // `server`: the spooler's address or socket; empty for the one libcups finds.
  explicit SpoolerPrinterSink(std::string queue, std::string program = "holquest",
                              std::string server = "",
                              std::chrono::milliseconds stallLimit = kStallLimit);
  ~SpoolerPrinterSink() override;
  SpoolerPrinterSink(const SpoolerPrinterSink&) = delete;
  SpoolerPrinterSink& operator=(const SpoolerPrinterSink&) = delete;

  void beginDocument(std::string_view title) override;
  void writeLine(std::string_view line) override;
  void endDocument() override;
  void abandonDocument() override;
  // "the print queue Office (jobs 12, 13)": the queues and the numbers of the jobs taken whole.
  std::string pagesWentTo() const override;
  // The last document that failed and was not printed since, and why ("the summary report was
  // not printed: print queue Office: ..."); empty when none.
  std::string notPrinted() const override { return notPrinted_; }
  // The run is over: its connection is closed.
  void finish() override;

 private:
  // Runs one libcups call that talks with the spooler over the connection's `socket`, which it
  // may wait on up to `deadline`, and then ends the program if an ending signal came meanwhile
  // (the signal shuts the socket, so that no wait of libcups outlasts it).
  template <class Call>
  auto step(int socket, std::chrono::steady_clock::time_point deadline, Call call);
  // Submits the gathered document as one job; throws PrinterFault.
  void submit();
  // Asked by libcups at each short pause of a wait: true to wait on. Throws nothing (libcups'
  // frames lie between), so what it meets is kept in stepEnd_ for step to throw.
  bool stillWaiting() noexcept;
  friend class SpoolerConnection;

  std::string queue_, program_, server_;
  std::chrono::milliseconds stallLimit_;
  std::chrono::steady_clock::time_point stepDeadline_;
  bool stepTimedOut_ = false;  // the last step ended at its deadline
  std::exception_ptr stepEnd_;
  std::string notPrinted_;
  std::string title_;
  std::string document_;  // the lines gathered, in UTF-8 with CR LF
  std::vector<std::pair<std::string, std::vector<int>>> jobs_;
  // The run's connection: made when the first document is sent, kept for the next.
  std::unique_ptr<SpoolerConnection> connection_;
};

}  // namespace holventa
