/*
 * Stands between the interview and its devices, and keeps what passes as hash-chained text that a
 * later run plays back. ParseJournal checks the text and the shape of its entries, so the wrappers
 * index fields without checking them again. Journal then holds one read position shared by the
 * wrappers: they take entries while any are left, and otherwise pass liveFromHere(), use the real
 * device and hand its result to record(). Because the position is shared, the program has to ask
 * for things in the recorded order; a mismatch throws JournalDamaged.
 */
#include "console/journal.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace holventa {
namespace {

// Two words, which with the format and the version make the four that ParseJournal expects in the
// header. A version holding a blank would make five and be refused.
constexpr std::string_view kMagic = "holquest journal";
constexpr std::string_view kFormat = "1";

// The leading zeros matter: ParseJournal finds the hash by its fixed length of 16 digits.
std::string Hex64(std::uint64_t v) {
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

// FNV-1a over the previous line's hash and this line's text: a cheap check that the chain of
// lines is the one written, not a defence against someone who means to forge it.
std::string ChainHash(std::string_view previous, std::string_view content) {
  std::uint64_t h = 1469598103934665603ull;
  auto add = [&h](std::string_view s) {
    for (unsigned char c : s) {
      h ^= c;
      // Unsigned arithmetic, so the product wraps modulo 2^64 by definition.
      h *= 1099511628211ull;
    }
  };
  add(previous);
  // The separator keeps the two inputs apart: "ab" then "c" hashes other bytes than "a" then "bc".
  add("\n");
  add(content);
  return Hex64(h);
}

// Tabs, line ends, other control bytes, the backslash and every byte above 126 are written as
// \xHH, so a field is one run of printable ASCII.
std::string Escaped(std::string_view field) {
  std::string out;
  for (unsigned char c : field) {
    // Escaping tab and line end is what lets the parser split on them first and unescape
    // afterwards; escaping the backslash keeps a typed "\x41" from being read back as "A". A tab
    // comes out as \x09.
    if (c < 32 || c >= 127 || c == '\\') {
      char text[8];
      std::snprintf(text, sizeof text, "\\x%02x", c);
      out += text;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The inverse of Escaped, and strict: a raw control byte, a byte above 126 or a backslash without
// "x" and two hex digits gives false. On false, `out` may hold the part read so far.
bool Unescaped(std::string_view field, std::string& out) {
  out.clear();
  for (size_t i = 0; i < field.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(field[i]);
    if (c < 32 || c >= 127) return false;
    if (c != '\\') {
      out += static_cast<char>(c);
      continue;
    }
    // The escape takes four characters, i to i + 3: "\x41" has size 4 and passes, while "\x4" has
    // size 3 and is refused before substr could come up short.
    if (i + 3 >= field.size() || field[i + 1] != 'x') return false;
    const std::string hex(field.substr(i + 2, 2));
    if (!std::isxdigit(static_cast<unsigned char>(hex[0])) ||
        !std::isxdigit(static_cast<unsigned char>(hex[1]))) {
      return false;
    }
    out += static_cast<char>(std::strtol(hex.c_str(), nullptr, 16));
    i += 3;
  }
  return true;
}

// Empty parts are kept, so an empty field survives: "line", tab, "NAME?", tab gives three parts,
// the last one empty. The result holds at least one part, and the parts are views into `s`, which
// must outlive them.
std::vector<std::string_view> Split(std::string_view s, char by) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = s.find(by, start);
    parts.push_back(s.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

bool IsWhole(const std::string& s, int low, int high) {
  // At most nine digits, so the value fits an int and atoi cannot overflow. Leading zeros pass; a
  // sign does not.
  if (s.empty() || s.size() > 9) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  const int v = std::atoi(s.c_str());
  return v >= low && v <= high;
}

// The fields each kind of entry has, and what they hold.
bool WellFormed(const JournalEntry& e) {
  // The wrappers index fields and call atoi relying on these counts and ranges, so a new kind of
  // entry, or a new field, has to be added here as well as where it is recorded and replayed.
  const auto& f = e.fields;
  if (e.tag == "line") return f.size() == 2;
  if (e.tag == "date") {
    return f.size() == 3 && IsWhole(f[0], 1, 12) && IsWhole(f[1], 1, 31) && IsWhole(f[2], 0, 9999);
  }
  if (e.tag == "time") {
    return f.size() == 3 && IsWhole(f[0], 0, 23) && IsWhole(f[1], 0, 59) && IsWhole(f[2], 0, 59);
  }
  if (e.tag == "printed" || e.tag == "written") return f.size() == 1;
  // The document's title, the step that failed and the number of lines that had gone through
  // before it.
  if (e.tag == "printfault") {
    return f.size() == 3 && (f[1] == "begin" || f[1] == "line" || f[1] == "end") &&
           IsWhole(f[2], 0, 1 << 20);
  }
  if (e.tag == "diskfault") {
    // The upper bound is the last enumerator, which keeps the cast in ReplayedFault within the
    // enum; a kind added after kDiskError would be refused here.
    return f.size() == 3 && IsWhole(f[0], 0, static_cast<int>(DiskFault::Kind::kDiskError)) &&
           (f[1] == "create" || f[1] == "line" || f[1] == "commit" || f[1] == "list") &&
           IsWhole(f[2], 0, 1 << 20);
  }
  if (e.tag == "targets") {
    return f.size() == 3 && !f[0].empty() && f[1].starts_with('/') && (f[2] == "made" || f[2] == "named");
  }
  if (e.tag == "folder") return f.size() == 1 && f[0].starts_with('/');
  if (e.tag == "listing") {
    // Free bytes and directory come first; the file names, any number of them, follow.
    if (f.size() < 2) return false;
    char* end = nullptr;
    std::strtod(f[0].c_str(), &end);
    // strtod must have used the whole field. The test for empty is needed as well, since on an
    // empty field `end` also points at the terminator.
    return !f[0].empty() && *end == '\0';
  }
  return false;
}

std::string Quoted(std::string_view s) {
  return "\"" + std::string(s) + "\"";
}

}  // namespace

std::string JournalHeader(std::string_view version, std::string* hash) {
  const std::string content =
      std::string(kMagic) + " " + std::string(kFormat) + " " + std::string(version);
  // The chain starts from an empty hash, as it does in ParseJournal; the hash handed back is the
  // one the first entry continues from.
  const std::string h = ChainHash("", content);
  if (hash != nullptr) *hash = h;
  return content + "\t#" + h + "\n";
}

// Since `previousHash` moves on with each call, entries have to be formatted in the order they
// will stand in the file.
std::string FormatJournalEntry(const JournalEntry& entry, std::string& previousHash) {
  std::string content = entry.tag;
  for (const std::string& f : entry.fields) content += "\t" + Escaped(f);
  previousHash = ChainHash(previousHash, content);
  return content + "\t#" + previousHash + "\n";
}

ParsedJournal ParseJournal(std::string_view text, std::string_view version) {
  ParsedJournal out;
  if (!text.empty() && text.back() != '\n') {
    const size_t lastEnd = text.rfind('\n');
    // For "a\nb\nxx" the last line end is at 3, so 4 bytes are whole and "xx" is torn. With no
    // line end at all, everything is torn and nothing is whole.
    const size_t whole = lastEnd == std::string_view::npos ? 0 : lastEnd + 1;
    out.torn = std::string(text.substr(whole));
    text = text.substr(0, whole);
  }
  out.whole = text.size();
  if (text.empty()) return out;
  // Without this the split would yield an empty last line, which would be refused as damage.
  text.remove_suffix(1);
  std::string hash;
  int number = 0;
  for (std::string_view line : Split(text, '\n')) {
    ++number;
    const std::string where = "line " + std::to_string(number);
    const size_t mark = line.rfind("\t#");
    // The tail is a tab, "#" and 16 digits, 18 characters. The search runs from the right because
    // a field that begins with "#" also puts a tab and "#" in the content.
    if (mark == std::string_view::npos || line.size() - mark != 18) {
      throw JournalDamaged(where + " is not an entry of a journal");
    }
    const std::string_view content = line.substr(0, mark);
    // The header's words are checked before its hash, so a journal of another program or version
    // is reported as that and not as an edited one.
    if (number == 1) {
      const std::vector<std::string_view> words = Split(content, ' ');
      if (words.size() != 4 || std::string(words[0]) + " " + std::string(words[1]) != kMagic) {
        throw JournalDamaged("it is not a journal of holquest");
      }
      if (words[2] != kFormat || words[3] != version) {
        throw JournalDamaged("it was written by another version of holquest (" +
                             std::string(words[3]) + ", format " + std::string(words[2]) + ")");
      }
    }
    // `hash` is still empty at the header. An edit changes the line's own hash, and a line taken
    // away or put in breaks the link to its neighbour.
    if (ChainHash(hash, content) != line.substr(mark + 2)) {
      throw JournalDamaged(where + " is not the one written there (edited, or lines added or taken away)");
    }
    hash = std::string(line.substr(mark + 2));
    if (number == 1) continue;
    const std::vector<std::string_view> parts = Split(content, '\t');
    JournalEntry entry;
    entry.tag = std::string(parts[0]);
    for (size_t i = 1; i < parts.size(); ++i) {
      std::string field;
      if (!Unescaped(parts[i], field)) throw JournalDamaged(where + " holds a field it cannot read");
      entry.fields.push_back(std::move(field));
    }
    if (!WellFormed(entry)) throw JournalDamaged(where + " is not an entry of a journal");
    // What the journal records of its run stands before every other entry, each once.
    if (entry.tag == "targets") {
      if (number != 2) throw JournalDamaged(where + " is not an entry of a journal");
      out.targets = JournalTargets{entry.fields[0], entry.fields[1], entry.fields[2] == "made"};
      continue;
    }
    if (entry.tag == "folder") {
      // A folder field starts with "/", so an empty `out.folder` means that none has been read
      // yet.
      if (!out.entries.empty() || !out.folder.empty()) {
        throw JournalDamaged(where + " is not an entry of a journal");
      }
      out.folder = entry.fields[0];
      continue;
    }
    out.entries.push_back(std::move(entry));
  }
  // In a journal with a header and no entries this is the header's hash; for empty text the early
  // return leaves it empty.
  out.lastHash = hash;
  return out;
}

JournalEntry TargetsEntry(const JournalTargets& targets) {
  return {"targets", {targets.printer, targets.driveA, targets.driveAMadeWhenMissing ? "made" : "named"}};
}

bool TornEntryMayHoldAnAnswer(std::string_view torn) {
  // "line" is left out on purpose. A tag counts only when whole, with its tab: "printed" and a tab
  // gives false, but "pri" gives true, as does anything not recognised.
  for (std::string_view tag : {"date\t", "time\t", "printed\t", "printfault\t", "written\t",
                               "diskfault\t", "listing\t", "targets\t", "folder\t"}) {
    if (torn.starts_with(tag)) return false;
  }
  return true;
}

Journal::Journal(ParsedJournal recorded, JournalStore* store, Mode mode)
    : entries_(std::move(recorded.entries)),
      hash_(std::move(recorded.lastHash)),
      store_(store),
      mode_(mode) {}

void Journal::liveFromHere() const {
  // The wrappers call this before they touch the real device, which is why a check can run with a
  // null keyboard.
  if (mode_ == Mode::kCheck) throw ReplayEnded{};
}

void Journal::damaged(const std::string& why) const {
  throw JournalDamaged("entry " + std::to_string(next_ + 1) + ": " + why);
}

const JournalEntry& Journal::take(std::string_view tag) {
  if (!replaying()) damaged("the journal ends where the interview needs a " + std::string(tag));
  // The reference stays good while the journal lives: entries_ is filled in the constructor and
  // not changed after, and record() adds to unkept_ instead.
  const JournalEntry& e = entries_[next_];
  if (e.tag != tag) {
    damaged("the interview needs a " + std::string(tag) + " where the journal holds a " + e.tag);
  }
  ++next_;
  return e;
}

// A document's or file's outcome is recorded when it finishes, so clock readings made meanwhile
// stand before it. This looks past them without moving next_; they are still taken by date() and
// time().
const JournalEntry* Journal::nextBesidesClock() const {
  for (size_t i = next_; i < entries_.size(); ++i) {
    if (entries_[i].tag != "date" && entries_[i].tag != "time") return &entries_[i];
  }
  return nullptr;
}

// An entry the store does not take is held, with those after it, and offered again with the next
// one: the chain of hashes runs through every entry, so none may be left out of the file.
void Journal::record(JournalEntry entry) {
  // Without a store nothing is formatted or counted, so the answer counts stay at zero.
  if (store_ == nullptr) return;
  if (entry.tag == "line") {
    // The answer is counted as unkept before the write; flush() moves the count over if the store
    // takes it. The prompt kept is that of the oldest answer still waiting, where a resumed run
    // would go on.
    if (unkeptAnswers_++ == 0) firstUnkeptPrompt_ = entry.fields[0];
  }
  // The hash moves on even if the write then fails. That is sound because the text stays in
  // unkept_ and goes out ahead of later entries.
  unkept_ += FormatJournalEntry(entry, hash_);
  flush();
}

void Journal::recordWithNext(const JournalEntry& entry) {
  if (store_ != nullptr) unkept_ += FormatJournalEntry(entry, hash_);
}

bool Journal::flush() {
  if (store_ == nullptr || unkept_.empty()) return true;
  // All held text is offered at once. Offering it again after a failure does not double entries,
  // because a store that fails keeps none of them.
  const std::string why = store_->append(unkept_);
  if (why.empty()) {
    unkept_.clear();
    keptAnswers_ += unkeptAnswers_;
    unkeptAnswers_ = 0;
    firstUnkeptPrompt_.clear();
    if (!storeFailure_.empty()) {
      storeFailure_.clear();
      if (told_) told_(JournalWrittenAgainSentence());
    }
    return true;
  }
  // Read before storeFailure_ is overwritten, so the listener hears of a change and not of each
  // try: three failures and then a success make two calls.
  const bool news = storeFailure_.empty();
  storeFailure_ = why;
  failedOnce_ = true;
  if (news && told_) told_(JournalNotWrittenSentence(why));
  return false;
}

std::string JournalNotWrittenSentence(std::string_view why) {
  return "The journal cannot be written (" + std::string(why) + "): answers are not kept.";
}

std::string JournalWrittenAgainSentence() {
  return "The journal is written again: every answer is kept.";
}

namespace {

std::string Trimmed(std::string text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  // Cutting the tail first leaves `first` valid. Only blanks are dropped, and the early return
  // covers text that is all blanks.
  text.erase(text.find_last_not_of(' ') + 1);
  return text.substr(first);
}

bool HasWords(const std::string& text) {
  for (unsigned char c : text) {
    // Bytes from 128 up count as text, since isalnum need not accept accented letters.
    if (std::isalnum(c) || c >= 128) return true;
  }
  return false;
}

}  // namespace

// A prompt that is only its "?" (after a tab, below a notice) goes with the nearest row above
// it that holds text, so that it reads as the question it asks.
std::string PromptOf(const Screen& screen) {
  const int row = screen.cursorRow();
  // Columns count from 1: with the cursor in column 5, four characters stand before it. While a
  // wrap is pending the row is full, so all of it counts.
  const int upTo = screen.pendingWrap() ? Screen::kCols : screen.cursorCol() - 1;
  std::string text = Trimmed(screen.rowText(row).substr(0, static_cast<size_t>(upTo)));
  if (HasWords(text)) return text;
  for (int above = row - 1; above >= 1; --above) {
    const std::string line = Trimmed(screen.rowText(above));
    if (!line.empty()) return text.empty() ? line : line + " " + text;
  }
  return text;
}

// ---- the keyboard: lines -------------------------------------------------------------------

Key JournalKeyboard::nextKey(Screen& screen) {
  // The prompt is read once, at the first key of a line, before typed characters join it on the
  // cursor's row.
  if (!inRead_) {
    prompt_ = PromptOf(screen);
    journal_.setPrompt(prompt_);
    mirror_ = LineEditor();
    replayed_.clear();
    if (journal_.replaying()) {
      const JournalEntry& e = journal_.take("line");
      // The prompt ties the answer to its question, so an interview that takes another path is
      // stopped here instead of being given an answer meant for something else.
      if (e.fields[0] != prompt_) {
        journal_.damaged("the line was typed at " + Quoted(e.fields[0]) + ", but the interview asks " +
                         Quoted(prompt_));
      }
      // A recorded "NO" becomes three keys, N, O and Enter, so the program edits the line as if it
      // were typed.
      for (char c : e.fields[1]) replayed_.push_back(Key{Key::kChar, static_cast<std::uint8_t>(c)});
      replayed_.push_back(Key{Key::kEnter, 0});
    } else {
      journal_.liveFromHere();
    }
    inRead_ = true;
  }
  Key key;
  // Noted before the pop, because the queue is already empty when Enter is handled and the line
  // would otherwise be recorded a second time.
  const bool replayed = !replayed_.empty();
  if (replayed) {
    key = replayed_.front();
    replayed_.pop_front();
  } else {
    key = inner_->nextKey(screen);
  }
  // Live keys go through the mirror too, so what is recorded is the line as edited and not the
  // keystrokes. A refused key is damage in a replay; typed live, it is simply passed on.
  const LineEditor::Result result = mirror_.apply(key);
  if (replayed && result == LineEditor::Result::kRefused) {
    journal_.damaged("the prompt " + Quoted(prompt_) + " does not take the line recorded for it");
  }
  if (result == LineEditor::Result::kDone) {
    inRead_ = false;
    if (!replayed) journal_.record({"line", {prompt_, mirror_.text()}});
  }
  return key;
}

void JournalKeyboard::show(Screen& screen) {
  if (journal_.replaying()) return;
  // In a check this ends the replay before inner_, which may be null, is used.
  journal_.liveFromHere();
  inner_->show(screen);
}

bool JournalKeyboard::keyWaiting(int waitMs) {
  if (journal_.replaying()) return true;
  journal_.liveFromHere();
  return inner_ != nullptr && inner_->keyWaiting(waitMs);
}

void JournalKeyboard::beep() {
  // Unlike show(), this does not end a check; past the last entry it beeps if there is a keyboard.
  if (!journal_.replaying() && inner_ != nullptr) inner_->beep();
}

// ---- the clock -------------------------------------------------------------------------------

ClockDate JournalClock::date() {
  if (journal_.replaying()) {
    // WellFormed has checked the three numbers and their ranges, so atoi needs no error handling.
    // The order is month, day, year, as recorded below.
    const JournalEntry& e = journal_.take("date");
    return ClockDate{std::atoi(e.fields[0].c_str()), std::atoi(e.fields[1].c_str()),
                     std::atoi(e.fields[2].c_str())};
  }
  journal_.liveFromHere();
  const ClockDate d = inner_->date();
  journal_.record({"date", {std::to_string(d.month), std::to_string(d.day), std::to_string(d.year)}});
  return d;
}

ClockTime JournalClock::time() {
  if (journal_.replaying()) {
    const JournalEntry& e = journal_.take("time");
    return ClockTime{std::atoi(e.fields[0].c_str()), std::atoi(e.fields[1].c_str()),
                     std::atoi(e.fields[2].c_str())};
  }
  journal_.liveFromHere();
  const ClockTime t = inner_->time();
  journal_.record(
      {"time", {std::to_string(t.hours), std::to_string(t.minutes), std::to_string(t.seconds)}});
  return t;
}

// A notice replayed stands for no time at all.
void JournalClock::wait(double seconds) {
  if (journal_.replaying()) return;
  journal_.liveFromHere();
  inner_->wait(seconds);
}

// ---- the printer: documents --------------------------------------------------------------------

void JournalPrinter::beginDocument(std::string_view title) {
  title_ = std::string(title);
  lines_ = 0;
  state_ = State::kNone;
  if (journal_.replaying()) {
    // The outcome is looked up here but stays in the journal until the step where it happened, so
    // that clock readings made during the document are taken first.
    if (const JournalEntry* outcome = journal_.nextBesidesClock(); outcome != nullptr) {
      if ((outcome->tag != "printed" && outcome->tag != "printfault") ||
          outcome->fields[0] != title_) {
        journal_.damaged("the interview prints the " + title_ + " where the journal holds a " +
                         outcome->tag);
      }
      if (outcome->tag == "printed") {
        state_ = State::kReplayed;
        resend([&] { inner_->beginDocument(title); });
        return;
      }
      // Stage and line are copied, and the steps that follow compare against them to fail at the
      // same place. The inner printer sees nothing of such a document.
      state_ = State::kReplayedFault;
      faultStage_ = outcome->fields[1];
      faultLine_ = std::atoi(outcome->fields[2].c_str());
      if (faultStage_ == "begin") fault("begin");
      return;
    }
    // Interrupted before its outcome was known: the document is printed again, whole.
  }
  // Clock readings may still be left at this point; they go on being replayed while the document
  // itself goes to the real printer.
  journal_.liveFromHere();
  // Set before the call and left so when it throws, so that a following abandonDocument() reaches
  // the inner printer.
  state_ = State::kLive;
  try {
    inner_->beginDocument(title);
  } catch (const PrinterFault&) {
    recordFault("begin");
    throw;
  }
}

void JournalPrinter::writeLine(std::string_view line) {
  switch (state_) {
    case State::kReplayed:
      resend([&] { inner_->writeLine(line); });
      return;
    case State::kReplayedFault:
      // faultLine_ counts the lines that went through before the failure: with 2, the lines at 0
      // and 1 pass and the third one fails.
      if (faultStage_ == "line" && lines_ == faultLine_) fault("line");
      ++lines_;
      return;
    case State::kNone:
      // A line outside a document: replayed lines go nowhere, as for a document.
      if (journal_.replaying()) return;
      // A live line outside a document reaches the printer too, and state_ stays kNone.
      journal_.liveFromHere();
      [[fallthrough]];
    case State::kLive:
      try {
        inner_->writeLine(line);
      } catch (const PrinterFault&) {
        recordFault("line");
        throw;
      }
      // Counted after the printer took the line, so a fault records the number of lines before it.
      ++lines_;
      return;
  }
}

void JournalPrinter::endDocument() {
  const State state = state_;
  // Cleared first, so a second endDocument(), or an abandonDocument() after a good end, does
  // nothing. The two failing paths below put the state back before they throw.
  state_ = State::kNone;
  switch (state) {
    case State::kReplayed:
      resend([&] { inner_->endDocument(); });
      journal_.take("printed");
      return;
    case State::kReplayedFault:
      state_ = State::kReplayedFault;
      // Throws, so control does not run on into the next case. If the recorded failure belongs to
      // a line that was not reached, the stage differs and the journal is reported as damaged.
      fault("end");
    case State::kNone:
      return;
    case State::kLive:
      try {
        inner_->endDocument();
      } catch (const PrinterFault&) {
        state_ = State::kLive;
        recordFault("end");
        throw;
      }
      // Recorded after the printer has finished: a run interrupted before this finds no outcome
      // and prints the document again.
      journal_.record({"printed", {title_}});
      return;
  }
}

// Leaves no entry. After a replayed fault there is nothing to abandon, since the inner printer was
// not given the document.
void JournalPrinter::abandonDocument() {
  const State state = state_;
  state_ = State::kNone;
  if (state == State::kLive) inner_->abandonDocument();
  if (state == State::kReplayed) resend([&] { inner_->abandonDocument(); });
}

// The recorded failure comes again at the same step, so the printer trap goes the same way.
void JournalPrinter::fault(const char* stage) {
  // Taken at the failing step itself, so any clock readings recorded before it must have been
  // taken by now.
  const JournalEntry& e = journal_.take("printfault");
  if (e.fields[1] != stage) journal_.damaged("the " + title_ + " fails at another step");
  throw PrinterFault("the " + title_ + " failed here when it was first printed");
}

void JournalPrinter::recordFault(const char* stage) {
  journal_.record({"printfault", {title_, stage, std::to_string(lines_)}});
}

// A sink that makes its output anew each run gets the document again; a failure of it here is
// found again when the next document completes or the run ends.
void JournalPrinter::resend(const std::function<void()>& step) {
  // In a check nothing reaches the sink, and a sink that keeps its earlier output is not given the
  // document twice.
  if (!reprint_ || journal_.checking() || inner_ == nullptr) return;
  try {
    step();
  } catch (const PrinterFault&) {
  }
}

// ---- drive A: ----------------------------------------------------------------------------------

namespace {

DiskFault ReplayedFault(const JournalEntry& e) {
  return DiskFault(static_cast<DiskFault::Kind>(std::atoi(e.fields[0].c_str())),
                   "drive A: failed here when the file was first written");
}

// A data file already written: its lines go nowhere, and its commit takes the journal's entry
// (or gives the recorded failure at the step where it came).
class ReplayedFile : public DriveFile {
 public:
  // An empty stage matches no step, so the file runs through to commit() and takes "written"
  // there.
  ReplayedFile(Journal& journal, std::string stage, int line)
      : journal_(journal), stage_(std::move(stage)), line_(line) {}
  void writeLine(std::string_view) override {
    if (stage_ == "line" && lines_ == line_) fail("line");
    ++lines_;
  }
  void commit() override {
    if (stage_ == "commit") fail("commit");
    journal_.take("written");
  }

 private:
  [[noreturn]] void fail(const char* stage) {
    const JournalEntry& e = journal_.take("diskfault");
    if (e.fields[1] != stage) journal_.damaged("drive A: fails at another step");
    throw ReplayedFault(e);
  }
  Journal& journal_;
  std::string stage_;
  int line_;
  int lines_ = 0;
};

// Passes lines to the real file and records its outcome, not its lines. A file dropped without
// commit() or a fault leaves no entry, so a replay that ends there writes it again.
class RecordedFile : public DriveFile {
 public:
  RecordedFile(Journal& journal, std::unique_ptr<DriveFile> inner, std::string path)
      : journal_(journal), inner_(std::move(inner)), path_(std::move(path)) {}
  void writeLine(std::string_view line) override {
    try {
      inner_->writeLine(line);
    } catch (const DiskFault& e) {
      record(e, "line");
      throw;
    }
    ++lines_;
  }
  void commit() override {
    try {
      inner_->commit();
    } catch (const DiskFault& e) {
      record(e, "commit");
      throw;
    }
    // After the inner commit has returned, so "written" stands for a file that is in place.
    journal_.record({"written", {path_}});
  }

 private:
  void record(const DiskFault& e, const char* stage) {
    journal_.record(
        {"diskfault", {std::to_string(static_cast<int>(e.kind)), stage, std::to_string(lines_)}});
  }
  Journal& journal_;
  std::unique_ptr<DriveFile> inner_;
  std::string path_;
  int lines_ = 0;
};

}  // namespace

std::unique_ptr<DriveFile> JournalDrive::create(std::string_view path) {
  if (journal_.replaying()) {
    if (const JournalEntry* outcome = journal_.nextBesidesClock(); outcome != nullptr) {
      // The path must match as well; "written" for another path falls through to the damage report
      // below.
      if (outcome->tag == "written" && outcome->fields[0] == path) {
        return std::make_unique<ReplayedFile>(journal_, "", 0);
      }
      if (outcome->tag != "diskfault" || outcome->fields[1] == "list") {
        journal_.damaged("the interview writes the data file where the journal holds a " +
                         outcome->tag);
      }
      // A failed create has no later step, so its entry is taken at once. The other outcomes stay
      // for ReplayedFile to take.
      if (outcome->fields[1] == "create") throw ReplayedFault(journal_.take("diskfault"));
      return std::make_unique<ReplayedFile>(journal_, outcome->fields[1],
                                            std::atoi(outcome->fields[2].c_str()));
    }
    // Interrupted while it was written: written again, whole.
  }
  journal_.liveFromHere();
  std::unique_ptr<DriveFile> file;
  try {
    file = inner_->create(path);
  } catch (const DiskFault& e) {
    journal_.record({"diskfault", {std::to_string(static_cast<int>(e.kind)), "create", "0"}});
    throw;
  }
  return std::make_unique<RecordedFile>(journal_, std::move(file), std::string(path));
}

DirectoryListing JournalDrive::list(std::string_view path) {
  if (journal_.replaying()) {
    const JournalEntry* next = journal_.nextBesidesClock();
    // Looking ahead chooses between failure and listing, but take() still wants that entry next,
    // so an untaken clock reading before it is reported as damage.
    if (next != nullptr && next->tag == "diskfault") {
      const JournalEntry& e = journal_.take("diskfault");
      if (e.fields[1] != "list") journal_.damaged("drive A: fails at another step");
      throw ReplayedFault(e);
    }
    const JournalEntry& e = journal_.take("listing");
    DirectoryListing listing;
    listing.freeBytes = std::strtod(e.fields[0].c_str(), nullptr);
    listing.directory = e.fields[1];
    // WellFormed demands at least two fields, so begin() + 2 is valid; with exactly two the
    // listing has no entries.
    listing.entries.assign(e.fields.begin() + 2, e.fields.end());
    return listing;
  }
  journal_.liveFromHere();
  DirectoryListing listing;
  try {
    listing = inner_->list(path);
  } catch (const DiskFault& e) {
    journal_.record({"diskfault", {std::to_string(static_cast<int>(e.kind)), "list", "0"}});
    throw;
  }
  char free[40];
  // Seventeen significant digits bring a double back exactly through strtod, and the longest such
  // text, 24 characters, fits the buffer.
  std::snprintf(free, sizeof free, "%.17g", listing.freeBytes);
  JournalEntry entry{"listing", {free, listing.directory}};
  entry.fields.insert(entry.fields.end(), listing.entries.begin(), listing.entries.end());
  journal_.record(std::move(entry));
  return listing;
}

}  // namespace holventa
