#include "devices/spooler_printer.h"

#include <cups/cups.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "console/cp437.h"

namespace holventa {
namespace {

// How long the spooler may take to answer one step before the printer counts as off-line.
constexpr int kTimeoutMs = 30000;

struct HttpClose {
  void operator()(http_t* http) const { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpClose>;

struct DestFree {
  void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};

[[noreturn]] void Fail(const std::string& queue, const std::string& what) {
  throw PrinterFault("print queue " + (queue.empty() ? std::string("(default)") : queue) + ": " +
                     what);
}

Connection Connect(const std::string& server, const std::string& queue) {
  const char* host = server.empty() ? cupsServer() : server.c_str();
  Connection http(
      httpConnect2(host, ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kTimeoutMs, nullptr));
  if (!http) Fail(queue, std::string("the print spooler cannot be reached at ") + host);
  httpSetTimeout(http.get(), kTimeoutMs / 1000.0, nullptr, nullptr);
  return http;
}

}  // namespace

SpoolerPrinterSink::SpoolerPrinterSink(std::string queue, std::string program, std::string server)
    : queue_(std::move(queue)), program_(std::move(program)), server_(std::move(server)) {
  // A spooler that drops the connection is a printer failure, not the end of the program.
  struct sigaction old {};
  if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) signal(SIGPIPE, SIG_IGN);
}

void SpoolerPrinterSink::beginDocument(std::string_view title) {
  title_ = title;
  document_.clear();
}

void SpoolerPrinterSink::writeLine(std::string_view line) {
  document_ += Cp437ToUtf8(line);
  document_ += "\r\n";
}

void SpoolerPrinterSink::abandonDocument() {
  document_.clear();
}

void SpoolerPrinterSink::endDocument() {
  if (document_.empty()) return;
  const Connection http = Connect(server_, queue_);
  const std::unique_ptr<cups_dest_t, DestFree> dest(
      cupsGetNamedDest(http.get(), queue_.empty() ? nullptr : queue_.c_str(), nullptr));
  if (!dest) {
    Fail(queue_, queue_.empty() ? "the print spooler has no default destination"
                                : std::string("no such queue (") + cupsLastErrorString() + ")");
  }
  const std::string name = dest->name;
  const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
  if (state != nullptr && std::atoi(state) == IPP_PSTATE_STOPPED) {
    Fail(name, "the queue is stopped");
  }
  const char* accepting =
      cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
  if (accepting != nullptr && std::string_view(accepting) == "false") {
    Fail(name, "the queue does not accept jobs");
  }

  const std::string jobName = program_ + ": " + (title_.empty() ? "printout" : title_);
  const int job = cupsCreateJob(http.get(), name.c_str(), jobName.c_str(), 0, nullptr);
  if (job <= 0) Fail(name, std::string("no job created: ") + cupsLastErrorString());
  const bool sent = cupsStartDocument(http.get(), name.c_str(), job, jobName.c_str(),
                                      CUPS_FORMAT_TEXT, 1) == HTTP_STATUS_CONTINUE &&
                    cupsWriteRequestData(http.get(), document_.data(), document_.size()) ==
                        HTTP_STATUS_CONTINUE &&
                    cupsFinishDocument(http.get(), name.c_str()) == IPP_STATUS_OK;
  if (!sent) {
    const std::string why = cupsLastErrorString();
    // The job is cancelled over a connection of its own: the first may be broken part-way.
    try {
      cupsCancelJob2(Connect(server_, name).get(), name.c_str(), job, 0);
    } catch (const PrinterFault&) {
    }
    Fail(name, "job " + std::to_string(job) + " not taken (" + why + "), cancelled");
  }
  document_.clear();
  auto queue =
      std::find_if(jobs_.begin(), jobs_.end(), [&](const auto& q) { return q.first == name; });
  if (queue == jobs_.end()) queue = jobs_.insert(jobs_.end(), {name, {}});
  queue->second.push_back(job);
}

std::string SpoolerPrinterSink::pagesWentTo() const {
  std::string out;
  for (const auto& [queue, jobs] : jobs_) {
    if (!out.empty()) out += "; ";
    out += "the print queue " + queue + (jobs.size() == 1 ? " (job " : " (jobs ");
    for (size_t i = 0; i < jobs.size(); ++i) {
      out += (i == 0 ? "" : ", ") + std::to_string(jobs[i]);
    }
    out += ")";
  }
  return out;
}

}  // namespace holventa
