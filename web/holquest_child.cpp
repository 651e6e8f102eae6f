#include "web/holquest_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cerrno>

#include "web/server_config.h"

namespace holventa::web {

namespace {

// The child's resource limits, so that no interview can take the machine; a core dump (the
// answers in memory) is never written.
void LimitChild() {
  const auto limit = [](int what, rlim_t value) {
    rlimit lim{};
    if (getrlimit(what, &lim) == 0 && lim.rlim_max != RLIM_INFINITY && lim.rlim_max < value) {
      value = lim.rlim_max;
    }
    lim.rlim_cur = lim.rlim_max = value;
    setrlimit(what, &lim);
  };
  limit(RLIMIT_CORE, 0);
  limit(RLIMIT_FSIZE, ChildLimits::kFileSize);
  limit(RLIMIT_NOFILE, ChildLimits::kOpenFiles);
  limit(RLIMIT_CPU, ChildLimits::kCpuSeconds);
  struct sysinfo info {};
  if (sysinfo(&info) == 0) limit(RLIMIT_NPROC, info.procs + ChildLimits::kMoreTasks);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // The sanitizers' shadow memory takes terabytes of address space: their builds go without.
  limit(RLIMIT_AS, ChildLimits::kAddressSpace);
#endif
}

}  // namespace

std::vector<std::string> HolquestCommand(const std::filesystem::path& holquest,
                                         const std::filesystem::path& folder, bool resume) {
  std::vector<std::string> args{holquest.string(),
                                "--display=cells:3",
                                std::string("--printer=pdf:") + kPagesFile,
                                "--drive-a=A",
                                "--drive-a-size=" + std::to_string(kDriveASize),
                                "--journal=" + (folder / kJournalFile).string()};
  if (resume) args.emplace_back("--resume");
  return args;
}

StartedHolquest StartHolquest(const std::vector<std::string>& command,
                              const std::filesystem::path& folder) {
  StartedHolquest started;
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    started.failed = "socket";
    return started;
  }
  // Everything the child needs is made before the fork: after it, in a process that may have
  // threads, only what is safe there.
  std::vector<std::string> args = command;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string dir = folder.string();
  const long openMax = sysconf(_SC_OPEN_MAX);
  const pid_t pid = fork();
  if (pid < 0) {
    const int error = errno;
    close(pair[0]);
    close(pair[1]);
    errno = error;
    started.failed = "process";
    return started;
  }
  if (pid == 0) {
    // The child: the socket as descriptor 3, nothing else of the caller's; what the program says
    // on its standard error (where its outputs went) is nobody's business.
    if (dup2(pair[1], 3) != 3) _exit(126);
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0) _exit(126);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    // Every descriptor above it, however many the caller's limit let it open (holweb's
    // visitors' connections are not close-on-exec).
    if (close_range(4, ~0U, 0) != 0) {
      for (long fd = 4; fd < openMax; ++fd) close(static_cast<int>(fd));
    }
    setsid();
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (chdir(dir.c_str()) != 0) _exit(126);
    LimitChild();
    umask(077);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(pair[1]);
  started.pid = pid;
  started.display = pair[0];
  return started;
}

}  // namespace holventa::web
