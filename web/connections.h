// The connections holweb holds at once (--connections): each HTTP connection, and the page's
// WebSocket it becomes, holds one slot from its acceptance to its end.
#pragma once

#include <cstddef>
#include <memory>

namespace holventa::web {

class ConnectionSlot {
 public:
  explicit ConnectionSlot(std::shared_ptr<size_t> count) : count_(std::move(count)) { ++*count_; }
  ~ConnectionSlot() { --*count_; }
  ConnectionSlot(const ConnectionSlot&) = delete;
  ConnectionSlot& operator=(const ConnectionSlot&) = delete;

 private:
  std::shared_ptr<size_t> count_;  // shared, so that a connection may outlive the server
};

}  // namespace holventa::web
