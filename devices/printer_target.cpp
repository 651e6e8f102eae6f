#include "devices/printer_target.h"

namespace holventa {
namespace {

constexpr std::string_view kSpooler = "cups";
constexpr std::string_view kPdf = "pdf:";

}  // namespace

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
