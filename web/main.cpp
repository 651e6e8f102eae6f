// holweb: the questionnaire in a web browser, one interview for each visitor. It runs the
// holquest installed beside it and serves the page from its installed data folder; it says on
// standard error where to open the page, and nothing else while it runs. SIGTERM (a service
// manager's stop or restart) ends it and every interview, and leaves each session's folder for
// the holweb started next, which resumes the interviews; SIGINT (Ctrl+C at a terminal) removes
// the folders too.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <filesystem>
#include <string>

#include "build_settings.h"
#include "devices/command_line.h"
#include "web/delivery.h"
#include "web/folder_files.h"
#include "web/log.h"
#include "web/options.h"
#include "web/server.h"

namespace {

namespace fs = std::filesystem;

// The sessions' folder of a holweb on `port`: one fixed place for each instance, so that a
// holweb started again finds what a killed one left.
fs::path DefaultSessionsFolder(unsigned port, uid_t uid) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime == '/') {
    return fs::path(runtime) / ("holweb-" + std::to_string(port));
  }
  const char* tmp = std::getenv("TMPDIR");
  return fs::path(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") /
         ("holweb-" + std::to_string(uid) + "-" + std::to_string(port));
}

// Started as root, holweb runs as `user` from here on (its groups, then its group and user).
bool BecomeUser(const passwd& user) {
  return initgroups(user.pw_name, user.pw_gid) == 0 && setgid(user.pw_gid) == 0 &&
         setuid(user.pw_uid) == 0 && setuid(0) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace holventa;
  namespace asio = boost::asio;
  const web::Options cmd = web::ParseOptions(argc, argv);
  if (!cmd.run) return AnswerCommandLine("holweb", cmd.out, cmd.err, cmd.exitStatus);
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  web::ServerConfig config;
  config.holquest = self.parent_path() / "holquest";
  config.pageDir = (self.parent_path() / settings::kWebPageDir).lexically_normal();
  config.font = settings::kWebFont;
  config.keepSeconds = cmd.keepSeconds;
  config.idleSeconds = cmd.idleSeconds;
  config.keepUnfinishedSeconds = cmd.keepUnfinishedSeconds;
  config.testClock = cmd.testClock;
  config.mostInterviews = cmd.mostInterviews;
  config.largestMessage = static_cast<size_t>(cmd.largestMessage);
  config.keyRate = cmd.keyRate;
  config.instance = cmd.instance;
  config.mostConnections = cmd.mostConnections;
  config.newPerAddress = cmd.newPerAddress;
  config.serverNames = cmd.serverNames;
  config.trustedProxies = cmd.trustedProxies;
  config.deliverStore = cmd.deliverStore;
  if (ec || access(config.holquest.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "holweb: holquest is not installed beside holweb (%s)\n",
                 config.holquest.c_str());
    return 1;
  }
  if (!fs::exists(config.pageDir / "index.html")) {
    std::fprintf(stderr, "holweb: the page is not installed (%s)\n", config.pageDir.c_str());
    return 1;
  }
  if (!fs::exists(config.font)) {
    std::fprintf(stderr, "holweb: the font %s is missing; the page uses the browser's own\n",
                 config.font.c_str());
  }
  // holweb never serves as root: started as root, it listens and then becomes the user named
  // by --user (so that it can take a privileged port); without one it refuses.
  std::optional<passwd> user;
  std::string userName;
  if (!cmd.runAsUser.empty()) {
    const passwd* found = getpwnam(cmd.runAsUser.c_str());
    if (found == nullptr) {
      std::fprintf(stderr, "holweb: --user: there is no user '%s'\n",
                   Printable(cmd.runAsUser).c_str());
      return 2;
    }
    if (found->pw_uid == 0) {
      std::fprintf(stderr, "holweb: --user: holweb does not run as root\n");
      return 1;
    }
    userName = found->pw_name;
    user = *found;
    user->pw_name = userName.data();
    if (geteuid() != 0 && found->pw_uid != geteuid()) {
      std::fprintf(stderr, "holweb: --user: only a holweb started as root becomes another user\n");
      return 1;
    }
  } else if (geteuid() == 0) {
    std::fprintf(stderr,
                 "holweb: does not run as root; name the user it is to run as with --user=NAME\n");
    return 1;
  }
  // Each visitor holds descriptors (the page's connection, its program's socket): the soft limit,
  // often 1024, is raised to the hard one, so that --interviews is what bounds the visitors.
  if (rlimit files{}; getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  asio::io_context io;
  asio::ip::tcp::endpoint where;
  try {
    asio::ip::tcp::resolver resolver(io);
    const auto found = resolver.resolve(cmd.listenAddress, std::to_string(cmd.listenPort),
                                        asio::ip::tcp::resolver::numeric_service);
    where = found.begin()->endpoint();
  } catch (const std::exception&) {
    std::fprintf(stderr, "holweb: --listen: '%s' is not an address of this machine\n",
                 cmd.listenAddress.c_str());
    return 2;
  }
  asio::ip::tcp::acceptor listening(io);
  try {
    listening.open(where.protocol());
    listening.set_option(asio::socket_base::reuse_address(true));
    listening.bind(where);
    listening.listen();
  } catch (const boost::system::system_error& e) {
    std::fprintf(stderr, "holweb: cannot listen on %s:%d: %s\n", cmd.listenAddress.c_str(),
                 cmd.listenPort, e.code().message().c_str());
    return 1;
  }
  const auto at = listening.local_endpoint();
  config.sessionsDir = cmd.sessionsDir.empty()
                           ? DefaultSessionsFolder(at.port(), user ? user->pw_uid : geteuid())
                           : fs::path(cmd.sessionsDir);
  // The outbox outlives the sessions' folder where --outbox puts it elsewhere (the service's
  // state folder, which a stop and a reboot leave).
  const bool delivering = !config.deliverStore.empty();
  config.outboxDir = cmd.outboxDir.empty() ? config.sessionsDir / "outbox" : fs::path(cmd.outboxDir);
  if (user && geteuid() == 0) {
    // Root makes the folders where the user could not (/run) and gives them to the user; one
    // that stands already must be the user's.
    const auto give = [&](const fs::path& dir) {
      if (mkdir(dir.c_str(), 0700) == 0 && chown(dir.c_str(), user->pw_uid, user->pw_gid) != 0) {
        rmdir(dir.c_str());
      }
    };
    give(config.sessionsDir);
    if (delivering) give(config.outboxDir);
    if (!BecomeUser(*user)) {
      std::fprintf(stderr, "holweb: cannot become the user %s\n", userName.c_str());
      return 1;
    }
  }
  std::string why;
  // The laboratory's store, as the user holweb runs as: a store it cannot use is refused now.
  if (!config.deliverStore.empty() && !web::CheckDeliveryStore(config.deliverStore, why)) {
    std::fprintf(stderr, "holweb: --deliver: %s\n", why.c_str());
    return 1;
  }
  const int lock = web::TakeOwnFolder(config.sessionsDir, why);
  if (lock < 0) {
    std::fprintf(stderr, "holweb: the sessions' folder %s %s\n",
                 Printable(config.sessionsDir.string()).c_str(), why.c_str());
    return 1;
  }
  // The outbox is this holweb's alone too: a second one on it would try the same orders.
  const int outboxLock = delivering ? web::TakeOwnFolder(config.outboxDir, why) : -1;
  if (delivering && outboxLock < 0) {
    std::fprintf(stderr, "holweb: the outbox %s %s\n",
                 Printable(config.outboxDir.string()).c_str(), why.c_str());
    fs::remove(config.sessionsDir / ".lock", ec);
    close(lock);
    if (cmd.sessionsDir.empty()) rmdir(config.sessionsDir.c_str());
    return 1;
  }
  auto server = std::make_unique<web::Server>(io, std::move(listening), config);
  const std::string host = at.address().is_v6() ? "[" + at.address().to_string() + "]"
                                                : at.address().to_string();
  std::fprintf(stderr, "holweb: open http://%s:%u/ in a web browser\n", host.c_str(), at.port());
  std::fflush(stderr);
  asio::signal_set ending(io, SIGINT, SIGTERM);
  ending.async_wait([&](const boost::system::error_code& failed, int signal) {
    server->stop(!failed && signal == SIGTERM);
    io.stop();
  });
  // An error in one session's handler ends at most that session: holweb serves on.
  for (;;) {
    try {
      io.run();
      break;
    } catch (const std::exception& e) {
      web::Log(std::string("fault: ") + e.what() + "; serving on");
    }
  }
  server->stop();
  if (outboxLock >= 0) {
    // What is not delivered stays there for the holweb started next; an empty outbox goes.
    fs::remove(config.outboxDir / ".lock", ec);
    close(outboxLock);
    rmdir(config.outboxDir.c_str());
  }
  fs::remove(config.sessionsDir / ".lock", ec);
  close(lock);
  // The folder named after the port goes once nothing is left in it (an interview kept for a
  // restart keeps it), so that holwebs on many ports do not leave one each behind.
  if (cmd.sessionsDir.empty()) rmdir(config.sessionsDir.c_str());
  return 0;
}
