// A run of the order path for tests: a scripted console whose keyboard also keeps the screens
// that stood for a while, a printer that keeps its lines, drive A: in memory, and an answer
// sheet as the interview leaves it.
#pragma once

#include <string>
#include <vector>

#include "console/console.h"
#include "console/drive.h"
#include "console/printer.h"
#include "quest/sheet/answer_sheet.h"
#include "testing/console_fixture.h"
#include "testing/fake_drive.h"
#include "testing/fake_printer_sink.h"
#include "testing/scripted_clock.h"
#include "testing/scripted_keyboard.h"

namespace holventa {

// Keeps a copy of every screen that is shown without a read (a notice that stands a while).
class WatchingKeyboard : public ScriptedKeyboard {
 public:
  void show(Screen& s) override { shown.push_back(s); }
  std::vector<Screen> shown;
};

struct OrderRun {
  Screen screen;
  WatchingKeyboard keys;
  ScriptedClock clock;
  Console console{screen, keys, clock};
  AnswerSheet sheet;
  FakePrinterSink paper;
  Printer printer{paper};
  FakeDrive drive;

  // `framed`: the screen as the interview leaves it; a run of the whole interview draws the frame
  // itself.
  explicit OrderRun(bool framed = true) {
    if (framed) console.screenFrame();
    sheet.fullName = "JOHN SMITH";
    sheet.streetAddress = "12 MAIN STREET";
    sheet.city = "MONTREAL";
    sheet.stateOrProvince = "QUEBEC";
    sheet.postalCode = "H3C 3J7";
    sheet.country = "Canada";
    sheet.dataFileName = "JOM70501.LRG";
    sheet.todayDate = "10-05-1991";
    sheet.reportPrice = "$46 dollars Can. ";
  }
  void type(const std::vector<std::string>& lines) {
    for (const std::string& l : lines) keys.type(l);
  }
  // The question window as the user saw it when the n-th typed line (from 0) began.
  std::vector<std::string> windowAtLine(size_t n) const {
    return ConsoleFixture::Rows(keys.screenAtLine(n), 6, 20);
  }
  std::vector<std::string> screenAtLine(size_t n) const {
    return ConsoleFixture::Rows(keys.screenAtLine(n), 1, 25);
  }
};

}  // namespace holventa
