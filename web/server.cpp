/*
 * Ties the registry, the listener and the SIGCHLD wait to one io_context; a child's exit goes from
 * the signal to the registry.
 */
#include "web/server.h"

#include <sys/wait.h>

namespace holventa::web {

using error_code = boost::system::error_code;

Server::Server(boost::asio::io_context& io, boost::asio::ip::tcp::acceptor listening,
               ServerConfig config)
    : registry_(io, std::move(config)), listener_(registry_, std::move(listening)),
      children_(io, SIGCHLD) {
  registry_.takeUpKept();
  registry_.watchTestClock();
  listener_.start();
  waitForChildren();
}

Server::~Server() {
  stop();
}

void Server::waitForChildren() {
  children_.async_wait([this](error_code ec, int) {
    if (ec || stopped_) return;
    int status = 0;
    // Exits close together can merge into one SIGCHLD, so this collects until no ended child is
    // left.
    pid_t pid;
    while ((pid = waitpid(-1, &status, WNOHANG)) > 0) registry_.reaped(pid, status);
    waitForChildren();
  });
}

void Server::stop(bool keepSessions) {
  // After stop(true), the destructor's own stop() returns here, so the kept folders stay.
  if (stopped_) return;
  stopped_ = true;
  listener_.stop();
  error_code ignored;
  children_.cancel(ignored);
  registry_.stop(keepSessions);
}

}  // namespace holventa::web
