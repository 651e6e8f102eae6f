#include "testing/private_spooler.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "testing/test_files.h"

namespace holventa {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kSystemServerBin = "/usr/lib/cups";

// Writes the bytes of job $1 to the queue's folder (the device URI holtest:FOLDER), its name
// ($3) beside them; the job's file appears whole, by a rename.
constexpr const char* kBackend = R"(#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct holtest "Unknown" "HOLVENTA test backend"'; exit 0; fi
dir=${DEVICE_URI#holtest:}
if [ $# -ge 6 ]; then cat "$6" > "$dir/$1.tmp" || exit 1; else cat > "$dir/$1.tmp" || exit 1; fi
printf '%s' "$3" > "$dir/$1.name"
mv "$dir/$1.tmp" "$dir/$1.job"
)";

// The jobs' operations need a user and password; the peer's credentials on the socket count for
// nothing, so no client gets in without a password.
constexpr const char* kAsksForPassword =
    "  <Limit Create-Job Print-Job Send-Document>\n    AuthType Basic\n    Require valid-user\n"
    "    Order deny,allow\n  </Limit>\n";

bool Accepts(const std::string& socketPath) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// Whom cupsd runs as. Started by root, it drops to its own user lp, as the system's spooler does
// (it refuses to keep root); started by anyone else, it stays that user, with the user's group as
// its administrators' group, as CUPS's own test suite runs it.
std::string RunAs() {
  if (::geteuid() == 0) return "User lp\nGroup lp\nSystemGroup root\n";
  const passwd* user = ::getpwuid(::geteuid());
  const group* grp = ::getgrgid(::getegid());
  const std::string name = user != nullptr ? user->pw_name : std::to_string(::geteuid());
  const std::string group = grp != nullptr ? grp->gr_name : std::to_string(::getegid());
  return "User " + name + "\nGroup " + group + "\nSystemGroup " + group + "\n";
}

}  // namespace

PrivateSpooler::PrivateSpooler(Password password) {
  if (::access(kCupsd, X_OK) != 0) {
    whyNot_ = std::string(kCupsd) + " is not installed (Debian package cups)";
    return;
  }
  socket_ = dir_ + "/cups.sock";
  std::error_code ec;
  for (const char* sub : {"bin/backend", "root", "spool", "tmp", "cache", "state", "log", "jobs"}) {
    fs::create_directories(dir_ + "/" + sub, ec);
  }
  for (const char* sub : {"cgi-bin", "daemon", "driver", "filter", "monitor", "notifier"}) {
    fs::create_directory_symlink(std::string(kSystemServerBin) + "/" + sub, dir_ + "/bin/" + sub,
                                 ec);
  }
  // Mode 0700: cupsd runs the backend as the user it runs as (below), who owns the tests' folder.
  WriteFile(dir_ + "/bin/backend/holtest", kBackend);
  ::chmod((dir_ + "/bin/backend/holtest").c_str(), 0700);
  const std::string files = dir_ + "/cups-files.conf";
  const auto writeFiles = [&](bool peerCredOff) {
    WriteFile(files, "ServerRoot " + dir_ + "/root\nServerBin " + dir_ +
                         "/bin\nDataDir /usr/share/cups\nRequestRoot " + dir_ +
                         "/spool\nTempDir " + dir_ + "/tmp\nCacheDir " + dir_ +
                         "/cache\nStateDir " + dir_ + "/state\nErrorLog " + dir_ +
                         "/log/error_log\nAccessLog " + dir_ + "/log/access_log\nPageLog " +
                         dir_ + "/log/page_log\nPrintcap " + dir_ + "/printcap\n" + RunAs() +
                         (peerCredOff ? "PeerCred off\n" : ""));
  };
  WriteFile(dir_ + "/cupsd.conf", "Listen " + socket_ +
                                      "\nLogLevel info\nBrowsing No\nWebInterface No\n"
                                      "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                      "<Policy default>\n" +
                                      (password == Password::kAsked ? kAsksForPassword : "") +
                                      "  <Limit All>\n    Order deny,allow\n"
                                      "  </Limit>\n</Policy>\n");
  const std::string conf = dir_ + "/cupsd.conf";
  // A spooler that asks for a password must not take the local user's own credentials for one:
  // "PeerCred off", where the cupsd knows that directive (Debian's 2.4.2 has it since a security
  // update; before it, a domain socket's credentials never stood for a password).
  writeFiles(password == Password::kAsked);
  if (password == Password::kAsked &&
      run({kCupsd, "-t", "-c", conf, "-s", files}) != 0) {
    writeFiles(false);
  }
  start();
}

bool PrivateSpooler::start() {
  const std::string conf = dir_ + "/cupsd.conf", files = dir_ + "/cups-files.conf";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::setpgid(0, 0);
    ::execl(kCupsd, kCupsd, "-f", "-c", conf.c_str(), "-s", files.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (pid < 0) {
    whyNot_ = std::string("fork: ") + std::strerror(errno);
    return false;
  }
  for (int waited = 0; waited < 10000; waited += 20) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      whyNot_ = "cupsd ended at once (status " + std::to_string(status) +
                "): " + ReadFile(dir_ + "/log/error_log");
      return false;
    }
    if (Accepts(socket_)) {
      pid_ = pid;
      return true;
    }
    ::poll(nullptr, 0, 20);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  whyNot_ = "cupsd did not listen within 10 s: " + ReadFile(dir_ + "/log/error_log");
  return false;
}

PrivateSpooler::~PrivateSpooler() {
  stop();
}

bool PrivateSpooler::restart() {
  stop();
  return start();
}

void PrivateSpooler::stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    bool ended = false;
    for (int waited = 0; waited < 5000 && !ended; waited += 20) {
      ended = ::waitpid(pid_, &status, WNOHANG) == pid_;
      if (!ended) ::poll(nullptr, 0, 20);
    }
    if (!ended) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  pid_ = -1;
}

// `argv[0]` is the tool's full path: the administration tools stand in /usr/sbin, which an
// ordinary user's PATH does not hold.
int PrivateSpooler::run(const std::vector<std::string>& argv, std::string* out) const {
  int pipeFds[2] = {-1, -1};
  if (out != nullptr && ::pipe(pipeFds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(out != nullptr ? pipeFds[1] : null, 1);
    ::dup2(null, 2);
    ::setenv("CUPS_SERVER", socket_.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  if (out != nullptr) {
    ::close(pipeFds[1]);
    char buf[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) {
      out->append(buf, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
  }
  if (pid < 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool PrivateSpooler::addQueue(const std::string& queue) {
  const std::string folder = dir_ + "/jobs/" + queue;
  std::error_code ec;
  fs::create_directory(folder, ec);
  return run({"/usr/sbin/lpadmin", "-p", queue, "-E", "-v", "holtest:" + folder}) == 0;
}

bool PrivateSpooler::setDefault(const std::string& queue) {
  return run({"/usr/sbin/lpadmin", "-d", queue}) == 0;
}
bool PrivateSpooler::enable(const std::string& queue) {
  return run({"/usr/sbin/cupsenable", queue}) == 0;
}
bool PrivateSpooler::disable(const std::string& queue) {
  return run({"/usr/sbin/cupsdisable", queue}) == 0;
}
bool PrivateSpooler::accept(const std::string& queue) {
  return run({"/usr/sbin/cupsaccept", queue}) == 0;
}
bool PrivateSpooler::reject(const std::string& queue) {
  return run({"/usr/sbin/cupsreject", queue}) == 0;
}

std::vector<PrivateSpooler::Job> PrivateSpooler::printed(const std::string& queue) const {
  std::vector<Job> jobs;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir_ + "/jobs/" + queue, ec)) {
    if (entry.path().extension() != ".job") continue;
    Job job;
    job.id = std::atoi(entry.path().stem().c_str());
    job.bytes = ReadFile(entry.path());
    fs::path name = entry.path();
    job.name = ReadFile(name.replace_extension(".name"));
    jobs.push_back(std::move(job));
  }
  std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.id < b.id; });
  return jobs;
}

bool PrivateSpooler::waitForPrinted(const std::string& queue, size_t count, int timeoutMs) const {
  for (int waited = 0;; waited += 20) {
    if (printed(queue).size() >= count) return true;
    if (waited >= timeoutMs) return false;
    ::poll(nullptr, 0, 20);
  }
}

std::string PrivateSpooler::notCompleted(const std::string& queue) const {
  std::string out;
  run({"/usr/bin/lpstat", "-W", "not-completed", "-o", queue}, &out);
  return out;
}

}  // namespace holventa
