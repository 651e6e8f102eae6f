/*
 * Keeps the sessions in a map by id and decides which may start, be taken back or outlive a
 * restart. open() asks Admission, enters a new interview in the map and starts it; byId(),
 * byToken() and takeBack() find it again, and reaped() brings it the end of its process.
 * takeUpKept() rebuilds the map from the folders an earlier run left. Calls into an interview may
 * take it out of the map, so loops that make them work on a copy or leave at once. stop() takes
 * effect once, and open() gives nothing afterwards.
 */
#include "web/registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "web/delivery.h"
#include "web/folder_files.h"
#include "web/interview.h"
#include "web/log.h"
#include "web/return_code.h"
#include "web/wall_clock.h"

namespace holventa::web {

namespace fs = std::filesystem;

// The initializers read config_, as the parameter has been moved from; config_ therefore has to be
// declared before admission_ in the class.
Registry::Registry(boost::asio::io_context& io, ServerConfig config)
    : io_(io),
      config_(std::move(config)),
      admission_(config_.mostInterviews, config_.newPerAddress),
      wrongCodes_(kWrongCodes, kWrongCodesAMinute),
      testClock_(io),
      folderWatch_(io) {
  if (!config_.deliverStore.empty()) {
    outbox_ = std::make_shared<Outbox>(io_, config_.deliverStore, config_.outboxDir);
  }
  if (!config_.testClock.empty()) {
    // Applied here already, so that takeUpKept() reckons the sessions' ages by the shifted clock.
    // A missing or unreadable number counts as no shift.
    const auto text = ReadRegular(config_.testClock);
    clockShift_ = text ? ParseClockShift(*text).value_or(0) : 0;
    ShiftWallClock(clockShift_);
  }
}

Registry::~Registry() {
  // Does nothing after an earlier stop(true), so sessions that were to be kept are not ended here.
  stop(false);
}

void Registry::watchTestClock() {
  if (config_.testClock.empty() || stopped_) return;
  const auto text = ReadRegular(config_.testClock);
  const std::int64_t shift = text ? ParseClockShift(*text).value_or(0) : 0;
  if (shift != clockShift_) {
    clockShift_ = shift;
    ShiftWallClock(shift);
    // A copy, so a session that leaves the map during clockMoved() does not upset the loop.
    const auto all = sessions_;
    for (const auto& [id, session] : all) session->clockMoved();
  }
  testClock_.expires_after(std::chrono::milliseconds(50));
  testClock_.async_wait([this](const boost::system::error_code& ec) {
    // stop() cancels the wait, which then arrives with an error and ends the chain.
    if (!ec) watchTestClock();
  });
}

Registry::TakeBack Registry::takeBack(const std::string& address, std::string_view typed) {
  const auto now = std::chrono::steady_clock::now();
  // Comes before the code is looked at: an address that has used up its wrong codes is refused
  // even with a right one.
  if (!wrongCodes_.has(address, now)) {
    // Once a second at most, however fast they come; never the code.
    ++wrongCodesRefused_;
    if (now - lastWrongCodes_ >= std::chrono::seconds(1)) {
      Log("limit reached: " + address + " gave " + std::to_string(kWrongCodes) +
          " wrong return codes; " + std::to_string(wrongCodesRefused_) + " refused with 429");
      lastWrongCodes_ = now;
      wrongCodesRefused_ = 0;
    }
    return {TakeBack::Verdict::kTooMany, {}};
  }
  const std::optional<std::string> code = ParseReturnCode(typed);
  std::shared_ptr<Interview> found;
  if (code) {
    // Every session is asked, so that the time taken tells nothing of the code.
    const std::string hash = ReturnCodeHash(*code);
    for (const auto& [id, session] : sessions_) {
      if (session->hasReturnCode(hash)) found = session;
    }
  }
  if (!found) {
    // Only a failure is charged to the address, and text that does not parse as a code is one.
    wrongCodes_.use(address, now);
    return {TakeBack::Verdict::kUnknown, {}};
  }
  // Only a session that is away needs a new place; one that is not can be taken back even when all
  // are taken.
  if (found->away() && holdingPlaces() >= static_cast<size_t>(config_.mostInterviews)) {
    return {TakeBack::Verdict::kFull, {}};
  }
  return {TakeBack::Verdict::kTaken, found->takenBack(*code)};
}

std::shared_ptr<Interview> Registry::byId(const std::string& id) const {
  const auto it = sessions_.find(id);
  return it == sessions_.end() ? nullptr : it->second;
}

std::shared_ptr<Interview> Registry::byToken(std::string_view token) const {
  const std::string hash = TokenHash(token);
  std::string sha1;  // for the sessions of records of version 1, made when the first is met
  for (const auto& [id, session] : sessions_) {
    if (session->tokenDigest() == TokenDigest::kSha1) {
      if (sha1.empty()) sha1 = TokenHash(token, TokenDigest::kSha1);
      if (SameHash(session->tokenHash(), sha1)) return session;
    } else if (SameHash(session->tokenHash(), hash)) {
      return session;
    }
  }
  return nullptr;
}

// Counted anew at each call, so there is no counter to keep in step with the sessions' states.
size_t Registry::holdingPlaces() const {
  return static_cast<size_t>(std::count_if(sessions_.begin(), sessions_.end(), [](const auto& s) {
    return s.second->holdsPlace();
  }));
}

Admission::Verdict Registry::ask(const std::string& address) {
  const auto verdict = admission_.ask(address, holdingPlaces(), std::chrono::steady_clock::now());
  if (verdict == Admission::Verdict::kFull) {
    // One line when the places run out, not one per visitor; another verdict has to come between
    // before it is logged again.
    if (!full_) {
      Log("limit reached: all " + std::to_string(config_.mostInterviews) +
          " places are taken (--interviews); new visitors get 503");
    }
    full_ = true;
  } else {
    full_ = false;
  }
  if (verdict == Admission::Verdict::kTooMany) {
    // Once a second at most, however fast they come.
    const auto now = std::chrono::steady_clock::now();
    ++tooMany_;
    if (now - lastTooMany_ >= std::chrono::seconds(1)) {
      Log("limit reached: " + address + " started " + std::to_string(config_.newPerAddress) +
          " interviews in a minute (--per-address); " + std::to_string(tooMany_) +
          " refused with 429");
      lastTooMany_ = now;
      tooMany_ = 0;
    }
  }
  return verdict;
}

std::shared_ptr<Interview> Registry::open(const std::string& address) {
  // `stopped_` is tested first, so nothing is asked or logged after the stop.
  if (stopped_ || ask(address) != Admission::Verdict::kAdmit) return nullptr;
  std::string id;
  do {
    id = SessionName(config_.instance);
  } while (sessions_.count(id) != 0);
  auto session = std::make_shared<Interview>(*this, id);
  sessions_[id] = session;
  if (!session->open()) {
    sessions_.erase(id);
    return nullptr;
  }
  // Charged only once the interview has opened, so a failed start does not count against the
  // address.
  admission_.took(address, std::chrono::steady_clock::now());
  return session;
}

void Registry::remove(const std::string& id) {
  sessions_.erase(id);
}

void Registry::reaped(pid_t pid, int status) {
  for (auto& [id, session] : sessions_) {
    if (session->pid() == pid) {
      const auto keep = session;  // exited() may remove it from the map
      keep->exited(status);
      // The loop must not go on: exited() may have erased the entry it stands on.
      return;
    }
  }
}

void Registry::stop(bool keepSessions) {
  if (stopped_) return;
  // Set before the sessions end, so a call to stop() or open() made meanwhile returns at once.
  stopped_ = true;
  testClock_.cancel();
  const auto all = sessions_;
  for (const auto& [id, session] : all) session->end(keepSessions);
  sessions_.clear();
  if (outbox_) outbox_->stop();
}

// With the default limits, an unfinished interview whose last key was 1000 seconds ago is resumed,
// one a day old is kept away if it has a return code, and one of eight days is deleted.
void Registry::takeUpKept() {
  if (outbox_) outbox_->takeUp();
  struct Found {
    fs::path folder;
    KeptSession kept;
  };
  std::vector<Found> running;
  // Left unfinished after an answer, and not yet for --keep-unfinished: kept for its code.
  const auto keepable = [&](const KeptSession& kept, std::int64_t now) {
    return !kept.returnHash.empty() && now - kept.lastKey < config_.keepUnfinishedSeconds;
  };
  const auto keepAway = [&](const Found& found) {
    auto session = std::make_shared<Interview>(*this, found.kept, found.folder);
    sessions_[found.kept.id] = session;
    session->stillAway();
  };
  const std::int64_t now = WallNow();
  std::error_code ec;
  // Gathered first, because the next loop deletes folders, and a directory should not change while
  // it is being walked.
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(config_.sessionsDir, ec)) {
    if (entry.path().filename().string().starts_with("session.")) folders.push_back(entry.path());
  }
  for (const fs::path& folder : folders) {
    struct stat st {};
    std::optional<KeptSession> kept;
    // lstat does not follow a symbolic link, so a link to a folder is not taken for a session.
    if (lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid()) {
      if (const auto text = ReadRegular(folder / "holweb.session")) kept = ParseKept(*text);
    }
    // Whose id is another session's already: a copy, not a session holweb made.
    if (kept && !byId(kept->id)) {
      if (kept->ended) {
        if (now - *kept->ended < config_.keepSeconds) {
          auto session = std::make_shared<Interview>(*this, *kept, folder);
          sessions_[kept->id] = session;
          session->stillEnded(*kept);
          continue;
        }
      } else if (ReadRegular(folder / "interview.journal")) {
        if (now - kept->lastKey < config_.idleSeconds) {
          // Not resumed yet: places go by the last key, which needs all the folders read.
          running.push_back({folder, *kept});
          continue;
        }
        if (keepable(*kept, now)) {
          keepAway({folder, *kept});
          continue;
        }
      }
    }
    // Reached by each folder that no branch above took up.
    fs::remove_all(folder, ec);
  }
  // The interviews that were running, as many as holweb may run, the latest typed in first.
  std::sort(running.begin(), running.end(),
            [](const Found& a, const Found& b) { return a.kept.lastKey > b.kept.lastKey; });
  // One deadline for the whole loop, not ten seconds for each journal.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  size_t dropped = 0;
  for (const Found& found : running) {
    // Counted again each turn, as resumed sessions take places; when none is left, the journal is
    // not waited for.
    if (holdingPlaces() >= static_cast<size_t>(config_.mostInterviews) ||
        !JournalFree(found.folder / "interview.journal", deadline)) {
      // No place for it now (or its journal still held): away, where it has a code.
      if (keepable(found.kept, now)) {
        keepAway(found);
        continue;
      }
      fs::remove_all(found.folder, ec);
      ++dropped;
      continue;
    }
    auto session = std::make_shared<Interview>(*this, found.kept, found.folder);
    sessions_[found.kept.id] = session;
    session->resume();
  }
  if (!folders.empty()) {
    // Expired folders show only as the difference: 10 folders, 7 taken up and 1 not resumed leave
    // 2.
    Log("took up " + std::to_string(sessions_.size()) + " of the " +
        std::to_string(folders.size()) + " sessions left in the sessions' folder" +
        (dropped > 0 ? "; " + std::to_string(dropped) + " could not be resumed" : ""));
  }
}

}  // namespace holventa::web
