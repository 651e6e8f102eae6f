#include "testing/spooler_proxy.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <vector>

namespace holventa {
namespace {

constexpr int kSendDocument = 0x0006, kPrintJob = 0x0002;
constexpr size_t kCutDocumentAfter = 16;

int Connect(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a closed
// peer into an error, where SIGPIPE would end the test process; the rest is then dropped and the
// caller is not told.
void WriteAll(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Reads an HTTP request, a byte at a time: where its body and its IPP attributes end.
class RequestReader {
 public:
  enum class Byte { kOther, kBody, kEndTag };

  // What `c` is in the request; `done` turns true at its last byte.
  Byte take(char c) {
    switch (part_) {
      case Part::kHead:
        head_ += c;
        if (head_.size() >= 4 && head_.compare(head_.size() - 4, 4, "\r\n\r\n") == 0) startBody();
        return Byte::kOther;
      case Part::kChunkSize:
        line_ += c;
        if (line_.size() >= 2 && line_.compare(line_.size() - 2, 2, "\r\n") == 0) {
          // strtoul stops at the CR or at a chunk extension: "1a\r\n" announces 26 data bytes. A
          // size of 0 leads to the trailer.
          left_ = std::strtoul(line_.c_str(), nullptr, 16);
          line_.clear();
          part_ = left_ == 0 ? Part::kTrailer : Part::kChunkData;
        }
        return Byte::kOther;
      case Part::kChunkData:
        if (--left_ == 0) part_ = Part::kChunkEnd;
        return body(c);
      case Part::kChunkEnd:
        line_ += c;
        if (line_ == "\r\n") {
          line_.clear();
          part_ = Part::kChunkSize;
        }
        return Byte::kOther;
      case Part::kTrailer:
        line_ += c;
        if (line_.size() >= 2 && line_.compare(line_.size() - 2, 2, "\r\n") == 0) {
          if (line_ == "\r\n") finish();
          line_.clear();
        }
        return Byte::kOther;
      case Part::kLength: {
        const Byte b = body(c);
        if (--left_ == 0) finish();
        return b;
      }
    }
    return Byte::kOther;
  }
  bool done() const { return done_; }
  // The IPP operation, once the body's first four bytes have come; 0 before.
  int operation() const { return ipp_.size() >= 4 ? (uint8_t(ipp_[2]) << 8) | uint8_t(ipp_[3]) : 0; }
  bool attributesEnded() const { return ippEnd_ > 0; }
  size_t dataBytes() const { return data_; }
  void reset() { *this = RequestReader(); }

 private:
  enum class Part { kHead, kChunkSize, kChunkData, kChunkEnd, kTrailer, kLength };

  void startBody() {
    const std::string head = Lower(head_);
    if (head.find("transfer-encoding: chunked") != std::string::npos) {
      part_ = Part::kChunkSize;
    } else if (const size_t at = head.find("content-length:"); at != std::string::npos) {
      left_ = std::strtoul(head.c_str() + at + 15, nullptr, 10);
      part_ = Part::kLength;
      // No body byte will come to end a request of length 0, so it ends here.
      if (left_ == 0) finish();
    } else {
      finish();
    }
  }
  void finish() {
    done_ = true;
    part_ = Part::kHead;
  }
  // The body's next byte: IPP attributes (tag, name, value, each with its length) up to the
  // end-of-attributes tag, then document data.
  Byte body(char c) {
    if (ippEnd_ > 0) {
      ++data_;
      return Byte::kBody;
    }
    ipp_ += c;
    const size_t at = ipp_.size() - 1;
    if (at < 8) return Byte::kBody;  // version, operation, request id
    // Positions count from the body's start, with the first tag at 8. If that is a group's tag,
    // next_ becomes 9. An attribute's tag at 9 puts the name's length at 10 and 11; after an
    // 18-byte name the value's length is at 30 and 31, and a 5-byte value makes 37 the next tag.
    if (at == next_) {
      const auto tag = static_cast<uint8_t>(c);
      if (tag == 0x03) {
        ippEnd_ = ipp_.size();
        return Byte::kEndTag;
      }
      if (tag < 0x10) {
        next_ = at + 1;  // a group's tag
      } else {
        lengthAt_ = at + 1;  // the name's length follows
        inValue_ = false;
      }
    } else if (at == lengthAt_ + 1) {
      const size_t length = (uint8_t(ipp_[lengthAt_]) << 8) | uint8_t(ipp_[lengthAt_ + 1]);
      if (!inValue_) {
        lengthAt_ = at + 1 + length;  // the value's length, after the name
        inValue_ = true;
      } else {
        next_ = at + 1 + length;
      }
    }
    return Byte::kBody;
  }

  Part part_ = Part::kHead;
  std::string head_, line_, ipp_;
  size_t left_ = 0, data_ = 0, ippEnd_ = 0, next_ = 8, lengthAt_ = 0;
  bool inValue_ = false, done_ = false;
};

}  // namespace

// A client's connection and the proxy's to the spooler.
struct SpoolerProxy::Link {
  int client = -1, spooler = -1;
  RequestReader request;
  bool counted = false;  // the request in progress has been counted
  bool chosen = false;   // the request in progress is the one to break
  bool swallowing = false;  // the spooler's final answer is swallowed, and all after it
  std::string answerHead;  // the spooler's answer being read, while the chosen request's is awaited
  void close() {
    if (client >= 0) ::close(client);
    if (spooler >= 0) ::close(spooler);
    client = spooler = -1;
  }
};

SpoolerProxy::SpoolerProxy(std::string spooler, int operation, int nth, Fault fault, int refusal)
    : spooler_(std::move(spooler)),
      operation_(operation),
      nth_(nth),
      fault_(fault),
      refusal_(refusal) {
  const std::string path = folder_.path.string() + "/proxy.sock";
  listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener_, 16) != 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
    return;
  }
  socket_ = path;
  thread_ = std::thread([this] { run(); });
}

SpoolerProxy::~SpoolerProxy() {
  if (thread_.joinable()) {
    // A byte in the pipe ends the poll, which has no timeout. The descriptors are closed only
    // after the join, since run() uses them until then.
    [[maybe_unused]] const ssize_t n = ::write(wake_[1], "x", 1);
    thread_.join();
  }
  for (const int fd : {listener_, wake_[0], wake_[1]}) {
    if (fd >= 0) ::close(fd);
  }
}

std::string SpoolerProxy::operations() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return operations_;
}

// The chosen request's answer so far is in `l.answerHead`: interim answers pass; once the final
// answer's head and the first four bytes of its IPP body have come, the status (the body's bytes
// 2 and 3) is made the refusal, and the answer and all after it pass.
void SpoolerProxy::refuse(Link& l) {
  for (;;) {
    const size_t end = l.answerHead.find("\r\n\r\n");
    if (end == std::string::npos) return;
    if (l.answerHead.compare(0, 10, "HTTP/1.1 1") == 0) {
      WriteAll(l.client, l.answerHead.substr(0, end + 4));
      l.answerHead.erase(0, end + 4);
      continue;
    }
    size_t body = end + 4;
    if (Lower(l.answerHead.substr(0, end)).find("transfer-encoding: chunked") !=
        std::string::npos) {
      const size_t size = l.answerHead.find("\r\n", body);
      if (size == std::string::npos) return;
      body = size + 2;  // the first chunk's size line
    }
    if (l.answerHead.size() < body + 4) return;
    l.answerHead[body + 2] = static_cast<char>(refusal_ >> 8);
    l.answerHead[body + 3] = static_cast<char>(refusal_ & 0xFF);
    broke_ = true;  // before the client can read the refusal and ask
    WriteAll(l.client, l.answerHead);
    l.answerHead.clear();
    l.chosen = false;
    return;
  }
}

void SpoolerProxy::run() {
  std::list<Link> links;
  int count = 0;        // requests of the chosen operation so far
  bool chosen = false;  // the request to break has come
  for (;;) {
    std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
    for (const Link& l : links) {
      fds.push_back({l.client, POLLIN, 0});
      fds.push_back({l.spooler, POLLIN, 0});
    }
    if (::poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents != 0) break;
    // The links polled, in the order of `fds`; one accepted now is polled from the next round.
    size_t i = 2;
    for (auto it = links.begin(); i < fds.size(); i += 2) {
      Link& l = *it;
      char buf[8192];
      bool closed = false;
      if (fds[i].revents != 0) {  // from the client
        const ssize_t n = ::read(l.client, buf, sizeof buf);
        closed = n <= 0;
        std::string out;
        for (ssize_t k = 0; k < n && !closed; ++k) {
          const RequestReader::Byte kind = l.request.take(buf[k]);
          if (!l.counted && l.request.operation() != 0) {
            l.counted = true;
            const int op = l.request.operation();
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%04x", op);
            {
              const std::lock_guard<std::mutex> lock(mutex_);
              operations_ += (operations_.empty() ? "" : " ") + std::string(hex);
            }
            l.chosen = !chosen && op == operation_ && ++count == nth_;
            chosen = chosen || l.chosen;
          }
          if (l.chosen && fault_ == Fault::kCut) {
            const bool document = operation_ == kSendDocument || operation_ == kPrintJob;
            if (document ? l.request.dataBytes() > kCutDocumentAfter
                         : kind == RequestReader::Byte::kEndTag) {
              broke_ = true;
              closed = true;
              break;
            }
          }
          out += buf[k];
          if (l.request.done()) {
            l.request.reset();
            l.counted = false;
          }
        }
        if (!out.empty()) WriteAll(l.spooler, out);
      }
      if (!closed && fds[i + 1].revents != 0) {  // from the spooler
        const ssize_t n = ::read(l.spooler, buf, sizeof buf);
        if (n <= 0) {
          closed = true;
        } else if (!l.chosen) {
          WriteAll(l.client, std::string(buf, static_cast<size_t>(n)));
        } else if (fault_ == Fault::kRefuse) {
          l.answerHead.append(buf, static_cast<size_t>(n));
          refuse(l);
        } else {
          // Interim answers pass; the final one is swallowed.
          for (ssize_t k = 0; k < n && !closed; ++k) {
            if (l.swallowing) continue;
            l.answerHead += buf[k];
            const size_t end = l.answerHead.find("\r\n\r\n");
            if (end == std::string::npos) continue;
            if (l.answerHead.compare(0, 10, "HTTP/1.1 1") == 0) {
              WriteAll(l.client, l.answerHead);
              l.answerHead.clear();
              continue;
            }
            l.swallowing = true;
            broke_ = true;
            if (fault_ == Fault::kDrop) closed = true;
          }
        }
      }
      if (closed) {
        l.close();
        it = links.erase(it);
      } else {
        ++it;
      }
    }
    if (fds[1].revents & POLLIN) {
      Link l;
      l.client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      l.spooler = Connect(spooler_);
      if (l.client >= 0) ++connections_;
      if (l.client >= 0 && l.spooler >= 0) {
        links.push_back(l);
      } else {
        l.close();
      }
    }
  }
  for (Link& l : links) l.close();
}

}  // namespace holventa
