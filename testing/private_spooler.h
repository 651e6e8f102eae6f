// A print spooler of the tests' own: a cupsd started in a temporary folder with its own
// configuration, listening on a socket there (the CUPS_SERVER a program under test is given),
// with raw queues whose backend is a small script of the tests: it writes the bytes of each job
// it prints to a file of the queue's folder, the job's name beside it. The system's filters and
// programs are reached through a ServerBin folder of links to them.
//
// cupsd runs as the user running the tests (as root, as its user lp); where it cannot start,
// started() is false and whyNot() says why, for MachineCannot() (testing/machine_needs.h).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "testing/test_files.h"

namespace holventa {

class PrivateSpooler {
 public:
  struct Job {
    int id = 0;
    std::string name;   // the job's name ("holquest: summary report")
    std::string bytes;  // what the backend was sent
  };

  // kAsked: the spooler asks for a user and password (AuthType Basic) before it takes a job.
  enum class Password { kNone, kAsked };

  explicit PrivateSpooler(Password password = Password::kNone);
  ~PrivateSpooler();
  PrivateSpooler(const PrivateSpooler&) = delete;
  PrivateSpooler& operator=(const PrivateSpooler&) = delete;

  bool started() const { return pid_ > 0; }
  const std::string& whyNot() const { return whyNot_; }
  // The spooler's socket, for CUPS_SERVER.
  const std::string& server() const { return socket_; }

  // A raw queue printing through the tests' backend, enabled and accepting jobs. False when
  // lpadmin fails.
  bool addQueue(const std::string& queue);
  // lpadmin -d, cupsenable, cupsdisable, cupsaccept, cupsreject: false when the command fails.
  bool setDefault(const std::string& queue);
  bool enable(const std::string& queue);
  bool disable(const std::string& queue);
  bool accept(const std::string& queue);
  bool reject(const std::string& queue);

  // Ends cupsd as a system's restart of the spooler does (SIGTERM) and starts it again on the
  // same folder, its queues kept; false when it does not listen again (whyNot() says why).
  bool restart();
  // Ends cupsd: the spooler is gone. What it printed stays readable.
  void stop();

  // The jobs the queue's backend has printed, by job number.
  std::vector<Job> printed(const std::string& queue) const;
  // Waits until the queue has printed `count` jobs; false after the timeout.
  bool waitForPrinted(const std::string& queue, size_t count, int timeoutMs = 10000) const;
  // The numbers of the jobs the spooler still holds, printed or not yet (lpstat).
  std::string notCompleted(const std::string& queue) const;

 private:
  int run(const std::vector<std::string>& argv, std::string* out = nullptr) const;
  // Starts cupsd on the folder's configuration and waits until it listens.
  bool start();

  TempFolder folder_;  // removed after cupsd has ended (the destructor's body)
  std::string dir_ = folder_.path.string(), socket_, whyNot_;
  pid_t pid_ = -1;
};

}  // namespace holventa
