// holweb: the questionnaire in a web browser, one interview for each visitor. It runs the
// holquest installed beside it and serves the page from its installed data folder; it says on
// standard error where to open the page, and nothing else while it runs. SIGINT and SIGTERM end
// it, with every interview and every session's folder.
#include <pwd.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "build_settings.h"
#include "devices/command_line.h"
#include "web/server.h"

namespace {

namespace fs = std::filesystem;

// A new folder of holweb's own under $TMPDIR (or /tmp), for the sessions' folders.
fs::path SessionsFolder(bool traversable) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") +
                        "/holweb.XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return {};
  // Run by root, the interviews run as nobody, who must reach their own folders in it; the
  // folder's names are not to be listed.
  if (traversable) chmod(pattern.c_str(), 0711);
  return pattern;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace holventa;
  namespace asio = boost::asio;
  const ProgramInfo program{
      .name = "holweb",
      .version = settings::kVersion,
      .summary =
          "Serves the HOLVENTA questionnaire to web browsers: each visitor answers an interview\n"
          "of their own, run by holquest, and takes the printed pages and the data file.",
      .web = true,
      .listenDefault = "127.0.0.1:8080"};
  const CommandLine cmd = ParseCommandLine(program, argc, argv);
  if (!cmd.run) return AnswerCommandLine(program, cmd);
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  web::ServerConfig config;
  config.holquest = self.parent_path() / "holquest";
  config.pageDir = (self.parent_path() / settings::kWebPageDir).lexically_normal();
  config.font = settings::kWebFont;
  config.keepSeconds = cmd.keepSeconds;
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
  // Root's interviews run as nobody: holquest needs no privilege, and a visitor's session gets
  // none of root's.
  if (geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    config.runAsUid = nobody ? nobody->pw_uid : 65534;
    config.runAsGid = nobody ? nobody->pw_gid : 65534;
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
  config.sessionsDir = SessionsFolder(geteuid() == 0);
  if (config.sessionsDir.empty()) {
    std::fprintf(stderr, "holweb: no folder for the sessions can be made in the temporary folder\n");
    return 1;
  }
  std::unique_ptr<web::Server> server;
  try {
    server = std::make_unique<web::Server>(io, where, config);
  } catch (const boost::system::system_error& e) {
    fs::remove_all(config.sessionsDir, ec);
    std::fprintf(stderr, "holweb: cannot listen on %s:%d: %s\n", cmd.listenAddress.c_str(),
                 cmd.listenPort, e.code().message().c_str());
    return 1;
  }
  const auto at = server->endpoint();
  const std::string host = at.address().is_v6() ? "[" + at.address().to_string() + "]"
                                                : at.address().to_string();
  std::fprintf(stderr, "holweb: open http://%s:%u/ in a web browser\n", host.c_str(), at.port());
  std::fflush(stderr);
  asio::signal_set ending(io, SIGINT, SIGTERM);
  ending.async_wait([&](const boost::system::error_code&, int) {
    server->stop();
    io.stop();
  });
  io.run();
  server->stop();
  return 0;
}
