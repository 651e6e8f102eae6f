// A PostgreSQL server of the tests' own: initdb in a temporary folder, the server started with
// pg_ctl on a Unix socket in that folder and on no TCP port, its memory in mapped files (no
// System V segment, no /dev/shm: a chroot or a container has neither for sure), and a role and a
// database for the store under test. It runs as the user running the tests; as root, whom initdb
// refuses, as the system's postgres account where there is one, else as nobody. Where it cannot
// start, started() is false and whyNot() says why, for MachineCannot() (testing/machine_needs.h).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "testing/test_files.h"

namespace holventa {

class PrivatePostgres {
 public:
  PrivatePostgres();
  ~PrivatePostgres();
  PrivatePostgres(const PrivatePostgres&) = delete;
  PrivatePostgres& operator=(const PrivatePostgres&) = delete;

  bool started() const { return started_; }
  const std::string& whyNot() const { return whyNot_; }

  // A new database owned by a new login role, both named `name`; its URI for --store. Empty
  // when psql failed (whyNot() says why).
  std::string newStore(const std::string& name);
  // Runs `sql` as the server's superuser in database `db`; false when psql fails.
  bool sql(const std::string& db, const std::string& sql, std::string* out = nullptr);
  const std::string& socketDir() const { return dir_; }

 private:
  // Runs a program of the server's, as the server's user; its status (-1: not run).
  int run(const std::string& program, const std::vector<std::string>& args,
          std::string* out = nullptr) const;

  TempFolder folder_;
  std::string dir_ = folder_.path.string(), bin_, whyNot_;
  uid_t uid_ = static_cast<uid_t>(-1);
  gid_t gid_ = static_cast<gid_t>(-1);
  bool started_ = false;
};

}  // namespace holventa
