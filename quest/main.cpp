// holquest: the home-environment health questionnaire.
#include "build_settings.h"
#include "console/drive.h"
#include "devices/file_printer.h"
#include "devices/folder_drive.h"
#include "devices/terminal.h"
#include "quest/interview.h"

int main() {
  return holventa::RunOnTerminal("holquest", [](holventa::Console& c) {
    holventa::AnswerSheet sheet;
    holventa::FilePrinterSink printer(holventa::settings::kPrinterPath);
    holventa::FolderDrive drive(holventa::settings::kDriveAPath);
    holventa::RunInterview(c, sheet, holventa::Devices{printer, drive});
  });
}
