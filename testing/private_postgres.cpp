/*
 * Starts a throwaway PostgreSQL server when the object is built and stops it when the object dies.
 * The constructor goes step by step, and the first step that fails records its reason and leaves
 * the server marked as not started. Server programs and psql go through one fork-and-exec helper,
 * which drops root when needed and collects their output. Stores are then made with SQL sent
 * through psql over the socket in the same folder.
 */
#include "testing/private_postgres.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace holventa {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSuperuser = "holventa_super";

// The newest server of the machine's: /usr/lib/postgresql/VERSION/bin.
std::string ServerBin() {
  std::string best;
  int bestVersion = -1;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator("/usr/lib/postgresql", ec)) {
    const std::string version = e.path().filename().string();
    if (!fs::exists(e.path() / "bin/initdb") || !fs::exists(e.path() / "bin/pg_ctl")) continue;
    // Compared as numbers, since as text "9" would beat "15"; "9.6" counts as 9.
    const int v = std::atoi(version.c_str());
    if (v > bestVersion) {
      bestVersion = v;
      best = (e.path() / "bin").string();
    }
  }
  return best;
}

}  // namespace

PrivatePostgres::PrivatePostgres() {
  bin_ = ServerBin();
  if (bin_.empty()) {
    whyNot_ = "no PostgreSQL server (Debian's postgresql) in /usr/lib/postgresql";
    return;
  }
  if (::geteuid() == 0) {
    const passwd* user = ::getpwnam("postgres");
    if (user == nullptr) user = ::getpwnam("nobody");
    if (user == nullptr) {
      whyNot_ = "running as root, with neither a postgres nor a nobody account to run the server";
      return;
    }
    uid_ = user->pw_uid;
    gid_ = user->pw_gid;
    // Must come before initdb, which runs as this user and creates the data folder inside.
    if (::chown(dir_.c_str(), uid_, gid_) != 0) {
      whyNot_ = "cannot give the server's folder to its user";
      return;
    }
  }
  std::string out;
  if (run("initdb",
          {"-D", dir_ + "/data", "-U", kSuperuser, "--auth=trust", "-E", "UTF8", "--locale=C",
           "--no-sync"},
          &out) != 0) {
    whyNot_ = "initdb failed: " + out;
    return;
  }
  const std::string options = "-k " + dir_ +
                              " -c listen_addresses= -c dynamic_shared_memory_type=mmap"
                              " -c shared_memory_type=mmap -c fsync=off -c max_connections=40";
  // Without -l the server would inherit the pipe that run() reads, and run() would wait for its
  // end as long as the server lived.
  if (run("pg_ctl",
          {"-D", dir_ + "/data", "-l", dir_ + "/server.log", "-w", "-t", "300", "-o", options,
           "start"},
          &out) != 0) {
    whyNot_ = "the server did not start: " + out + ReadFile(dir_ + "/server.log");
    return;
  }
  started_ = true;
}

PrivatePostgres::~PrivatePostgres() {
  // Immediate mode skips the shutdown checkpoint; folder_ still exists here, as members are
  // destroyed after this body.
  if (started_) run("pg_ctl", {"-D", dir_ + "/data", "-m", "immediate", "-w", "stop"});
}

int PrivatePostgres::run(const std::string& program, const std::vector<std::string>& args,
                         std::string* out) const {
  int pipefd[2];
  if (::pipe2(pipefd, O_CLOEXEC) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::dup2(pipefd[1], 1);
    ::dup2(pipefd[1], 2);
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, 0);
    // Root only: uid_ stays -1 otherwise. Groups go first, because after setuid the process may no
    // longer change them.
    if (uid_ != static_cast<uid_t>(-1) &&
        (::setgroups(0, nullptr) != 0 || ::setgid(gid_) != 0 || ::setuid(uid_) != 0)) {
      ::_exit(126);
    }
    // The server's user may not enter the tests' working folder.
    if (::chdir(dir_.c_str()) != 0) ::_exit(126);
    std::vector<std::string> argv = {bin_ + "/" + program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (std::string& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    ::execv(cargv[0], cargv.data());
    ::_exit(127);
  }
  ::close(pipefd[1]);
  std::string text;
  char buf[4096];
  // Reads to the end before waitpid, so a child with much output cannot block on a full pipe.
  for (ssize_t n; (n = ::read(pipefd[0], buf, sizeof buf)) > 0;)
    text.append(buf, static_cast<size_t>(n));
  ::close(pipefd[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (out != nullptr) *out = text;
  // A child killed by a signal gives -1, a failed exec 127.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool PrivatePostgres::sql(const std::string& db, const std::string& sql, std::string* out) {
  std::string text;
  const int status = run("psql",
                         {"-X", "-q", "-t", "-A", "-v", "ON_ERROR_STOP=1", "-h", dir_, "-U",
                          kSuperuser, "-d", db, "-c", sql},
                         &text);
  if (out != nullptr) *out = text;
  if (status != 0) whyNot_ = "psql failed: " + text;
  return status == 0;
}

std::string PrivatePostgres::newStore(const std::string& name) {
  // Separate calls: CREATE DATABASE cannot run in a transaction with other statements, and the
  // grants must run inside the new database. A failure leaves the earlier steps in place.
  if (!sql("postgres", "CREATE ROLE " + name + " LOGIN") ||
      !sql("postgres", "CREATE DATABASE " + name + " OWNER " + name) ||
      !sql(name,
           "REVOKE ALL ON SCHEMA public FROM PUBLIC; GRANT ALL ON SCHEMA public TO " + name)) {
    return {};
  }
  return "postgresql:///" + name + "?host=" + dir_ + "&user=" + name;
}

}  // namespace holventa
