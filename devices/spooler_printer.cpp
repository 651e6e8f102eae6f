#include "devices/spooler_printer.h"

#include <cups/cups.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <utility>

#include "console/cp437.h"
#include "devices/signals.h"

namespace holventa {
namespace {

using SteadyClock = std::chrono::steady_clock;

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

std::string QueueName(const std::string& queue) {
  return queue.empty() ? std::string("(default)") : queue;
}

[[noreturn]] void Fail(const std::string& queue, const std::string& what) {
  throw PrinterFault("print queue " + QueueName(queue) + ": " + what);
}

// libcups asks this for a password wherever the spooler wants one: it never gets one, so the
// request fails (and nothing prompts on the terminal).
const char* NoPassword(const char*, http_t*, const char*, const char*, void*) {
  return nullptr;
}

constexpr const char* kAsksForPassword =
    "the print spooler asks for a password, and holquest gives none";

// A queue as the spooler describes it.
struct Queue {
  std::string name;
  int state = IPP_PSTATE_IDLE;
  bool accepting = true;
};

// What became of a request: its answer, a success; or why there is none.
struct Answer {
  Ipp response;
  std::string why;  // empty for a success
  bool answered = false;  // the spooler answered (a success or a refusal)
  bool ok() const { return why.empty(); }
};

// How the spooler holds a job whose document was sent.
enum class Held { kWhole, kNotWhole, kGone, kNoAnswer };

std::string PrinterUri(const std::string& queue) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                   "/printers/%s", queue.c_str());
  return uri;
}

ipp_t* NewRequest(ipp_op_t op, const std::string& queue) {
  ipp_t* request = ippNewRequest(op);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
               PrinterUri(queue).c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  return request;
}

}  // namespace

bool IppSucceeded(ipp_status_t status) {
  return status >= IPP_STATUS_OK && status <= 0x00FF;
}

std::string IppRefusal(ipp_t* response) {
  std::string why = ippErrorString(ippGetStatusCode(response));
  if (ipp_attribute_t* a = ippFindAttribute(response, "status-message", IPP_TAG_TEXT)) {
    why += std::string(" (") + ippGetString(a, 0, nullptr) + ")";
  }
  return why;
}

ipp_t* NewQueueStateRequest(const std::string& queue) {
  ipp_t* request;
  if (queue.empty()) {
    request = ippNewRequest(IPP_OP_CUPS_GET_DEFAULT);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
  } else {
    request = NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, queue);
  }
  static const char* const kAsked[] = {"printer-name", "printer-state",
                                       "printer-is-accepting-jobs"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr,
                kAsked);
  return request;
}

namespace {

int IntegerOf(ipp_t* ipp, const char* name, ipp_tag_t tag, int none) {
  ipp_attribute_t* a = ippFindAttribute(ipp, name, tag);
  return a != nullptr ? ippGetInteger(a, 0) : none;
}

}  // namespace

template <class Call>
auto SpoolerPrinterSink::step(int socket, SteadyClock::time_point deadline, Call call) {
  stepDeadline_ = deadline;
  stepTimedOut_ = false;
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
  if (SteadyClock::now() < stepDeadline_) return true;
  stepTimedOut_ = true;
  return false;
}

// One connection to the spooler and the requests asked over it, each a step of the sink with
// the stall limit (or the deadline it is given). A request left unanswered closes it: an answer
// that comes late would be read as the next request's.
class SpoolerConnection {
 public:
  // Connects, for up to the stall limit or `deadline`; an ending signal cancels the connection
  // at once. The connection's waits then ask the sink, every kAskEverySeconds, whether to go on.
  SpoolerConnection(SpoolerPrinterSink& sink, const std::string& queue,
                    SteadyClock::time_point deadline = SteadyClock::time_point::max())
      : sink_(sink), deadline_(deadline) {
    const char* host = sink.server_.empty() ? cupsServer() : sink.server_.c_str();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::min(deadline, SteadyClock::now() + sink.stallLimit_) - SteadyClock::now());
    http_.reset(httpConnect2(host, ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                             static_cast<int>(std::max<long>(left.count(), 1)),
                             EndSignalCancelFlag()));
    EndIfSignalled();
    if (!http_) Fail(queue, std::string("the print spooler cannot be reached at ") + host);
    httpSetTimeout(http_.get(), kAskEverySeconds, &StillWaiting, &sink);
  }

  // Lifts or sets the deadline of the requests to come.
  void limitTo(SteadyClock::time_point deadline) { deadline_ = deadline; }

  // The spooler has not closed the connection: a request can go over it.
  bool open() const {
    if (!http_) return false;
    pollfd pfd{httpGetFd(http_.get()), POLLIN | POLLRDHUP, 0};
    return pfd.fd >= 0 && ::poll(&pfd, 1, 0) == 0;
  }

  // Asks `request` (taken) and tells what came of it.
  Answer ask(ipp_t* taken, const char* what) {
    const Ipp request(taken);
    Answer answer;
    if (!ready(answer, what)) return answer;
    const int fd = httpGetFd(http_.get());
    const http_status_t sent = sink_.step(fd, stepDeadline(), [&] {
      return cupsSendRequest(http_.get(), request.get(), "/", ippLength(request.get()));
    });
    if (sent != HTTP_STATUS_CONTINUE && sent != HTTP_STATUS_OK) {
      return closedUnless(notSent(std::move(answer), sent, what));
    }
    return closedUnless(response(std::move(answer), request.get(), what));
  }

  // Sends `document` as the one document of `job`.
  Answer sendDocument(const std::string& queue, int job, const std::string& jobName,
                      const std::string& document) {
    const Ipp request(NewRequest(IPP_OP_SEND_DOCUMENT, queue));
    ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "document-name", nullptr,
                 jobName.c_str());
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                 CUPS_FORMAT_TEXT);
    ippAddBoolean(request.get(), IPP_TAG_OPERATION, "last-document", 1);
    const char* what = "Send-Document";
    Answer answer;
    if (!ready(answer, what)) return answer;
    const int fd = httpGetFd(http_.get());
    http_status_t sent = sink_.step(fd, stepDeadline(), [&] {
      return cupsSendRequest(http_.get(), request.get(), "/", CUPS_LENGTH_VARIABLE);
    });
    if (sent == HTTP_STATUS_CONTINUE) {
      sent = sink_.step(fd, stepDeadline(), [&] {
        return cupsWriteRequestData(http_.get(), document.data(), document.size());
      });
    }
    if (sent != HTTP_STATUS_CONTINUE) return closedUnless(notSent(std::move(answer), sent, what));
    return closedUnless(response(std::move(answer), request.get(), what));
  }

  // The queue `queue`, or the spooler's default destination for none, with what tells whether it
  // takes a job now: one request, asked over this connection alone, so that every wait is one
  // the sink ends.
  Answer askQueue(const std::string& queue) {
    return ask(NewQueueStateRequest(queue), queue.empty() ? "the default destination's attributes"
                                      : "the queue's attributes");
  }

  // Whether the spooler holds `job` whole: its one document in, and neither cancelled nor
  // aborted. A spooler that keeps no history of finished jobs no longer knows a printed one.
  Held held(const std::string& queue, int job) {
    ipp_t* request = NewRequest(IPP_OP_GET_JOB_ATTRIBUTES, queue);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
    static const char* const kAsked[] = {"job-state", "job-state-reasons", "number-of-documents"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr,
                  kAsked);
    const Answer answer = ask(request, "the job's attributes");
    ipp_t* response = answer.response.get();
    if (!answer.ok()) {
      return answer.answered && ippGetStatusCode(response) == IPP_STATUS_ERROR_NOT_FOUND
                 ? Held::kGone
                 : Held::kNoAnswer;
    }
    const int state = IntegerOf(response, "job-state", IPP_TAG_ENUM, 0);
    const int documents = IntegerOf(response, "number-of-documents", IPP_TAG_INTEGER, 1);
    ipp_attribute_t* reasons = ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD);
    const bool incoming = reasons != nullptr && ippContainsString(reasons, "job-incoming");
    const bool alive = state == IPP_JSTATE_PENDING || state == IPP_JSTATE_HELD ||
                       state == IPP_JSTATE_PROCESSING || state == IPP_JSTATE_STOPPED ||
                       state == IPP_JSTATE_COMPLETED;
    return alive && documents >= 1 && !incoming ? Held::kWhole : Held::kNotWhole;
  }

  // Cancels the jobs of this user named `jobName` on `queue` that the spooler holds with no
  // document, made since `since`: the job of a Create-Job whose answer was lost.
  void cancelLost(const std::string& queue, const std::string& jobName, std::time_t since) {
    ipp_t* request = NewRequest(IPP_OP_GET_JOBS, queue);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr,
                 "not-completed");
    ippAddBoolean(request, IPP_TAG_OPERATION, "my-jobs", 1);
    static const char* const kAsked[] = {"job-id", "job-name", "job-state-reasons",
                                         "number-of-documents", "time-at-creation"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 5, nullptr,
                  kAsked);
    const Answer answer = ask(request, "the queue's jobs");
    if (!answer.ok()) return;
    struct Found {
      int id = 0, documents = 0;
      long created = 0;
      bool named = false, incoming = false;
    };
    std::vector<Found> jobs;
    // Each job is a group of its own; a separator (an attribute with no name) or another group
    // ends it.
    bool inJob = false;
    for (ipp_attribute_t* a = ippFirstAttribute(answer.response.get()); a != nullptr;
         a = ippNextAttribute(answer.response.get())) {
      if (ippGetGroupTag(a) != IPP_TAG_JOB || ippGetName(a) == nullptr) {
        inJob = false;
        continue;
      }
      if (!inJob) jobs.emplace_back();
      inJob = true;
      const std::string name = ippGetName(a);
      if (name == "job-id") {
        jobs.back().id = ippGetInteger(a, 0);
      } else if (name == "job-name") {
        jobs.back().named = jobName == ippGetString(a, 0, nullptr);
      } else if (name == "job-state-reasons") {
        jobs.back().incoming = ippContainsString(a, "job-incoming") != 0;
      } else if (name == "number-of-documents") {
        jobs.back().documents = ippGetInteger(a, 0);
      } else if (name == "time-at-creation") {
        jobs.back().created = ippGetInteger(a, 0);
      }
    }
    for (const Found& job : jobs) {
      if (job.id > 0 && job.named && (job.incoming || job.documents == 0) &&
          job.created >= since) {
        cancel(queue, job.id);
      }
    }
  }

  void cancel(const std::string& queue, int job) {
    ipp_t* request = NewRequest(IPP_OP_CANCEL_JOB, queue);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
    ask(request, "Cancel-Job");
  }

 private:
  SteadyClock::time_point stepDeadline() const {
    return std::min(deadline_, SteadyClock::now() + sink_.stallLimit_);
  }

  // Between two requests the spooler sends nothing: a connection that has something to read
  // has been closed by it (or cut), and a request on it would make libcups connect anew.
  bool ready(Answer& answer, const char* what) {
    if (open()) return true;
    http_.reset();
    answer.why = std::string("the print spooler closed the connection before ") + what;
    return false;
  }

  Answer closedUnless(Answer answer) {
    if (!answer.answered) http_.reset();
    return answer;
  }

  // The spooler wanted a password, and libcups gave up for want of one.
  static bool AskedForPassword(http_status_t status) {
    return status == HTTP_STATUS_UNAUTHORIZED || status == HTTP_STATUS_CUPS_AUTHORIZATION_CANCELED;
  }

  Answer notSent(Answer answer, http_status_t sent, const char* what) {
    if (AskedForPassword(sent) || AskedForPassword(httpGetStatus(http_.get()))) {
      answer.answered = true;
      answer.why = kAsksForPassword;
    } else {
      answer.why = noAnswer(what);
      if (sent != HTTP_STATUS_ERROR) {
        answer.answered = true;
        answer.why = std::string(what) + " refused: " + httpStatus(sent);
      }
    }
    return answer;
  }

  std::string noAnswer(const char* what) const {
    if (sink_.stepTimedOut_) {
      return std::string("no answer to ") + what + " within " +
             std::to_string(sink_.stallLimit_.count() / 1000) + " seconds";
    }
    const int error = httpError(http_.get());
    return std::string("no answer to ") + what +
           (error != 0 ? std::string(" (") + std::strerror(error) + ")" : std::string());
  }

  // Reads the answer to `request` (sent) and checks it: there, to this request, a success. The
  // answer itself is what counts: libcups' last error may still be an earlier request's when no
  // answer came (cupsFinishDocument returns it so).
  Answer response(Answer answer, ipp_t* request, const char* what) {
    answer.response.reset(sink_.step(httpGetFd(http_.get()), stepDeadline(),
                                     [&] { return cupsGetResponse(http_.get(), "/"); }));
    ipp_t* response = answer.response.get();
    const http_status_t status = httpGetStatus(http_.get());
    if (response == nullptr) {
      answer.answered = AskedForPassword(status);
      answer.why = answer.answered ? kAsksForPassword : noAnswer(what);
    } else if (ippGetRequestId(response) != ippGetRequestId(request)) {
      answer.why = std::string("the answer to ") + what + " is another request's";
    } else if (!IppSucceeded(ippGetStatusCode(response))) {
      answer.answered = true;
      answer.why = std::string(what) + " refused: " + IppRefusal(response);
    } else {
      answer.answered = true;
    }
    return answer;
  }

  static int StillWaiting(http_t*, void* sink) {
    return static_cast<SpoolerPrinterSink*>(sink)->stillWaiting() ? 1 : 0;
  }

  SpoolerPrinterSink& sink_;
  SteadyClock::time_point deadline_;
  Connection http_;
};

namespace {

// The queue as the answer to SpoolerConnection::askQueue describes it; throws PrinterFault.
Queue QueueOf(const std::string& queue, const Answer& answer) {
  if (!answer.ok()) {
    if (answer.answered && ippGetStatusCode(answer.response.get()) == IPP_STATUS_ERROR_NOT_FOUND) {
      if (queue.empty()) Fail(queue, "the print spooler has no default destination");
      Fail(queue, "no such queue (" + answer.why + ")");
    }
    Fail(queue, answer.why);
  }
  Queue found{queue};
  ipp_t* response = answer.response.get();
  if (ipp_attribute_t* a = ippFindAttribute(response, "printer-name", IPP_TAG_NAME)) {
    found.name = ippGetString(a, 0, nullptr);
  }
  if (found.name.empty()) Fail(queue, "the print spooler has no default destination");
  found.state = IntegerOf(response, "printer-state", IPP_TAG_ENUM, found.state);
  if (ipp_attribute_t* a =
          ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN)) {
    found.accepting = ippGetBoolean(a, 0) != 0;
  }
  return found;
}

}  // namespace

SpoolerPrinterSink::SpoolerPrinterSink(std::string queue, std::string program, std::string server,
                                       std::chrono::milliseconds stallLimit)
    : queue_(std::move(queue)),
      program_(std::move(program)),
      server_(std::move(server)),
      stallLimit_(stallLimit) {}

SpoolerPrinterSink::~SpoolerPrinterSink() = default;

void SpoolerPrinterSink::finish() {
  connection_.reset();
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
  // libcups' own prompt would take the terminal; the callback is the thread's, so it is set
  // where the requests are made.
  cupsSetPasswordCB2(&NoPassword, nullptr);
  try {
    submit();
    notPrinted_.clear();
  } catch (const PrinterFault& fault) {
    notPrinted_ = "the " + (title_.empty() ? std::string("printout") : title_) +
                  " was not printed: " + fault.what();
    throw;
  }
}

void SpoolerPrinterSink::submit() {
  const std::time_t started = std::time(nullptr);
  // The run's one connection, made when the first document is sent and kept for the next while
  // the spooler keeps it open; made anew when the spooler closed it meanwhile (it restarted, or
  // ended a connection left idle), or a request of an earlier document went unanswered.
  const bool kept = connection_ && connection_->open();
  if (!kept) connection_ = std::make_unique<SpoolerConnection>(*this, queue_);
  stepTimedOut_ = false;
  Answer asked = connection_->askQueue(queue_);
  // A kept connection the spooler closed as the question went is made again, once, and the
  // question asked again: it changes nothing at the spooler. One that stalled is not.
  if (kept && !asked.answered && !stepTimedOut_) {
    connection_ = std::make_unique<SpoolerConnection>(*this, queue_);
    asked = connection_->askQueue(queue_);
  }
  const Queue found = QueueOf(queue_, asked);
  SpoolerConnection& talk = *connection_;
  const std::string& name = found.name;
  if (found.state == IPP_PSTATE_STOPPED) Fail(name, "the queue is stopped");
  if (!found.accepting) Fail(name, "the queue does not accept jobs");

  const std::string jobName = program_ + ": " + (title_.empty() ? "printout" : title_);
  // What is done after a failure (finding the job, cancelling it) is done over a new connection,
  // since the first may be broken part-way, and takes one stall limit in all; it is the run's
  // connection from then on. The last use of `talk`.
  const auto afterwards = [&](const auto& work) {
    try {
      auto again =
          std::make_unique<SpoolerConnection>(*this, name, SteadyClock::now() + stallLimit_);
      work(*again);
      again->limitTo(SteadyClock::time_point::max());
      connection_ = std::move(again);
    } catch (const PrinterFault&) {
    }
  };

  ipp_t* create = NewRequest(IPP_OP_CREATE_JOB, name);
  ippAddString(create, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, jobName.c_str());
  const Answer created = talk.ask(create, "Create-Job");
  const int job =
      created.ok() ? IntegerOf(created.response.get(), "job-id", IPP_TAG_INTEGER, 0) : 0;
  if (job <= 0) {
    // The spooler may have made the job and lost only its answer.
    if (!created.answered) {
      afterwards([&](SpoolerConnection& again) { again.cancelLost(name, jobName, started - 1); });
    }
    Fail(name, "no job created: " + (created.ok() ? std::string("no job number") : created.why));
  }

  const Answer sent = talk.sendDocument(name, job, jobName, document_);
  // Whether the spooler holds the job whole: asked again over a new connection when the question
  // or the document's answer is lost, since only the answer may be; a job not held whole is
  // cancelled over that connection.
  const auto taken = [&](Held held) {
    return held == Held::kWhole || (sent.ok() && held == Held::kGone);
  };
  Held held = sent.ok() ? talk.held(name, job) : Held::kNoAnswer;
  if (!taken(held)) {
    afterwards([&](SpoolerConnection& again) {
      if (held == Held::kNoAnswer && (sent.ok() || !sent.answered)) held = again.held(name, job);
      if (!taken(held)) again.cancel(name, job);
    });
  }
  if (!taken(held)) {
    const std::string why = !sent.ok()                ? sent.why
                            : held == Held::kNotWhole ? "the spooler does not hold it whole"
                                                      : "its state is not known";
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
