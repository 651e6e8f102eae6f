// holquest: the home-environment health questionnaire.
#include "build_settings.h"
#include "console/drive.h"
#include "devices/folder_drive.h"
#include "devices/printer_target.h"
#include "devices/terminal.h"
#include "quest/interview.h"

int main() {
  const auto printer =
      holventa::OpenPrinterTarget(holventa::ParsePrinterTarget(holventa::settings::kPrinterPath));
  holventa::FolderDrive drive(holventa::settings::kDriveAPath);
  return holventa::RunOnTerminal("holquest", [&](holventa::Console& c) {
    holventa::AnswerSheet sheet;
    holventa::RunInterview(c, sheet, holventa::Devices{*printer, drive});
  });
}
