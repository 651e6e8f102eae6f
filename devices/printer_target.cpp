#include "devices/printer_target.h"

namespace holventa {
namespace {

constexpr std::string_view kSpooler = "cups";
constexpr std::string_view kPdf = "pdf:";

}  // namespace

std::string PrinterTargetForms(bool spooler, bool pdf) {
  std::string forms = "  PATH              a file (appended to), a character device or a named pipe\n";
  if (spooler) {
    forms += "  cups              the print spooler's default destination\n";
    forms += "  cups:QUEUE        the print spooler's queue QUEUE\n";
  }
  if (pdf) {
    forms += "  pdf:FILE          pages in the PDF file FILE, made when the run ends\n";
    forms += "                    (on Letter, or on A4 where LC_PAPER says so)\n";
  }
  if (spooler || pdf) {
    forms += "A PATH that starts with '/' or '.' is never taken for one of the other forms.\n";
  }
  return forms;
}

PrinterTarget ParsePrinterTarget(std::string_view target) {
  if (target.empty()) throw BadPrinterTarget("the printer target is empty");
  if (target.front() == '/' || target.front() == '.') {
    return {PrinterTarget::Kind::kPath, std::string(target)};
  }
  if (target == kSpooler) return {PrinterTarget::Kind::kSpooler, ""};
  if (target.substr(0, kSpooler.size() + 1) == "cups:") {
    const std::string_view queue = target.substr(kSpooler.size() + 1);
    if (queue.empty()) {
      throw BadPrinterTarget("'cups:' names no queue (write 'cups' for the default destination)");
    }
    // The spooler's own rule for a queue's name: printable, no blank, none of / \ # ? ' ".
    for (const char ch : queue) {
      const auto u = static_cast<unsigned char>(ch);
      if (u <= ' ' || u == 127 || std::string_view("/\\#?'\"").find(ch) != std::string_view::npos) {
        throw BadPrinterTarget("'" + std::string(queue) + "' is not the name of a print queue");
      }
    }
    return {PrinterTarget::Kind::kSpooler, std::string(queue)};
  }
  if (target.substr(0, kPdf.size()) == kPdf) {
    const std::string_view file = target.substr(kPdf.size());
    if (file.empty()) throw BadPrinterTarget("'pdf:' names no file");
    return {PrinterTarget::Kind::kPdf, std::string(file)};
  }
  return {PrinterTarget::Kind::kPath, std::string(target)};
}

}  // namespace holventa
