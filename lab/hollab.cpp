/*
 * Runs one command line: the arguments are parsed into a Command, what is not taken is refused
 * with status 2, and the store is opened for every command but check. Named files and folders are
 * spread into paths, read whole with a size limit and judged by ReadDataFile before anything is
 * added to the store. Results go to the caller's out and complaints to err, or an export goes to a
 * file of its own. A Failure over one file is caught inside the loops of check and import, so the
 * next file is still tried; elsewhere it ends the run with status 1, as a StoreError does.
 */
#include "lab/hollab.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "build_settings.h"
#include "lab/data_file_reader.h"
#include "lab/export.h"
#include "quest/order/data_file_layout.h"
#include "store/store.h"

namespace holventa {
namespace {

constexpr std::string_view kUsage =
    "Usage: hollab [--store=STORE] COMMAND [ARGUMENT...]\n"
    "The laboratory's side of HOLVENTA: personal data files checked, kept in a store, exported.\n"
    "\n"
    "  check FILE|DIR...     read each data file strictly; say ok, or every line that does not\n"
    "                        fit (a folder: its .LRG files)\n"
    "  import FILE|DIR...    put the good files into the store, each once\n"
    "  list                  the files in the store, one a line\n"
    "  show ID               every field of a file, with its name and meaning\n"
    "  erase ID              remove a person's data file from the store, whole\n"
    "  export [--format=csv|jsonl] [--codebook=FILE] [--output=FILE]\n"
    "                        one row a data file, one column a field\n"
    "\n"
    "  --store=FILE          the store in an SQLite file (made 0600 when missing)\n"
    "  --store=postgresql://...   the store in a PostgreSQL database\n"
    "  --help, --version\n";

// Thrown when a file cannot be read or written, its text beginning with the path. It does not
// derive from std::exception, so a handler for that would not catch it.
struct Failure {
  std::string what;
};

// An output file of the user's alone: made or emptied, 0600, never through a link.
class FileOutput final : public Output {
 public:
  explicit FileOutput(const std::string& path) : path_(path) {
    // With O_NOFOLLOW a link as the last part of the path makes open fail with ELOOP, which gets
    // words of its own below.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      throw Failure{path + ": " + (errno == ELOOP ? "a symbolic link" : std::strerror(errno))};
    }
    struct stat st {};
    // The mode given to open counts only for a file it makes, so one that was there with 0777
    // becomes 0600 only by this fchmod. The descriptor is closed by hand, as a destructor does not
    // run when its constructor throws.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || ::fchmod(fd_, 0600) != 0) {
      ::close(fd_);
      throw Failure{path + ": not a regular file of the user's"};
    }
  }
  // Does not flush: bytes still in the buffer are lost unless close() came first. flush() can
  // throw, which a destructor must not let out.
  ~FileOutput() override {
    if (fd_ >= 0) ::close(fd_);
  }
  void write(std::string_view bytes) override {
    // Rows gather until 1 MiB (1u << 20) is waiting; the rest goes out only with flush() or
    // close().
    buffer_ += bytes;
    if (buffer_.size() >= (1u << 20)) flush();
  }
  void flush() {
    // write may take fewer bytes than offered, so `at` moves on by what was taken. A signal's
    // interruption is tried again, and a write of nothing counts as a failure, since the loop
    // might never end.
    for (size_t at = 0; at < buffer_.size();) {
      const ssize_t n = ::write(fd_, buffer_.data() + at, buffer_.size() - at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw Failure{path_ + ": " + std::strerror(errno)};
      at += static_cast<size_t>(n);
    }
    buffer_.clear();
  }
  void close() {
    flush();
    // Some errors of writing show only when the data is forced to the disk, so success is not
    // reported before this. EINVAL is let pass: it means the file cannot be synced at all.
    if (::fsync(fd_) != 0 && errno != EINVAL) throw Failure{path_ + ": " + std::strerror(errno)};
    if (::close(fd_) != 0) throw Failure{path_ + ": " + std::strerror(errno)};
    // Tells the destructor that nothing is left to close; the old number may soon belong to
    // another file.
    fd_ = -1;
  }
  // Takes away what a failed export wrote.
  void discard() {
    ::close(fd_);
    fd_ = -1;
    ::unlink(path_.c_str());
  }

 private:
  std::string path_, buffer_;
  int fd_ = -1;
};

// The bytes of a file to check: at most one byte beyond the largest data file. Refused: what is
// no regular file (a FIFO would never end).
std::string ReadDataFileBytes(const std::string& path) {
  // O_NONBLOCK lets the open of a FIFO without a writer return at once instead of waiting, so that
  // the check below can refuse it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw Failure{path + ": " + std::strerror(errno)};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw Failure{path + ": not a regular file"};
  }
  // The one byte more makes an oversized file show: cut at exactly kLargestDataFile, its beginning
  // could be taken for a whole file.
  std::string bytes(kLargestDataFile + 1, '\0');
  size_t have = 0;
  while (have < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The reason is copied before close, which may change errno.
      const std::string why = std::strerror(errno);
      ::close(fd);
      throw Failure{path + ": " + why};
    }
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  ::close(fd);
  // Cuts off the zero bytes the buffer was filled with beyond the end of the file.
  bytes.resize(have);
  return bytes;
}

bool EndsWithLrg(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  // The unsigned char matters: toupper is undefined for the negative values a signed char can
  // give.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::toupper(c); });
  return ext == ".LRG";
}

// The files named: a file as itself, a folder as its regular .LRG files (in any letter case, in
// the order of their names; links passed over).
std::vector<std::string> FilesOf(const std::vector<std::string>& named, Output& err, bool& bad) {
  std::vector<std::string> files;
  for (const std::string& n : named) {
    struct stat st {};
    // stat follows links, so a link to a folder counts as the folder. A path that cannot be looked
    // up is kept as a file, so the error comes when it is read, in its turn among the others.
    if (::stat(n.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      files.push_back(n);
      continue;
    }
    DIR* dir = ::opendir(n.c_str());
    if (dir == nullptr) {
      err.write(n + ": " + std::strerror(errno) + "\n");
      // `bad` is only ever set here, so the caller starts it as false and a later good folder does
      // not clear it.
      bad = true;
      continue;
    }
    std::vector<std::string> inside;
    while (const dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      if (!EndsWithLrg(name)) continue;
      // "disk" and "disk/" both give disk/A.LRG.
      const std::string path = n + (n.ends_with('/') ? "" : "/") + name;
      struct stat es {};
      // lstat looks at the entry itself, so a link shows as a link. A FIFO in a folder is passed
      // over silently too, while one named on the command line is reported.
      if (::lstat(path.c_str(), &es) == 0 && S_ISREG(es.st_mode)) inside.push_back(path);
    }
    ::closedir(dir);
    if (inside.empty()) {
      err.write(n + ": no data file (.LRG) in the folder\n");
      bad = true;
    }
    // readdir gives no set order; sorting makes import number the files by name. The order is by
    // bytes, capitals first, and within one folder, so the arguments keep their own order.
    std::sort(inside.begin(), inside.end());
    files.insert(files.end(), inside.begin(), inside.end());
  }
  return files;
}

// One line a fault, as in BAD.LRG:14: expected ..., found ...; nothing is written for a good
// reading.
void WriteFaults(const std::string& path, const DataFileReading& r, Output& out) {
  for (const LineFault& f : r.faults) {
    out.write(path + ":" + std::to_string(f.line) + ": expected " + f.expected + ", found " +
              f.found + "\n");
  }
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Digits only, so signs and blanks are refused. At most 18 of them: 999999999999999999 still fits
// a long long, so stoll cannot throw.
std::optional<long long> IdOf(const std::string& text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return std::stoll(text);
}

// An empty store, codebook or output means that it was not named; "--output=" with nothing after
// it is the same as no option.
struct Command {
  std::string name, store, format = "csv", codebook, output;
  std::vector<std::string> operands;
};

int Check(const Command& c, Output& out, Output& err) {
  bool bad = false;
  for (const std::string& path : FilesOf(c.operands, err, bad)) {
    try {
      const DataFileReading r = ReadDataFile(ReadDataFileBytes(path));
      if (r.good()) {
        out.write(path + ": ok\n");
      } else {
        // Faults go to out, being the answer asked for; a file that cannot be read goes to err.
        // Either makes the status 1.
        WriteFaults(path, r, out);
        bad = true;
      }
    } catch (const Failure& f) {
      err.write(f.what + "\n");
      bad = true;
    }
  }
  return bad ? 1 : 0;
}

int Import(const Command& c, Store& store, Output& out, Output& err) {
  bool bad = false;
  for (const std::string& path : FilesOf(c.operands, err, bad)) {
    try {
      Arrival a;
      a.origin = Origin::kDisk;
      a.source = BaseName(path);
      a.data = ReadDataFileBytes(path);
      // The bytes judged are the very ones added below; reading the file a second time could bring
      // others.
      const DataFileReading r = ReadDataFile(a.data);
      if (!r.good()) {
        WriteFaults(path, r, out);
        out.write(path + ": refused, not imported\n");
        bad = true;
        continue;
      }
      const Added added = store.add(a);
      // A file that is already there is no fault: it is named with its old id and the status stays
      // 0.
      out.write(path + (added.already ? ": already in the store as " : ": imported as ") +
                std::to_string(added.id) + (added.already ? ", skipped\n" : "\n"));
    } catch (const Failure& f) {
      // Only a Failure is caught, so a StoreError leaves the loop and ends the import.
      err.write(f.what + "\n");
      bad = true;
    }
  }
  return bad ? 1 : 0;
}

int List(Store& store, Output& out) {
  out.write("ID\tRECEIVED\tORIGIN\tFILE\tNAME\tCITY\n");
  store.forEach([&](const StoredFile& f) {
    const DataFileReading r = ReadDataFile(f.data);
    // Lines count from 1 and the vector from 0. A stored file with too few lines gives an empty
    // cell, not a read past the end.
    auto line = [&](int n) {
      return static_cast<size_t>(n) <= r.lines.size()
                 ? TextAsUtf8(r.lines[static_cast<size_t>(n - 1)])
                 : std::string();
    };
    out.write(std::to_string(f.id) + "\t" + f.received + "\t" + OriginName(f.origin) + "\t" +
              line(2) + "\t" + line(5) + "\t" + line(7) + "\n");
  });
  return 0;
}

int Show(const Command& c, Store& store, Output& out, Output& err) {
  // No operand or several become an empty text, which IdOf refuses, so they share the message for
  // what is no number.
  const std::optional<long long> id = IdOf(c.operands.size() == 1 ? c.operands[0] : "");
  if (!id) {
    err.write("hollab show: one ID, a number that hollab list shows\n");
    return 2;
  }
  const std::optional<StoredFile> f = store.get(*id);
  if (!f) {
    err.write("hollab show: no data file " + std::to_string(*id) + " in the store\n");
    return 1;
  }
  out.write("id: " + std::to_string(f->id) + "\nreceived: " + f->received +
            "\norigin: " + OriginName(f->origin) + "\nsource: " + f->source + "\n");
  if (f->origin == Origin::kWeb) {
    out.write("consent: " + f->consent + "\nprinted pages: " + std::to_string(f->pages.size()) +
              " bytes (PDF)\n");
  }
  out.write("\n");
  const DataFileReading r = ReadDataFile(f->data);
  for (const LayoutLine* row : DataFileFields()) {
    // A file that was cut is shown as far as its lines go; its faults follow after the fields.
    if (static_cast<size_t>(row->line) > r.lines.size()) break;
    const std::string& raw = r.lines[static_cast<size_t>(row->line - 1)];
    // The line " 45 " is shown as 45, the text ALICE in quotes; a menu's code gets its meaning
    // after it, as in "Y" (Yes).
    std::string value = row->kind == LineKind::kNumber ? PlainDecimal(raw) : Shown(raw, 255);
    if (const std::string_view meaning = CodeMeaning(*row, raw); !meaning.empty()) {
      value += " (" + std::string(meaning) + ")";
    }
    std::string lineNo = std::to_string(row->line);
    // Right-aligns to three places: 5 gets two blanks, 194 none. Without the min, a longer number
    // would make the unsigned difference wrap round to a huge count.
    lineNo.insert(0, 3 - std::min<size_t>(3, lineNo.size()), ' ');
    std::string name(row->name);
    // The max keeps a name longer than 28 whole, since resize would cut it.
    name.resize(std::max<size_t>(name.size(), 28), ' ');
    out.write(lineNo + "  " + name + value + "\n     " + std::string(row->question) + "\n");
  }
  if (!r.good()) {
    out.write("\nThe stored file does not read as a data file:\n");
    WriteFaults("stored file " + std::to_string(f->id), r, out);
    return 1;
  }
  return 0;
}

int Erase(const Command& c, Store& store, Output& out, Output& err) {
  const std::optional<long long> id = IdOf(c.operands.size() == 1 ? c.operands[0] : "");
  if (!id) {
    err.write("hollab erase: one ID, a number that hollab list shows\n");
    return 2;
  }
  if (!store.erase(*id)) {
    err.write("hollab erase: no data file " + std::to_string(*id) + " in the store\n");
    return 1;
  }
  out.write("erased " + std::to_string(*id) +
            ": the data file, with its printed pages and consent where it had them, is gone "
            "from the store\n");
  return 0;
}

int Export(const Command& c, Store& store, Output& out, Output& err) {
  if (!c.operands.empty()) {
    err.write("hollab export: no operands; --output=FILE names where it goes\n");
    return 2;
  }
  ExportFormat f;
  // The format is settled before any file is opened, so a wrong one leaves an existing output as
  // it was.
  if (c.format == "csv") {
    f = ExportFormat::kCsv;
  } else if (c.format == "jsonl") {
    f = ExportFormat::kJsonLines;
  } else {
    err.write("hollab export: --format is csv or jsonl\n");
    return 2;
  }
  if (!c.codebook.empty()) {
    // The codebook is finished and closed before the rows begin, and it stays when the export
    // fails later.
    FileOutput book(c.codebook);
    book.write(Codebook(f));
    book.close();
  }
  std::optional<FileOutput> file;
  if (!c.output.empty()) file.emplace(c.output);
  Output& to = file ? static_cast<Output&>(*file) : out;
  bool bad = false;
  try {
    to.write(ExportHeader(f));
    std::string row;
    store.forEach([&](const StoredFile& stored) {
      row.clear();
      if (ExportRow(f, stored, row)) {
        to.write(row);
      } else {
        err.write("hollab export: stored file " + std::to_string(stored.id) +
                  " does not read as a data file: left out (hollab show " +
                  std::to_string(stored.id) + ")\n");
        // One unreadable file does not stop the export: the others are written, but the status
        // becomes 1.
        bad = true;
      }
    });
    // Closing belongs inside the try, because the last buffered rows are written here and can
    // still fail.
    if (file) file->close();
  } catch (...) {
    // Half an export could pass for a whole one, so the file is removed whatever was thrown, and
    // the error goes on to RunHollab.
    if (file) file->discard();
    throw;
  }
  return bad ? 1 : 0;
}

}  // namespace

int RunHollab(const std::vector<std::string>& args, Output& out, Output& err) {
  Command c;
  for (const std::string& a : args) {
    // Matches an option with its value in the same argument. Given twice, the last one counts.
    auto value = [&](std::string_view option, std::string& into) {
      if (!a.starts_with(option)) return false;
      into = a.substr(option.size());
      return true;
    };
    if (a == "--help") {
      out.write(kUsage);
      return 0;
    }
    if (a == "--version") {
      out.write(std::string("hollab (HOLVENTA) ") + settings::kVersion + "\n");
      return 0;
    }
    if (value("--store=", c.store) || value("--format=", c.format) ||
        value("--codebook=", c.codebook) || value("--output=", c.output)) {
      continue;
    }
    // A lone "-" is an ordinary argument. A file whose name begins with a dash has to be given as
    // ./-A.LRG.
    if (a.starts_with("-") && a != "-") {
      err.write("hollab: unknown option " + a + "\n" + std::string(kUsage));
      return 2;
    }
    // The first plain argument is the command, so options may stand before or after it.
    if (c.name.empty()) {
      c.name = a;
    } else {
      c.operands.push_back(a);
    }
  }
  static constexpr std::string_view kCommands[] = {"check", "import", "list",
                                                   "show",  "erase",  "export"};
  // An empty name is not in the list either, so a missing command is caught here with the unknown
  // ones.
  if (std::find(std::begin(kCommands), std::end(kCommands), c.name) == std::end(kCommands)) {
    err.write((c.name.empty() ? std::string("hollab: no command\n")
                              : "hollab: unknown command " + c.name + "\n") +
              std::string(kUsage));
    return 2;
  }
  if ((c.name == "check" || c.name == "import") && c.operands.empty()) {
    err.write("hollab " + c.name + ": name the data files or folders\n");
    return 2;
  }
  if ((c.name == "list") && !c.operands.empty()) {
    err.write("hollab list: no operands\n");
    return 2;
  }
  try {
    // Comes before the demand for a store, since checking needs none; one named with it is not
    // opened.
    if (c.name == "check") return Check(c, out, err);
    if (c.store.empty()) {
      err.write("hollab " + c.name +
                ": no store named: --store=FILE or --store=postgresql://...\n");
      return 2;
    }
    const std::unique_ptr<Store> store = Store::Open(c.store);
    if (c.name == "import") return Import(c, *store, out, err);
    if (c.name == "list") return List(*store, out);
    if (c.name == "show") return Show(c, *store, out, err);
    if (c.name == "erase") return Erase(c, *store, out, err);
    return Export(c, *store, out, err);
  } catch (const StoreError& e) {
    err.write(std::string("hollab: ") + e.what() + "\n");
  } catch (const Failure& f) {
    err.write("hollab: " + f.what + "\n");
  }
  return 1;
}

}  // namespace holventa
