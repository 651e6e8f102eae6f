#include "web/delivery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/post.hpp>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "lab/data_file_reader.h"
#include "lab/export.h"
#include "quest/order/data_file_layout.h"
#include "web/folder_files.h"
#include "web/log.h"
#include "web/wall_clock.h"

namespace holventa::web {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kOrderHeader = "holweb-order 1\n";
constexpr std::string_view kOrderEnding = ".order";
// The largest part of an order a file may hold: far above any data file or printed pages.
constexpr size_t kLargestPart = 256u << 20;
// How long a try may wait for the store (to connect, for a lock, for a statement): a store that
// hangs fails the try, which is made again later, rather than holding every other order back
// (one try at a time) or holweb's stop.
constexpr int kStorePatience = 30;

// How long ago, in the unit that says it best.
std::string Ago(std::int64_t seconds) {
  seconds = std::max<std::int64_t>(seconds, 0);
  if (seconds < 120) return std::to_string(seconds) + " seconds";
  if (seconds < 2 * 3600) return std::to_string(seconds / 60) + " minutes";
  if (seconds < 2 * 86400) return std::to_string(seconds / 3600) + " hours";
  return std::to_string(seconds / 86400) + " days";
}

// Writes `bytes` as `folder`/`name`, the user's alone, whole or not at all, and on the disk
// before it returns (the file and its name): "" or what failed.
std::string WriteDurable(const fs::path& folder, const std::string& name,
                         const std::string& bytes) {
  const fs::path part = folder / (name + ".new");
  const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::strerror(errno);
  size_t done = 0;
  int failed = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (failed == 0 && fsync(fd) != 0) failed = errno;
  if (close(fd) != 0 && failed == 0) failed = errno;
  if (failed == 0 && rename(part.c_str(), (folder / name).c_str()) != 0) failed = errno;
  if (failed != 0) {
    unlink(part.c_str());
    return std::strerror(failed);
  }
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return {};
}

// A reader of an order's file, part by part; any fault makes it fail for good.
class OrderReader {
 public:
  explicit OrderReader(std::string_view bytes) : rest_(bytes) {}
  bool ok() const { return ok_; }
  bool done() const { return ok_ && rest_.empty(); }
  void literal(std::string_view text) {
    if (!rest_.starts_with(text)) ok_ = false;
    if (ok_) rest_.remove_prefix(text.size());
  }
  // "KEY TEXT\n": the text, without a line end.
  std::string line(std::string_view key) {
    literal(key);
    literal(" ");
    const size_t end = rest_.find('\n');
    if (!ok_ || end == std::string_view::npos) return fail();
    std::string text(rest_.substr(0, end));
    rest_.remove_prefix(end + 1);
    return text;
  }
  std::int64_t number(std::string_view key) {
    const std::string text = line(key);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (!ok_ || text.empty() || ec != std::errc() || end != text.data() + text.size() ||
        value < 0 || !std::isdigit(static_cast<unsigned char>(text[0]))) {
      ok_ = false;
      return 0;
    }
    return value;
  }
  // "KEY N\n", N bytes and "\n".
  std::string part(std::string_view key) {
    const std::int64_t n = number(key);
    if (!ok_ || static_cast<std::uint64_t>(n) > kLargestPart ||
        rest_.size() < static_cast<size_t>(n) + 1 || rest_[static_cast<size_t>(n)] != '\n') {
      return fail();
    }
    std::string bytes(rest_.substr(0, static_cast<size_t>(n)));
    rest_.remove_prefix(static_cast<size_t>(n) + 1);
    return bytes;
  }

 private:
  std::string fail() {
    ok_ = false;
    return {};
  }
  std::string_view rest_;
  bool ok_ = true;
};

}  // namespace

std::string OfferLine(std::string_view dataFile) {
  const DataFileReading r = ReadDataFile(dataFile);
  if (!r.good()) return {};
  std::string out = "offer [";
  bool first = true;
  for (const LayoutLine* row : DataFileFields()) {
    const std::string& raw = r.lines[static_cast<size_t>(row->line - 1)];
    out += first ? "{\"line\":" : ",{\"line\":";
    first = false;
    out += std::to_string(row->line);
    out += ",\"name\":";
    AppendJson(out, row->name);
    out += ",\"question\":";
    AppendJson(out, row->question);
    out += ",\"value\":";
    AppendJson(out, row->kind == LineKind::kNumber ? PlainDecimal(raw) : TextAsUtf8(raw));
    out += ",\"meaning\":";
    AppendJson(out, CodeMeaning(*row, raw));
    out += "}";
  }
  return out + "]\n";
}

std::string ConsentText(std::string_view whenUtc, std::string_view instance) {
  return "The visitor was shown every field of the data file and answered yes to sending the "
         "order to the laboratory, at " +
         std::string(whenUtc) + " (holweb" +
         (instance.empty() ? std::string() : " instance " + std::string(instance)) + ")";
}

bool CheckDeliveryStore(const std::string& store, std::string& why) {
  try {
    Store::Open(store, kStorePatience);
    return true;
  } catch (const StoreError& e) {
    why = e.what();
    return false;
  }
}

std::string FormatOrder(const Order& order) {
  const Arrival& a = order.arrival;
  std::string out(kOrderHeader);
  out += "session " + order.session + "\n";
  out += "consented " + std::to_string(order.consented) + "\n";
  out += "source " + a.source + "\n";
  for (const auto& [key, bytes] : {std::pair<const char*, const std::string*>{"consent", &a.consent},
                                   {"data", &a.data},
                                   {"pages", &a.pages}}) {
    out += key;
    out += " " + std::to_string(bytes->size()) + "\n";
    out += *bytes;
    out += "\n";
  }
  return out;
}

std::optional<Order> ParseOrder(std::string_view bytes) {
  OrderReader r(bytes);
  Order order;
  r.literal(kOrderHeader);
  order.session = r.line("session");
  order.consented = r.number("consented");
  Arrival& a = order.arrival;
  a.origin = Origin::kWeb;
  a.source = r.line("source");
  a.consent = r.part("consent");
  a.data = r.part("data");
  a.pages = r.part("pages");
  // The session's name as holweb makes them (an instance's name, a dot, hexadecimal digits).
  const bool named = !order.session.empty() && order.session.size() <= 64 &&
                     order.session.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.") ==
                         std::string::npos;
  if (!r.done() || !named || a.data.empty()) {
    return std::nullopt;
  }
  return order;
}

// The thread that speaks to the store: one try at a time, in the order they were asked for.
// It shares with holweb's thread only its queues (under its lock); what the store answered goes
// back through `wake`, which posts to holweb's thread.
class StoreWorker {
 public:
  struct Job {
    std::string session;
    fs::path file;                         // the order's file, or
    std::shared_ptr<const Arrival> arrival;  // the order itself
  };
  struct Done {
    std::string session;
    long long id = 0;
    std::string failure;  // "" when stored
    bool broken = false;  // the order's file cannot be read: no try would store it
  };

  StoreWorker(std::string store, std::function<void()> wake)
      : store_(std::move(store)), wake_(std::move(wake)), thread_([this] { run(); }) {}
  ~StoreWorker() { stop(); }
  StoreWorker(const StoreWorker&) = delete;
  StoreWorker& operator=(const StoreWorker&) = delete;

  void add(Job job) {
    {
      const std::lock_guard lock(mutex_);
      if (stopping_) return;
      jobs_.push_back(std::move(job));
    }
    wanted_.notify_one();
  }
  std::deque<Done> take() {
    const std::lock_guard lock(mutex_);
    return std::exchange(done_, {});
  }
  // No try is begun from now on (those asked for are dropped): true when one is with the store
  // now, which join() waits for.
  bool halt() {
    bool busy;
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
      jobs_.clear();
      busy = busy_;
    }
    wanted_.notify_all();
    return busy;
  }
  void join() {
    if (thread_.joinable()) thread_.join();
  }
  void stop() {
    halt();
    join();
  }

 private:
  void run() {
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mutex_);
        wanted_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (stopping_) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
      }
      Done done = deliver(job);
      {
        const std::lock_guard lock(mutex_);
        done_.push_back(std::move(done));
        busy_ = false;
      }
      wake_();
    }
  }

  Done deliver(const Job& job) {
    Done done{job.session};
    std::optional<Order> read;
    const Arrival* arrival = job.arrival.get();
    if (arrival == nullptr) {
      if (const auto bytes = ReadRegular(job.file)) read = ParseOrder(*bytes);
      if (!read) {
        done.broken = true;
        return done;
      }
      arrival = &read->arrival;
    }
    try {
      done.id = Store::Open(store_, kStorePatience)->add(*arrival).id;
    } catch (const std::exception& e) {
      // The store's own words name the store, never a field; the URI is never in them.
      done.failure = e.what();
      if (done.failure.empty()) done.failure = "the store failed";
      return done;
    }
    // The store holds it: the order leaves the outbox (were it left, the next try would find it
    // stored and be given the same reference).
    if (!job.file.empty()) unlink(job.file.c_str());
    return done;
  }

  const std::string store_;
  const std::function<void()> wake_;
  std::mutex mutex_;
  std::condition_variable wanted_;
  std::deque<Job> jobs_;
  std::deque<Done> done_;
  bool stopping_ = false;
  bool busy_ = false;
  std::thread thread_;  // last: it starts once everything it uses is made
};

int Outbox::WaitAfter(int tries) {
  return std::min(60, 5 << std::clamp(tries - 1, 0, 4));
}

Outbox::Outbox(boost::asio::io_context& io, std::string store, fs::path folder)
    : io_(io), store_(std::move(store)), folder_(std::move(folder)) {}

Outbox::~Outbox() {
  stop();
}

void Outbox::startWorker() {
  if (worker_) return;
  // The worker posts to holweb's thread through a weak pointer: an answer that comes after the
  // outbox went finds nothing to tell.
  worker_ = std::make_unique<StoreWorker>(store_, [weak = weak_from_this(), &io = io_] {
    boost::asio::post(io, [weak] {
      if (const auto self = weak.lock()) self->answered();
    });
  });
}

void Outbox::takeUp() {
  startWorker();
  if (stopped_) return;
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder_, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(std::string(kOrderEnding) + ".new")) {
      // A write that never ended: its visitor was never told the order was kept.
      fs::remove(entry.path(), ec);
    } else if (name.ends_with(kOrderEnding)) {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> taken;
  for (const std::string& name : names) {
    const auto bytes = ReadRegular(folder_ / name);
    std::optional<Order> order = bytes ? ParseOrder(*bytes) : std::nullopt;
    if (!order || orders_.count(order->session) != 0) {
      Log("the outbox holds a file that is no order of its own: " + name + "; it is left there");
      continue;
    }
    Held& held = orders_[order->session];
    held.file = name;
    held.dataFile = std::move(order->arrival.data);
    held.consented = order->consented;
    held.retry = std::make_unique<boost::asio::steady_timer>(io_);
    taken.push_back(order->session);
  }
  if (!taken.empty()) {
    Log("took up " + std::to_string(taken.size()) +
        (taken.size() == 1 ? " order" : " orders") + " not yet delivered from the outbox");
  }
  for (const std::string& session : taken) tryNow(session);
}

void Outbox::consented(const std::string& session, Arrival arrival, std::weak_ptr<Delivery> who) {
  if (stopped_) return;
  if (const auto it = orders_.find(session); it != orders_.end()) {
    it->second.who = std::move(who);  // held already: the same order
    return;
  }
  startWorker();
  Held held;
  held.consented = WallNow();
  held.dataFile = arrival.data;
  held.who = std::move(who);
  held.retry = std::make_unique<boost::asio::steady_timer>(io_);
  Order order{session, held.consented, std::move(arrival)};
  const std::string name = session + std::string(kOrderEnding);
  const std::string failed =
      WriteDurable(folder_, name, FormatOrder(order));
  if (failed.empty()) {
    held.file = name;
  } else {
    held.inMemory = std::make_shared<const Arrival>(std::move(order.arrival));
    LogSession(session, "its order could not be kept in the outbox (" + failed +
                            "): it is tried while this holweb runs");
  }
  orders_.emplace(session, std::move(held));
  tryNow(session);
}

std::optional<Outbox::Waiting> Outbox::watch(const std::string& session,
                                             std::weak_ptr<Delivery> who) {
  const auto it = orders_.find(session);
  if (it == orders_.end()) return std::nullopt;
  it->second.who = std::move(who);
  return Waiting{it->second.dataFile, it->second.trying, it->second.waitSeconds};
}

void Outbox::tryNow(const std::string& session) {
  Held& held = orders_.at(session);
  held.trying = true;
  ++held.tries;
  ++held.round;
  if (const auto who = held.who.lock()) who->sending();
  worker_->add({session, held.file.empty() ? fs::path() : folder_ / held.file, held.inMemory});
}

void Outbox::answered() {
  for (const StoreWorker::Done& done : worker_->take()) {
    answer(done.session, done.id, done.failure, done.broken);
  }
}

void Outbox::answer(const std::string& session, long long id, const std::string& failure,
                    bool broken) {
  const auto it = orders_.find(session);
  if (it == orders_.end()) return;
  Held& held = it->second;
  held.trying = false;
  const auto who = held.who.lock();
  if (broken) {
    LogSession(session, "its order's file in the outbox can no longer be read (" + held.file +
                            "): it is left there and not tried again");
    orders_.erase(it);
    return;
  }
  if (failure.empty()) {
    LogSession(session, "its order was delivered to the laboratory's store as " + std::to_string(id));
    if (who) who->delivered(id);
    orders_.erase(it);
    if (stopped_) return;
    // The store answers again: the orders that wait for it are tried now, not at their times.
    for (auto& [waiting, other] : orders_) {
      if (!other.trying) tryNow(waiting);
    }
    return;
  }
  LogSession(session, "its order could not be delivered (try " + std::to_string(held.tries) +
                          ", " + Ago(WallNow() - held.consented) + " after the yes): " + failure);
  held.waitSeconds = WaitAfter(held.tries);
  if (who) who->waiting(held.waitSeconds);
  if (stopped_) return;
  held.retry->expires_after(std::chrono::seconds(held.waitSeconds));
  held.retry->async_wait([weak = weak_from_this(), session,
                          round = held.round](const boost::system::error_code& ec) {
    const auto self = weak.lock();
    if (ec || !self || self->stopped_) return;
    const auto found = self->orders_.find(session);
    if (found != self->orders_.end() && !found->second.trying && found->second.round == round) {
      self->tryNow(session);
    }
  });
}

void Outbox::stop() {
  if (stopped_) return;
  stopped_ = true;
  for (auto& [session, held] : orders_) {
    if (held.retry) held.retry->cancel();
  }
  if (worker_) {
    if (worker_->halt()) Log("waiting for the laboratory's store to answer a delivery begun");
    worker_->join();
    answered();  // what the store answered meanwhile
  }
  size_t kept = 0, lost = 0;
  for (const auto& [session, held] : orders_) ++(held.file.empty() ? lost : kept);
  if (kept > 0) {
    Log(std::to_string(kept) + (kept == 1 ? " order not yet delivered stays" : " orders not yet delivered stay") +
        " in the outbox for the holweb started next");
  }
  if (lost > 0) {
    Log(std::to_string(lost) + (lost == 1 ? " order not yet delivered, which the outbox could not keep, is lost" : " orders not yet delivered, which the outbox could not keep, are lost"));
  }
}

std::shared_ptr<Delivery> Delivery::Make(std::shared_ptr<Outbox> outbox, std::string session,
                                         std::string instance,
                                         std::function<void(const std::string&)> tell) {
  auto delivery = std::make_shared<Delivery>(std::move(outbox), std::move(session),
                                             std::move(instance), std::move(tell));
  // An order of the session that a holweb before left: the delivery stands where it stood.
  if (const auto waiting = delivery->outbox_->watch(delivery->session_, delivery)) {
    delivery->dataFile_ = waiting->dataFile;
    delivery->offer_ = OfferLine(waiting->dataFile);
    delivery->state_ = waiting->trying ? State::kSending : State::kWaiting;
    delivery->waitSeconds_ = waiting->waitSeconds;
  }
  return delivery;
}

Delivery::Delivery(std::shared_ptr<Outbox> outbox, std::string session, std::string instance,
                   std::function<void(const std::string&)> tell)
    : outbox_(std::move(outbox)),
      session_(std::move(session)),
      instance_(std::move(instance)),
      tell_(std::move(tell)) {}

void Delivery::dataFile(const std::string& bytes) {
  // What was agreed to, or is being sent, is that file: a later one is not offered.
  if (state_ == State::kSending || state_ == State::kWaiting || state_ == State::kDelivered) {
    return;
  }
  const std::string offer = OfferLine(bytes);
  if (offer.empty() || offer == offer_) return;
  dataFile_ = bytes;
  offer_ = offer;
  state_ = State::kOffered;
  tell_(offer_);
}

bool Delivery::fromPage(std::string_view line) {
  if (line != "deliver yes" && line != "deliver no") return false;
  if (state_ != State::kOffered && state_ != State::kDeclined) return true;  // nothing to answer
  if (line == "deliver no") {
    state_ = State::kDeclined;
    tell_("declined\n");
    return true;
  }
  Arrival arrival;
  arrival.origin = Origin::kWeb;
  arrival.source = instance_.empty() ? "holweb" : "holweb " + instance_;
  arrival.data = dataFile_;
  arrival.pages = pages_;
  arrival.consent = ConsentText(NowUtc(), instance_);
  state_ = State::kSending;
  outbox_->consented(session_, std::move(arrival), weak_from_this());
  return true;
}

void Delivery::sending() {
  state_ = State::kSending;
  tell_("delivery sending\n");
}

void Delivery::waiting(int seconds) {
  state_ = State::kWaiting;
  waitSeconds_ = seconds;
  tell_("undelivered " + std::to_string(seconds) + "\n");
}

void Delivery::delivered(long long id) {
  state_ = State::kDelivered;
  reference_ = id;
  tell_("delivered " + std::to_string(id) + "\n");
}

std::string Delivery::notices() const {
  switch (state_) {
    case State::kNone:
      return {};
    case State::kOffered:
      return offer_;
    case State::kDeclined:
      return offer_ + "declined\n";
    case State::kSending:
      return offer_ + "delivery sending\n";
    case State::kWaiting:
      return offer_ + "undelivered " + std::to_string(waitSeconds_) + "\n";
    case State::kDelivered:
      return offer_ + "delivered " + std::to_string(reference_) + "\n";
  }
  return {};
}

}  // namespace holventa::web
