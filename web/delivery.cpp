#include "web/delivery.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <ctime>
#include <thread>

#include "lab/data_file_reader.h"
#include "lab/export.h"
#include "quest/order/data_file_layout.h"
#include "store/store.h"
#include "web/log.h"

namespace holventa::web {
namespace {

// How long after a failed try the next one comes: longer each time, at most a minute.
int WaitAfter(int tries) {
  return std::min(60, 5 << std::min(tries - 1, 4));
}

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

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
    Store::Open(store);
    return true;
  } catch (const StoreError& e) {
    why = e.what();
    return false;
  }
}

Delivery::Delivery(boost::asio::any_io_executor executor, std::string session, std::string store,
                   std::string instance, std::function<void(const std::string&)> tell)
    : executor_(executor),
      session_(std::move(session)),
      store_(std::move(store)),
      instance_(std::move(instance)),
      tell_(std::move(tell)),
      retry_(executor) {}

Delivery::~Delivery() {
  retry_.cancel();
}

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
  consent_ = ConsentText(UtcNow(), instance_);
  tries_ = 0;
  send();
  return true;
}

void Delivery::send() {
  state_ = State::kSending;
  ++tries_;
  tell_("delivery sending\n");
  Arrival arrival;
  arrival.origin = Origin::kWeb;
  arrival.source = instance_.empty() ? "holweb" : "holweb " + instance_;
  arrival.data = dataFile_;
  arrival.pages = pages_;
  arrival.consent = consent_;
  // The thread holds what it stores; what it finds comes back on holweb's own thread, to a
  // delivery that may have gone meanwhile (the session ended).
  std::thread([weak = weak_from_this(), executor = executor_, store = store_,
               arrival = std::move(arrival)] {
    long long id = 0;
    std::string failure;
    try {
      id = Store::Open(store)->add(arrival).id;
    } catch (const StoreError& e) {
      failure = e.what();
    } catch (const std::exception& e) {
      failure = e.what();
    }
    boost::asio::post(executor, [weak, id, failure] {
      if (const auto self = weak.lock()) self->sent(id, failure);
    });
  }).detach();
}

void Delivery::sent(long long id, const std::string& failure) {
  if (failure.empty()) {
    state_ = State::kDelivered;
    reference_ = id;
    LogSession(session_,
               "its order was delivered to the laboratory's store as " + std::to_string(id));
    tell_("delivered " + std::to_string(id) + "\n");
    return;
  }
  // The store's own words name the store, never a field; the URI is never in them.
  LogSession(session_,
             "its order could not be delivered (try " + std::to_string(tries_) + "): " + failure);
  state_ = State::kWaiting;
  waitSeconds_ = WaitAfter(tries_);
  tell_("undelivered " + std::to_string(waitSeconds_) + "\n");
  retry_.expires_after(std::chrono::seconds(waitSeconds_));
  retry_.async_wait([weak = weak_from_this()](const boost::system::error_code& ec) {
    if (const auto self = weak.lock(); self && !ec && self->state_ == State::kWaiting) self->send();
  });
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
