#include "web/interview.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <boost/asio/write.hpp>
#include <vector>

#include "web/folder_files.h"
#include "web/holquest_child.h"
#include "web/log.h"
#include "web/registry.h"
#include "web/return_code.h"
#include "web/wall_clock.h"

namespace holventa::web {

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;
namespace fs = std::filesystem;
using error_code = boost::system::error_code;

namespace {

constexpr const char* kKeptFile = "holweb.session";
// The last screen of an interview that has ended, for a holweb started again.
constexpr const char* kLastScreenFile = "last-screen.cells";
// Keys the program has not taken yet; beyond this a page's keys are dropped.
constexpr size_t kMostPendingKeys = 64 * 1024;
// A line from the program longer than this is a broken program: it is ended.
constexpr size_t kLongestProgramLine = 64 * 1024;
// The longest a timer waits before the wall clock is read again: the steady clock it runs on
// stands still while the machine sleeps, and the system's clock may be set meanwhile.
constexpr std::int64_t kLongestWaitMs = 60 * 1000;

// The files that make the downloads: the printed pages (and their temporary file), and what
// drive A: holds but its own temporaries.
bool PagesFile(std::string_view name) {
  return name == kPagesFile || name.starts_with(std::string(".") + kPagesFile + ".");
}

bool DriveFile(std::string_view name) {
  return !DriveTemporary(std::string(name));
}

std::string ExitStatus(int status) {
  if (WIFEXITED(status)) return std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::to_string(128 + WTERMSIG(status));
  return "1";
}

}  // namespace

Interview::Interview(Registry& registry, std::string id)
    : registry_(registry),
      id_(std::move(id)),
      token_(SessionName(registry.config().instance)),
      tokenHash_(TokenHash(token_)),
      gate_(registry.config().keyRate, std::chrono::steady_clock::now()),
      cells_(registry.io()),
      wait_(registry.io()),
      release_(registry.io()) {
  if (registry.outbox()) {
    delivery_ = Delivery::Make(registry.outbox(), id_, registry.config().instance,
                               [this](const std::string& line) { toPage(line); });
  }
}

Interview::Interview(Registry& registry, const KeptSession& kept, fs::path folder)
    : Interview(registry, kept.id) {
  token_.clear();
  tokenHash_ = kept.tokenHash;
  digest_ = kept.digest;
  folder_ = std::move(folder);
  lastKeyMs_ = openedMs_ = kept.lastKey * 1000;
  returnHash_ = kept.returnHash;
  state_ = State::kRunning;
}

Interview::~Interview() {
  if (child_ > 0) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
}

void Interview::named(std::string_view token) {
  if (token_.empty()) token_ = token;
  if (digest_ != TokenDigest::kSha256) {
    tokenHash_ = TokenHash(token_);
    digest_ = TokenDigest::kSha256;
    keepRecord();
  }
}

bool Interview::open() {
  std::string pattern = (registry_.config().sessionsDir / "session.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    LogSession(id_, std::string("not started: no folder: ") + std::strerror(errno));
    return false;
  }
  folder_ = pattern;
  if (mkdir((folder_ / "A").c_str(), 0700) != 0) {
    LogSession(id_, std::string("not started: no drive A: folder: ") + std::strerror(errno));
    removeFolder();
    return false;
  }
  lastKeyMs_ = openedMs_ = WallNowMs();
  if (!keepRecord()) {
    LogSession(id_, "not started: its record cannot be written in its folder");
    removeFolder();
    return false;
  }
  if (!spawn(false)) {
    removeFolder();
    return false;
  }
  LogSession(id_, "started");
  arm();
  return true;
}

// What a run before left of its printed pages goes: a resumed run prints every page again into
// a PDF file of its own (a temporary left beside it would be taken for its pages).
void Interview::forgetPrintedPages() {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder_, ec)) {
    const std::string name = entry.path().filename().string();
    if (PagesFile(name)) {
      fs::remove(entry.path(), ec);
    }
  }
}

bool Interview::resume() {
  resumed_ = true;
  forgetPrintedPages();
  if (!spawn(true)) {
    finish();
    return false;
  }
  LogSession(id_, "resumed from its journal");
  arm();
  return true;
}

void Interview::stillEnded(const KeptSession& kept) {
  state_ = State::kEnded;
  endedMs_ = *kept.ended * 1000;
  status_ = kept.status;
  returnHash_.clear();
  record_ = ScreenRecord(WholeScreen(ReadRegular(folder_ / kLastScreenFile).value_or("")));
  snapshot(true);
  arm();
}

void Interview::stillAway() {
  state_ = State::kAway;
  arm();
}

bool Interview::hasReturnCode(std::string_view hash) const {
  return (holdsPlace() || away()) && !returnHash_.empty() && !cutOffWhy_ &&
         SameHash(returnHash_, hash);
}

std::string Interview::takenBack(const std::string& code) {
  returnCode_ = code;
  token_ = SessionName(registry_.config().instance);
  tokenHash_ = TokenHash(token_);
  digest_ = TokenDigest::kSha256;
  keepRecord();
  LogSession(id_, "taken back by its return code");
  return token_;
}

// A page takes back an interview that was away: holquest resumes it on its journal, and the
// idle time counts from now.
bool Interview::wake() {
  if (registry_.holdingPlaces() >= static_cast<size_t>(registry_.config().mostInterviews)) {
    return false;
  }
  // A holquest of a holweb killed before this one may hold the journal for a moment yet.
  if (!JournalFree(folder_ / kJournalFile,
                   std::chrono::steady_clock::now() + std::chrono::seconds(2))) {
    return false;
  }
  resumed_ = true;
  restarts_ = 0;
  forgetPrintedPages();
  if (!spawn(true)) return false;
  state_ = State::kRunning;
  lastKeyMs_ = WallNowMs();
  keepRecord();
  LogSession(id_, "taken up again: resumed from its journal");
  arm();
  return true;
}

// A folder of its own is there; holquest is started in it on a socket, or, to `resume`, on the
// journal in it.
bool Interview::spawn(bool resume) {
  watchFolder();
  const StartedHolquest started =
      StartHolquest(HolquestCommand(registry_.config().holquest, folder_, resume), folder_);
  if (started.failed) {
    LogSession(id_, std::string("not started: no ") + started.failed + ": " + std::strerror(errno));
    return false;
  }
  child_ = started.pid;
  ++run_;
  waited_ = false;
  program_.clear();
  keys_.clear();
  pendingKeys_ = 0;
  error_code ignored;
  cells_.close(ignored);
  cells_.assign(asio::local::stream_protocol(), started.display);
  cells_.non_blocking(true, ignored);
  readProgram(run_);
  return true;
}

void Interview::readProgram(unsigned run) {
  cells_.async_read_some(
      asio::buffer(buffer_), [self = shared_from_this(), run](error_code ec, size_t n) {
        // The program has ended (its end is reaped), or this is a run before.
        if (ec || run != self->run_) return;
        self->fromProgram(std::string_view(self->buffer_.data(), n));
        if (run == self->run_ && self->child_ > 0) self->readProgram(run);
      });
}

void Interview::fromProgram(std::string_view bytes) {
  program_.append(bytes);
  const size_t end = program_.rfind('\n');
  if (end == std::string::npos) {
    if (program_.size() > kLongestProgramLine) cutOff("its program sent a line too long");
    return;
  }
  std::string lines = program_.substr(0, end + 1);
  program_.erase(0, end + 1);
  // The program's interview is over and its outputs are in place: the end is recorded, then
  // holquest is answered, and only then removes its journal.
  const bool over = lines == "e\n" || lines.ends_with("\ne\n");
  if (over) lines.resize(lines.size() - 2);
  // The program waits for a key: what it printed or wrote stands complete in its folder.
  const bool waits = lines == "w\n" || lines.ends_with("\nw\n");
  waited_ = waited_ || waits;
  record_.add(lines);
  if (page_ && !lines.empty()) page_->send(lines);
  if (waits && registry_.folderWatch().changed({folderWatch_, driveWatch_})) snapshot(false);
  if (over && state_ != State::kEnded && !cutOffWhy_) {
    ended("0");
    toProgram("e");
  }
}

void Interview::toProgram(std::string line) {
  if (child_ < 0 || pendingKeys_ + line.size() > kMostPendingKeys) return;
  line += '\n';
  if (keys_.empty()) {
    // Nothing waits before it (most keys): written at once, without a turn of the event loop.
    // The socket is non-blocking: what does not fit now is written as the program reads.
    error_code ec;
    const size_t done = cells_.write_some(asio::buffer(line), ec);
    if (!ec && done == line.size()) return;
    if (ec && ec != asio::error::would_block && ec != asio::error::try_again) return;
    line.erase(0, ec ? 0 : done);
  }
  pendingKeys_ += line.size();
  keys_.push_back(std::move(line));
  if (keys_.size() == 1) writeKeys(run_);
}

void Interview::writeKeys(unsigned run) {
  asio::async_write(cells_, asio::buffer(keys_.front()),
                    [self = shared_from_this(), run](error_code ec, size_t) {
                      if (run != self->run_) return;
                      self->pendingKeys_ -= self->keys_.front().size();
                      self->keys_.pop_front();
                      if (ec) {
                        self->keys_.clear();
                        self->pendingKeys_ = 0;
                        return;
                      }
                      if (!self->keys_.empty()) self->writeKeys(run);
                    });
}

void Interview::attach(const std::shared_ptr<PageSocket>& page) {
  if (state_ == State::kAway && !wake()) {
    // No place for it now (or no process): it stays away for the page to try again.
    page->send("session " + token_ + "\naway busy\n");
    return page->close(websocket::close_code::try_again_later);
  }
  if (page_) {
    // The page before it (another tab of the same session) is let go.
    const auto before = page_;
    page_.reset();
    before->close(websocket::close_code::going_away);
  }
  page_ = page;
  gate_.newPage();
  // The session's token first (only this page is told it), then the screen as it stands and
  // what stands beside it.
  page->send("session " + token_ + "\n" + record_.replay() + notices());
  page->start(weak_from_this());
}

std::string Interview::pagesNotice() const {
  return "pages /download/" + id_ + "/pages\n";
}

std::string Interview::dataFileNotice() const {
  return "datafile /download/" + id_ + "/datafile " + dataFile_->name + "\n";
}

std::string Interview::returnNotice() const {
  return "return " + returnCode_ + " " +
         std::to_string(registry_.config().keepUnfinishedSeconds) + "\n";
}

std::string Interview::notices() const {
  std::string out;
  if (!returnCode_.empty()) out += returnNotice();
  if (pages_) out += pagesNotice();
  if (dataFile_) out += dataFileNotice();
  if (delivery_ && state_ != State::kGone) out += delivery_->notices();
  if (state_ == State::kEnded) out += "end " + status_ + "\n";
  if (state_ == State::kGone) out += "gone\n";
  return out;
}

void Interview::toPage(const std::string& message) {
  if (page_) page_->send(message);
}

const Interview::Download* Interview::download(std::string_view what,
                                               std::string_view token) const {
  if (token.empty() || !SameHash(TokenHash(token, digest_), tokenHash_)) return nullptr;
  if (what == "pages" && pages_) return &*pages_;
  if (what == "datafile" && dataFile_) return &*dataFile_;
  return nullptr;
}

void Interview::fromPage(const std::shared_ptr<PageSocket>& page, const std::string& message) {
  if (page != page_ || state_ == State::kGone) return;
  const auto now = std::chrono::steady_clock::now();
  bool keys = false, enter = false;
  for (size_t start = 0; start < message.size();) {
    size_t end = message.find('\n', start);
    if (end == std::string::npos) end = message.size();
    const std::string_view line(message.data() + start, end - start);
    start = end + 1;
    if (delivery_ && delivery_->fromPage(line)) continue;
    if (line.starts_with("s ") || line.starts_with("k ")) keys = true;
    if (line == "k enter") enter = true;
    gate_.offer(line, now);
  }
  if (const size_t dropped = gate_.takeDropped(); dropped > 0) {
    toPage("dropped " + std::to_string(dropped) + "\n");
  }
  if (gate_.flooding()) {
    // Keys far faster than anyone types, for seconds: the socket goes, the interview stays.
    LogSession(id_, "a page's socket closed: a flood of keys");
    page_.reset();
    gate_.newPage();
    page->close(websocket::close_code::policy_error);
  }
  passKeys();
  if (keys) keyCame();
  if (enter) answered();
}

// From the first answer there is something to come back to: the interview gets its return code,
// which only this page is told (and any page that takes the session again while this holweb
// knows it). Where unfinished interviews are not kept, there is none.
void Interview::answered() {
  if (!returnHash_.empty() || !holdsPlace() || cutOffWhy_ ||
      registry_.config().keepUnfinishedSeconds == 0) {
    return;
  }
  returnCode_ = NewReturnCode();
  returnHash_ = ReturnCodeHash(returnCode_);
  keepRecord();
  toPage(returnNotice());
}

// The held keys the gate lets through now go to the program, and the rest when it will.
void Interview::passKeys() {
  if (state_ == State::kEnded || state_ == State::kGone) return;
  for (std::string& line : gate_.release(std::chrono::steady_clock::now())) {
    toProgram(std::move(line));
  }
  if (const auto next = gate_.nextRelease()) {
    release_.expires_at(*next);
    release_.async_wait([weak = weak_from_this()](error_code ec) {
      if (const auto self = weak.lock(); self && !ec) self->passKeys();
    });
  }
}

void Interview::pageGone(const std::shared_ptr<PageSocket>& page, const char* why) {
  if (why) LogSession(id_, std::string("a page's socket closed: ") + why);
  if (page == page_) page_.reset();
}

std::int64_t Interview::dueMs() const {
  const ServerConfig& config = registry_.config();
  const auto after = [](std::int64_t from, int seconds) {
    return from + static_cast<std::int64_t>(seconds) * 1000;
  };
  switch (state_) {
    case State::kOpening:
      return after(openedMs_, std::min(kFirstKeySeconds, config.idleSeconds));
    case State::kRunning:
      return after(lastKeyMs_, config.idleSeconds);
    case State::kAway:
      return after(lastKeyMs_, config.keepUnfinishedSeconds);
    case State::kEnded:
      return after(endedMs_.value_or(0), config.keepSeconds);
    case State::kGone:
      break;
  }
  return 0;
}

// The timer runs until the state's time runs out (or a minute, to read the wall clock again).
// A key does not set it again: when it runs out, the time is counted again from the last key.
void Interview::arm() {
  if (state_ == State::kGone) return;
  const std::int64_t left = std::clamp<std::int64_t>(dueMs() - WallNowMs(), 0, kLongestWaitMs);
  wait_.expires_after(std::chrono::milliseconds(left));
  wait_.async_wait([weak = weak_from_this(), state = state_](error_code ec) {
    const auto self = weak.lock();
    if (!self || ec || self->state_ != state) return;
    self->timeRanOut();
  });
}

void Interview::timeRanOut() {
  if (WallNowMs() < dueMs()) return arm();
  switch (state_) {
    case State::kEnded:
      return finish();
    case State::kAway:
      LogSession(id_, "not taken back within --keep-unfinished");
      return finish();
    case State::kOpening:
      return cutOff("ended: no key came");
    case State::kRunning: {
      // Left after an answer: kept for its return code, unless that time is over too.
      const std::int64_t kept =
          lastKeyMs_ + static_cast<std::int64_t>(registry_.config().keepUnfinishedSeconds) * 1000;
      if (!returnHash_.empty() && WallNowMs() < kept) return putAway();
      return cutOff("ended: no key for too long");
    }
    case State::kGone:
      break;
  }
}

// The idle time begins again with each key. Its wall clock is kept in the folder (to the
// second, at most a second late) for a holweb started again.
void Interview::keyCame() {
  if (!holdsPlace()) return;
  const bool first = state_ == State::kOpening;
  state_ = State::kRunning;
  lastKeyMs_ = WallNowMs();
  // The record at most a second late, and at a moment of this session's own within each second
  // (from its random name): the records of many visitors who type at once are not all written in
  // the same moment, which held every key of every session up behind them.
  const auto steadyNow = std::chrono::steady_clock::now();
  if (first || steadyNow >= nextRecord_) {
    keepRecord();
    const auto phase = std::chrono::milliseconds(std::hash<std::string>{}(id_) % 1000);
    const auto since = steadyNow.time_since_epoch() - phase;
    nextRecord_ = std::chrono::steady_clock::time_point(
        phase + std::chrono::duration_cast<std::chrono::seconds>(since) + std::chrono::seconds(1));
  }
  if (first) arm();
}

// holquest is stopped as holweb's own end stops it (the journal holds every answer taken) and,
// once it has ended, the session is away.
void Interview::putAway() {
  if (cutOffWhy_ || puttingAway_ || state_ != State::kRunning) return;
  puttingAway_ = true;
  wait_.cancel();
  if (child_ > 0) {
    kill(child_, SIGKILL);
  } else {
    becameAway();
  }
}

void Interview::becameAway() {
  puttingAway_ = false;
  state_ = State::kAway;
  release_.cancel();
  gate_.newPage();
  // The resumed program draws its screen whole and prints its pages again: nothing of this run
  // is held in memory meanwhile.
  record_.clear();
  pages_.reset();
  dataFile_.reset();
  keepRecord();
  LogSession(id_, "put away: no key for too long; its journal is kept for its return code");
  if (page_) {
    page_->send("away\n");
    page_->close(websocket::close_code::normal);
    page_.reset();
  }
  arm();
}

// The interview is over (`status`): its last screen and end are kept with its outputs, so that
// a holweb started again still offers them for the time to keep them.
void Interview::ended(const std::string& status) {
  state_ = State::kEnded;
  status_ = status;
  endedMs_ = WallNowMs();
  // The code takes nothing back from here on, in this holweb or the next.
  returnCode_.clear();
  returnHash_.clear();
  release_.cancel();
  snapshot(true);
  if (!folder_.empty()) WriteWhole(folder_, kLastScreenFile, WholeScreen(record_.replay()));
  keepRecord();
  LogSession(id_, "ended with status " + status);
  toPage("end " + status + "\n");
  arm();
}

void Interview::exited(int status) {
  child_ = -1;
  error_code ignored;
  cells_.close(ignored);
  if (state_ == State::kGone || state_ == State::kEnded) return;  // an end it said, answered
  if (puttingAway_) return becameAway();
  if (cutOffWhy_) {
    toPage("end " + ExitStatus(status) + "\n");
    return finish();
  }
  // A holquest that died by a signal nobody sent it (a crash, the out-of-memory killer) is
  // started again on its journal, which holds every answer it had taken.
  if (WIFSIGNALED(status) && !registry_.stopped() && restarts_ < kMostRestarts &&
      ReadRegular(folder_ / kJournalFile).has_value()) {
    ++restarts_;
    LogSession(id_, "holquest ended by signal " + std::to_string(WTERMSIG(status)) +
                        "; started again on its journal (" + std::to_string(restarts_) + " of " +
                        std::to_string(kMostRestarts) + ")");
    resumed_ = true;
    forgetPrintedPages();
    if (spawn(true)) return;
  } else if (WIFSIGNALED(status) && !registry_.stopped()) {
    LogSession(id_, "holquest ended by signal " + std::to_string(WTERMSIG(status)));
  }
  // A journal that could not be resumed (damaged, in use): nothing to show or keep.
  if (resumed_ && !waited_ && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
    LogSession(id_, "its journal could not be resumed (status " + ExitStatus(status) + ")");
    toPage("end " + ExitStatus(status) + "\n");
    return finish();
  }
  ended(ExitStatus(status));
}

// holweb ends the interview (no key for too long, a broken program): holquest is ended, and
// when it has, its folder goes and the page is told and closed.
void Interview::cutOff(const char* why) {
  if (cutOffWhy_ || state_ == State::kGone) return;
  cutOffWhy_ = why;
  wait_.cancel();
  LogSession(id_, why);
  if (child_ > 0) {
    kill(child_, SIGKILL);
  } else {
    finish();
  }
}

// The session is over: its folder and downloads go, the page is told (and closed), and no page
// can take it again.
void Interview::finish() {
  if (state_ == State::kGone) return;
  state_ = State::kGone;
  returnCode_.clear();
  returnHash_.clear();
  removeFolder();
  wait_.cancel();
  release_.cancel();
  if (page_) {
    page_->send("gone\n");
    page_->close(websocket::close_code::policy_error);
    page_.reset();
  }
  record_.clear();
  LogSession(id_, "removed");
  registry_.remove(id_);
}

void Interview::end(bool keep) {
  if (child_ > 0) {
    int status = 0;
    if (waitpid(child_, &status, WNOHANG) == child_) {
      // It had ended on its own, unreaped yet: an end to keep, not an interview to resume.
      exited(status);
    } else {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
      child_ = -1;
    }
  }
  error_code ignored;
  cells_.close(ignored);
  wait_.cancel();
  release_.cancel();
  if (keep && !folder_.empty()) {
    keepRecord();
    unwatchFolder();
    folder_.clear();
  } else {
    removeFolder();
  }
  if (page_) page_->drop();
  page_.reset();
  state_ = State::kGone;
}

bool Interview::keepRecord() {
  if (folder_.empty()) return false;
  std::optional<std::int64_t> ended;
  if (endedMs_) ended = *endedMs_ / 1000;
  return WriteWhole(folder_, kKeptFile,
                    FormatKept({tokenHash_, id_, lastKeyMs_ / 1000, ended, status_, returnHash_,
                                digest_}));
}

// Before holquest starts in the folder, so that nothing it writes goes unseen.
void Interview::watchFolder() {
  FolderWatch& watch = registry_.folderWatch();
  if (folderWatch_ < 0) folderWatch_ = watch.watch(folder_, PagesFile);
  if (driveWatch_ < 0) driveWatch_ = watch.watch(folder_ / "A", DriveFile);
}

void Interview::unwatchFolder() {
  registry_.folderWatch().unwatch(folderWatch_);
  registry_.folderWatch().unwatch(driveWatch_);
  folderWatch_ = driveWatch_ = -1;
}

void Interview::removeFolder() {
  unwatchFolder();
  if (!folder_.empty()) {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    folder_.clear();
  }
  pages_.reset();
  dataFile_.reset();
}

// What the folder holds now that can be downloaded; the page is told of what is new.
void Interview::snapshot(bool final) {
  if (folder_.empty()) return;
  std::optional<std::string> pages = ReadRegular(folder_ / kPagesFile);
  if (!pages || !final) {
    // The pages so far, in the temporary file that becomes the PDF file at the end of the run.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder_, ec)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(std::string(".") + kPagesFile + ".")) {
        pages = ReadRegular(entry.path());
        break;
      }
    }
  }
  if (pages && WholePdf(*pages) && (!pages_ || pages_->bytes != *pages)) {
    pages_ = Download{kPagesFile, std::move(*pages)};
    if (delivery_) delivery_->pages(pages_->bytes);
    toPage(pagesNotice());
  }
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder_ / "A", ec)) {
    const std::string name = entry.path().filename().string();
    if (DriveTemporary(name)) continue;
    std::optional<std::string> bytes = ReadRegular(entry.path());
    if (!bytes) continue;
    if (!dataFile_ || dataFile_->name != name || dataFile_->bytes != *bytes) {
      dataFile_ = Download{name, std::move(*bytes)};
      toPage(dataFileNotice());
      if (delivery_) delivery_->dataFile(dataFile_->bytes);
    }
    break;
  }
}

}  // namespace holventa::web
