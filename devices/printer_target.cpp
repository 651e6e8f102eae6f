/*
 * Turns the printer option's text into a kind and a value by its prefix alone, lists the accepted
 * forms for the help, and tells why a PDF target could never be written. Parsing looks at nothing
 * on disk; only the PDF check does, and it expects a target that parsing has already accepted.
 */
#include "devices/printer_target.h"

#include <sys/stat.h>

namespace holventa {
namespace {

constexpr std::string_view kSpooler = "cups";
// Holds its colon, unlike the spooler's word, which is also a whole target by itself: a bare "pdf"
// is a path.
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
    forms += "                    (on A4 in the C locale and where LC_PAPER is A4, on US\n";
    forms += "                    Letter in the others)\n";
  }
  if (spooler || pdf) {
    forms += "A PATH that starts with '/' or '.' is never taken for one of the other forms.\n";
  }
  return forms;
}

PrinterTarget ParsePrinterTarget(std::string_view target) {
  if (target.empty()) throw BadPrinterTarget("the printer target is empty");
  // Must come before the prefix tests, so that "./cups:x" stays a path.
  if (target.front() == '/' || target.front() == '.') {
    return {PrinterTarget::Kind::kPath, std::string(target)};
  }
  if (target == kSpooler) return {PrinterTarget::Kind::kSpooler, ""};
  // The colon is part of the match: "cups:Office" gives the queue "Office", while "cupsfile" falls
  // through to a path.
  if (target.substr(0, kSpooler.size() + 1) == "cups:") {
    const std::string_view queue = target.substr(kSpooler.size() + 1);
    if (queue.empty()) {
      throw BadPrinterTarget("'cups:' names no queue (write 'cups' for the default destination)");
    }
    // The spooler's own rule for a queue's name: printable, no blank, none of / \ # ? ' ".
    for (const char ch : queue) {
      // Where char is signed, a UTF-8 byte is negative and would count as a control character
      // below; unsigned, it passes.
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

std::string PdfTargetRefusal(const PrinterTarget& target) {
  if (target.kind != PrinterTarget::Kind::kPdf) return "";
  struct stat st {};
  // lstat looks at a link itself, so a link to a folder is accepted.
  if (::lstat(target.value.c_str(), &st) != 0) {
    // back() needs a non-empty value, which the parser ensures by refusing "pdf:" alone. With
    // nothing at the name, "pdf:out/" is refused and "pdf:out" accepted.
    return target.value.back() == '/' ? "pdf:" + target.value + " names a folder, not a file" : "";
  }
  const char* what = S_ISREG(st.st_mode) || S_ISLNK(st.st_mode) ? nullptr
                     : S_ISDIR(st.st_mode)                      ? "a folder"
                     : S_ISCHR(st.st_mode)                      ? "a character device"
                     : S_ISBLK(st.st_mode)                      ? "a block device"
                     : S_ISFIFO(st.st_mode)                     ? "a named pipe"
                     : S_ISSOCK(st.st_mode)                     ? "a socket"
                                                                : "not a regular file";
  if (what == nullptr) return "";
  return "pdf:" + target.value + " is " + what + ", not a file for the pages";
}

}  // namespace holventa
