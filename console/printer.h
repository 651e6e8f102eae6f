// The 80-column line printer. Text goes to the current line; a line that reaches column 80 gets
// its line end at once (so a line of exactly 80 characters is followed by an empty one); a tab
// writes blanks up to its column, ending the line first when it is already past it. Finished
// lines go to a sink, which may fail: every failure is a PrinterFault.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace holventa {

struct PrinterFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class PrinterSink {
 public:
  virtual ~PrinterSink() = default;
  // A printed document begins; `title` names it ("summary report"). A sink that prints whole
  // documents (a spooler's job, a page of its own) gathers the lines until endDocument().
  virtual void beginDocument(std::string_view title) { static_cast<void>(title); }
  // One finished line, code page 437, without its line end. Throws PrinterFault.
  virtual void writeLine(std::string_view line) = 0;
  // The document is complete: a sink that gathers lines hands them over now. Throws PrinterFault.
  virtual void endDocument() {}
  // The document in progress failed part-way: what was gathered of it is dropped, never printed.
  virtual void abandonDocument() {}
};

class Printer {
 public:
  static constexpr int kColumns = 80;

  explicit Printer(PrinterSink& sink) : sink_(sink) {}

  void text(std::string_view t);
  void line(std::string_view t = {});
  // The number format with one blank after it.
  void number(float x);
  void tab(int column);
  // One document (the summary report, a letter, the label) goes between these two.
  void beginDocument(std::string_view title) { sink_.beginDocument(title); }
  void endDocument() { sink_.endDocument(); }
  // Drops a line and a document in progress (the output of a failed attempt is abandoned).
  void abandon() {
    current_.clear();
    sink_.abandonDocument();
  }

 private:
  void endLine();

  PrinterSink& sink_;
  std::string current_;
};

}  // namespace holventa
