// A printer that makes pages: the run's printed documents go into one PDF file, each document from
// a new page, as a line printer on continuous paper would have put them: 66 lines a page at 6 lines
// to the inch, in a monospace font whose pitch makes the page 90 columns wide, so that the 80
// columns of a line stand between margins of 5 blank columns, on US Letter or on A4. Every code
// page 437 character shows as its glyph, and the text stays selectable and searchable (cairo's PDF
// surface with the font embedded, pango for the text).
//
// The pages are made when a document ends: every document completed so far is written afresh to a
// temporary file beside the target and flushed to the disk, so a folder that is missing or
// read-only, or a disk that is full, is a PrinterFault at that moment and the printer trap can
// start the document over. finish() (at the end of the run) renames the last such file into place:
// an interrupted run never leaves a broken PDF over a good one, and a run that printed nothing
// leaves no file at all.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "devices/printer_target.h"

namespace holventa {

struct Paper {
  const char* name;
  double widthPt, heightPt;  // 72 points to the inch
};
inline constexpr Paper kLetter{"Letter", 612.0, 792.0};
inline constexpr Paper kA4{"A4", 210.0 / 25.4 * 72.0, 297.0 / 25.4 * 72.0};

// The paper of a locale's LC_PAPER size in millimetres: A4 for 210 x 297, Letter for any other.
Paper PaperForSize(int widthMm, int heightMm);
// The paper that LC_PAPER of the environment names; Letter when the locale cannot be loaded.
Paper PaperFromLocale();

class PdfPrinterSink : public DevicePrinterSink {
 public:
  static constexpr int kLinesPerPage = 66;
  static constexpr double kLinePitchPt = 12.0;  // 6 lines to the inch
  static constexpr int kMarginColumns = 5;      // left and right: 80 + 10 columns to the width
  // The width of one column on `paper`, in points.
  static double pitch(const Paper& paper) {
    return paper.widthPt / (Printer::kColumns + 2 * kMarginColumns);
  }

  // How the pages' bytes are written to their file: write(2)'s arguments and answer.
  using PagesWrite = ssize_t (*)(int fd, const void* data, size_t size);

  // `write`: write(2) itself, or, in the tests, a stand-in that fails on cue.
  explicit PdfPrinterSink(std::string path, Paper paper = PaperFromLocale(),
                          PagesWrite write = &::write);
  // Finishes the run when finish() has not been called.
  ~PdfPrinterSink() override;
  PdfPrinterSink(const PdfPrinterSink&) = delete;
  PdfPrinterSink& operator=(const PdfPrinterSink&) = delete;

  // A document begun while another is open completes that one first; lines written outside any
  // document form one of their own.
  void beginDocument(std::string_view title) override;
  void writeLine(std::string_view line) override;
  void endDocument() override;
  void abandonDocument() override;

  // The run is over: the pages go into place (a document still open is completed first). Later
  // calls do nothing.
  void finish() override;
  // After finish(): the file and its number of pages ("/home/ann/run.pdf (3 pages)"), or where
  // the pages are when they could not be put in place. Empty when nothing was printed.
  std::string pagesWentTo() const override { return wentTo_; }
  bool makesItsOutputAnew() const override { return true; }

  // The pages completed so far.
  int pages() const;

 private:
  struct Document {
    std::string title;
    std::vector<std::string> lines;  // code page 437
  };
  // Writes every completed document and `extra` to a new temporary file; throws PrinterFault.
  void writeTemporary(const Document& extra);
  void dropTemporary();
  void keepElsewhere(const std::string& temporary, const std::string& why);

  std::string path_;
  std::string absolutePath_;      // for the user: the path as it was when the sink was made
  std::string workingDirectory_;  // when the sink was made
  Paper paper_;
  PagesWrite write_;
  std::vector<Document> done_;
  Document open_;
  bool isOpen_ = false;
  std::string temporary_;  // the file holding the pages of done_, or empty
  bool finished_ = false;
  bool toldNoFont_ = false;
  std::string wentTo_;
};

}  // namespace holventa
