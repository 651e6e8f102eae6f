// hollab export over a store of many data files, side by side in one run with the floor of
// reading the same data files (cat of them all to /dev/null), warm caches both, for two kinds of
// data file: typical answers, and long random ones. For each kind it makes N distinct data files
// by holquest's writer, writes them to a folder and into an SQLite store (one transaction, for
// the set-up's sake), then times, best of three:
//   cat      find DIR -name '*.LRG' -print0 | xargs -0 cat >/dev/null   (the floor)
//   csv      hollab --store=STORE export >/dev/null
//   jsonl    hollab --store=STORE export --format=jsonl >/dev/null
// and the export's peak memory at N/10 and at N files (flat: the export streams). The kinds:
//   typical  answer sheets as interviews leave them (a menu's code, short texts), some 1 KB a file
//   random   the tests' random answer sheets: every text up to 255 characters of all of code
//            page 437, some 10 KB a file (ten times the bytes, two to three of UTF-8 for most)
//   lab_export [--files N] [--keep DIR] [--typical | --random]   (both kinds without either)
// Exit status 1 when an export of either kind takes more than three times its floor.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "lab/lab_test_files.h"
#include "quest/order/data_file_layout.h"
#include "store/sha256.h"
#include "store/store.h"

namespace fs = std::filesystem;

namespace {

struct Timed {
  double seconds = 0;
  long peakKiB = 0;
};

// Runs `command` under sh with its output to /dev/null: its wall time and the peak resident
// memory of its processes.
Timed Run(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", (command + " >/dev/null").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "lab_export: '%s' failed\n", command.c_str());
    std::exit(2);
  }
  return {seconds, usage.ru_maxrss};
}

Timed Best(const std::string& command) {
  Timed best = Run(command);
  for (int i = 0; i < 2; ++i) {
    const Timed t = Run(command);
    if (t.seconds < best.seconds) best = t;
  }
  return best;
}

// An answer sheet as interviews leave them: a menu's code (now and then none: a question not
// asked), free texts of up to 30 characters with an accented letter here and there, small
// numbers, the file's name and date in their shape.
holventa::AnswerSheet TypicalSheet(std::mt19937& random) {
  holventa::AnswerSheet s = holventa::RandomSheet(random);
  std::uniform_int_distribution<int> percent(0, 99), length(0, 30), letter(0, 27),
      number(0, 200);
  for (const holventa::LayoutLine& row : holventa::DataFileLayout()) {
    if (row.line <= 4) continue;
    if (std::string* text = holventa::TextOf(s, row)) {
      text->clear();
      if (percent(random) < 10) continue;
      if (!row.codes.empty()) {
        *text = row.codes[static_cast<size_t>(percent(random)) % row.codes.size()].code;
        continue;
      }
      for (int i = length(random); i > 0; --i) {
        const int l = letter(random);
        *text += l == 26 ? ' ' : l == 27 ? '\x82' : static_cast<char>('A' + l);
      }
    } else if (float* value = holventa::NumberOf(s, row)) {
      *value = static_cast<float>(number(random)) / (percent(random) < 20 ? 2.0f : 1.0f);
    }
  }
  return s;
}

// The store and the folder of `n` data files.
void Make(const fs::path& dir, const fs::path& store, int n, bool randomTexts) {
  fs::create_directories(dir);
  holventa::Store::Open(store.string());  // the schema
  sqlite3* db = nullptr;
  sqlite3_open(store.c_str(), &db);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO holventa_files (digest, received, origin, source, data) "
                     "VALUES (?, '2027-01-01T00:00:00Z', 'disk', ?, ?)",
                     -1, &insert, nullptr);
  std::mt19937 random(1);
  for (int i = 0; i < n; ++i) {
    const std::string bytes = holventa::DataFileBytes(randomTexts ? holventa::RandomSheet(random) : TypicalSheet(random));
    char name[32];
    std::snprintf(name, sizeof name, "F%07d.LRG", i);
    std::ofstream(dir / name, std::ios::binary) << bytes;
    const std::string digest = holventa::Sha256Hex(bytes);
    sqlite3_bind_text(insert, 1, digest.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, name, -1, SQLITE_TRANSIENT);
    sqlite3_bind_blob(insert, 3, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

struct Round {
  Timed small, floor, csv, jsonl;
  double megabytes = 0;
};

// The figures of one kind of data file: its own files and store, and its own floor.
Round Measure(const fs::path& root, int files, bool randomTexts) {
  const std::string hollab = HOLLAB_BINARY;
  Round r;
  for (const int n : {files / 10, files}) {
    const fs::path dir = root / ("files-" + std::to_string(n)),
                   store = root / (std::to_string(n) + ".store");
    if (!fs::exists(store)) Make(dir, store, n, randomTexts);
    const std::string export_ = hollab + " --store=" + store.string() + " export";
    Run(export_);  // warm
    if (n != files) {
      r.small = Best(export_);
      continue;
    }
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
      r.megabytes += static_cast<double>(e.file_size()) / 1e6;
    }
    r.floor = Best("find " + dir.string() + " -name '*.LRG' -print0 | xargs -0 cat");
    r.csv = Best(export_);
    r.jsonl = Best(export_ + " --format=jsonl");
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  int files = 100000;
  std::string keep;
  bool typical = true, randomTexts = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--random") typical = false;
    if (a == "--typical") randomTexts = false;
    if (a == "--files" && i + 1 < argc) files = std::atoi(argv[++i]);
    if (a == "--keep" && i + 1 < argc) keep = argv[++i];
  }
  const fs::path root = keep.empty() ? fs::temp_directory_path() / ("lab-export-" +
                                                                     std::to_string(getpid()))
                                     : fs::path(keep);
  std::printf("lab_export: %d data files and a tenth of them\n", files);
  bool within = true;
  for (const bool random : {false, true}) {
    if (random ? !randomTexts : !typical) continue;
    const Round r = Measure(root / (random ? "random" : "typical"), files, random);
    std::printf("\n%s data files:\n", random ? "random" : "typical");
    std::printf("%-8s %10s %10s %12s\n", "", "seconds", "x floor", "peak KiB");
    std::printf("%-8s %10.3f %10s %12s   (%d files, %.1f MB)\n", "cat", r.floor.seconds, "1.00",
                "-", files, r.megabytes);
    std::printf("%-8s %10.3f %10.2f %12ld\n", "csv", r.csv.seconds,
                r.csv.seconds / r.floor.seconds, r.csv.peakKiB);
    std::printf("%-8s %10.3f %10.2f %12ld\n", "jsonl", r.jsonl.seconds,
                r.jsonl.seconds / r.floor.seconds, r.jsonl.peakKiB);
    std::printf("%-8s %10.3f %10s %12ld   (%d files)\n", "csv/10", r.small.seconds, "",
                r.small.peakKiB, files / 10);
    within = within && r.csv.seconds <= 3 * r.floor.seconds &&
             r.jsonl.seconds <= 3 * r.floor.seconds;
  }
  if (keep.empty()) fs::remove_all(root);
  return within ? 0 : 1;
}
