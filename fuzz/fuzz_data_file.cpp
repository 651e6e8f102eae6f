// The laboratory's reader of data files. Whatever the bytes (a file cut short, damaged, of
// another kind), the reader ends and tells the faults in the order of the lines, each on a line
// that exists (1 to 203), with what was expected and what stands there. A file it reads as good
// is 202 lines of CR LF that join back into the very bytes read, and holquest's writer, given the
// answer sheet the reader makes of it, writes those bytes again: reader and writer agree.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/clock.h"
#include "fuzz/fuzz_check.h"
#include "lab/data_file_reader.h"
#include "quest/order/data_file_format.h"

namespace {

// The time of day that line 4 holds, given back when the writer reads the clock.
class FileClock : public holventa::Clock {
 public:
  explicit FileClock(const std::string& line) : line_(line) {}
  holventa::ClockDate date() override { return {}; }
  holventa::ClockTime time() override {
    return {std::stoi(line_.substr(0, 2)), std::stoi(line_.substr(3, 2)),
            std::stoi(line_.substr(6, 2))};
  }
  void wait(double) override {}

 private:
  std::string line_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const holventa::DataFileReading r = holventa::ReadDataFile(bytes);
  int last = 0;
  for (const holventa::LineFault& f : r.faults) {
    FUZZ_CHECK(f.line > last && f.line <= 203);
    FUZZ_CHECK(!f.expected.empty() && f.found.size() >= 2);
    last = f.line;
  }
  FUZZ_CHECK(r.lines.size() <= 202);
  if (!r.good()) return 0;
  FUZZ_CHECK(r.lines.size() == 202);
  std::string joined;
  for (const std::string& line : r.lines) joined += line + "\r\n";
  FUZZ_CHECK(joined == bytes);
  const holventa::AnswerSheet sheet = holventa::SheetOf(r);
  FileClock clock(r.lines[3]);
  std::string written;
  for (int n = 1; n <= holventa::kDataFileLines; ++n) {
    written += holventa::DataFileLine(n, sheet, clock) + "\r\n";
  }
  FUZZ_CHECK(written == bytes);
  return 0;
}
