#include "devices/spooler_printer.h"

#include <cups/cups.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#include "console/cp437.h"
#include "devices/signals.h"

namespace holventa {
namespace {

// How often libcups asks the sink whether to wait on, while it waits for the spooler: the
// longest an ending signal waits for an answer.
constexpr double kAskEverySeconds = 0.02;

struct HttpClose {
  void operator()(http_t* http) const { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpClose>;

struct IppDelete {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppDelete>;

[[noreturn]] void Fail(const std::string& queue, const std::string& what) {
  throw PrinterFault("print queue " + (queue.empty() ? std::string("(default)") : queue) + ": " +
                     what);
}

// A queue as the spooler describes it.
struct Queue {
  std::string name;
  int state = IPP_PSTATE_IDLE;
  bool accepting = true;
};

}  // namespace

template <class Call>
auto SpoolerPrinterSink::step(int socket, Call call) {
  stepDeadline_ = std::chrono::steady_clock::now() + stallLimit_;
  stepEnd_ = nullptr;
  ShutOnEndSignal(socket);
  struct Unshut {
    ~Unshut() { ShutOnEndSignal(-1); }
  } unshut;
  auto result = call();
  EndIfSignalled();
  if (stepEnd_) std::rethrow_exception(std::exchange(stepEnd_, nullptr));
  return result;
}

// A resize or a suspend is attended here, as in every wait of the program, and the step waits
// on for the rest of its time; an ending signal, or the end of that time, ends the wait.
bool SpoolerPrinterSink::stillWaiting() noexcept {
  try {
    AttendSignals();
  } catch (...) {
    stepEnd_ = std::current_exception();  // BreakPressed, thrown again once libcups returns
    return false;
  }
  return std::chrono::steady_clock::now() < stepDeadline_;
}

struct SpoolerConnection {
  // Connects to the spooler, for up to the stall limit; an ending signal cancels the connection
  // at once. The connection's waits then ask the sink, every kAskEverySeconds, whether to go on.
  static Connection open(SpoolerPrinterSink& sink, const std::string& queue) {
    const char* host = sink.server_.empty() ? cupsServer() : sink.server_.c_str();
    Connection http(httpConnect2(host, ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                 static_cast<int>(sink.stallLimit_.count()),
                                 EndSignalCancelFlag()));
    EndIfSignalled();
    if (!http) Fail(queue, std::string("the print spooler cannot be reached at ") + host);
    httpSetTimeout(http.get(), kAskEverySeconds, &StillWaiting, &sink);
    return http;
  }
  // The queue `queue` (the default destination for none): asked over `http` alone, so that
  // every wait is one the sink ends.
  static Queue find(SpoolerPrinterSink& sink, http_t* http, const std::string& queue) {
    const int fd = httpGetFd(http);
    Queue found{queue};
    if (found.name.empty()) {
      const char* byDefault = sink.step(fd, [&] { return cupsGetDefault2(http); });
      if (byDefault == nullptr) Fail(queue, "the print spooler has no default destination");
      found.name = byDefault;
    }
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", found.name.c_str());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char* const kAsked[] = {"printer-name", "printer-state",
                                         "printer-is-accepting-jobs"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr,
                  kAsked);
    const Ipp response = sink.step(fd, [&] { return Ipp(cupsDoRequest(http, request, "/")); });
    if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
      Fail(found.name, std::string("no such queue (") + cupsLastErrorString() + ")");
    }
    if (ipp_attribute_t* a = ippFindAttribute(response.get(), "printer-name", IPP_TAG_NAME)) {
      found.name = ippGetString(a, 0, nullptr);
    }
    if (ipp_attribute_t* a = ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM)) {
      found.state = ippGetInteger(a, 0);
    }
    if (ipp_attribute_t* a =
            ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN)) {
      found.accepting = ippGetBoolean(a, 0) != 0;
    }
    return found;
  }
  static int StillWaiting(http_t*, void* sink) {
    return static_cast<SpoolerPrinterSink*>(sink)->stillWaiting() ? 1 : 0;
  }
};

SpoolerPrinterSink::SpoolerPrinterSink(std::string queue, std::string program, std::string server,
                                       std::chrono::milliseconds stallLimit)
    : queue_(std::move(queue)),
      program_(std::move(program)),
      server_(std::move(server)),
      stallLimit_(stallLimit) {}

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
  const Connection http = SpoolerConnection::open(*this, queue_);
  const int fd = httpGetFd(http.get());
  const Queue found = SpoolerConnection::find(*this, http.get(), queue_);
  const std::string& name = found.name;
  if (found.state == IPP_PSTATE_STOPPED) Fail(name, "the queue is stopped");
  if (!found.accepting) Fail(name, "the queue does not accept jobs");

  const std::string jobName = program_ + ": " + (title_.empty() ? "printout" : title_);
  const int job = step(
      fd, [&] { return cupsCreateJob(http.get(), name.c_str(), jobName.c_str(), 0, nullptr); });
  if (job <= 0) Fail(name, std::string("no job created: ") + cupsLastErrorString());
  const bool sent =
      step(fd,
           [&] {
             return cupsStartDocument(http.get(), name.c_str(), job, jobName.c_str(),
                                      CUPS_FORMAT_TEXT, 1);
           }) == HTTP_STATUS_CONTINUE &&
      step(fd,
           [&] { return cupsWriteRequestData(http.get(), document_.data(), document_.size()); }) ==
          HTTP_STATUS_CONTINUE &&
      step(fd, [&] { return cupsFinishDocument(http.get(), name.c_str()); }) == IPP_STATUS_OK;
  if (!sent) {
    const std::string why = cupsLastErrorString();
    // The job is cancelled over a connection of its own: the first may be broken part-way.
    try {
      const Connection again = SpoolerConnection::open(*this, name);
      step(httpGetFd(again.get()),
           [&] { return cupsCancelJob2(again.get(), name.c_str(), job, 0); });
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
