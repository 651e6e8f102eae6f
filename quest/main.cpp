// holquest: the home-environment health questionnaire.
#include <cstdio>

#include "build_settings.h"
#include "console/cp437.h"
#include "console/drive.h"
#include "console/terminal.h"
#include "quest/interview.h"

namespace {

// Until the file printer sink of the summary report comes: each line appended to the printer
// file, UTF-8, CR LF.
class AppendingPrinterSink : public holventa::PrinterSink {
 public:
  void writeLine(std::string_view line) override {
    std::FILE* f = std::fopen(holventa::settings::kPrinterPath, "ab");
    if (f == nullptr) throw holventa::PrinterFault("printer not ready");
    const std::string bytes = holventa::Cp437ToUtf8(line) + "\r\n";
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !written) throw holventa::PrinterFault("printer not ready");
  }
};

}  // namespace

int main() {
  return holventa::RunOnTerminal("holquest", [](holventa::Console& c) {
    holventa::AnswerSheet sheet;
    AppendingPrinterSink printer;
    holventa::FolderDrive drive(holventa::settings::kDriveAPath);
    holventa::RunInterview(c, sheet, holventa::Devices{printer, drive});
  });
}
