#include "devices/pdf_printer.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <pango/pangocairo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

#include "console/cp437.h"

namespace holventa {
namespace {

// DejaVu Sans Mono holds every glyph of code page 437; fontconfig's monospace stands in for it on
// a machine without it.
constexpr const char* kFont = "DejaVu Sans Mono, monospace";

template <typename T, void (*Free)(T*)>
struct Freer {
  void operator()(T* p) const { Free(p); }
};
void UnrefLayout(PangoLayout* p) {
  g_object_unref(p);
}
using Surface = std::unique_ptr<cairo_surface_t, Freer<cairo_surface_t, cairo_surface_destroy>>;
using Cairo = std::unique_ptr<cairo_t, Freer<cairo_t, cairo_destroy>>;
using Layout = std::unique_ptr<PangoLayout, Freer<PangoLayout, UnrefLayout>>;
using FontOptions =
    std::unique_ptr<cairo_font_options_t, Freer<cairo_font_options_t, cairo_font_options_destroy>>;
using FontDescription =
    std::unique_ptr<PangoFontDescription, Freer<PangoFontDescription, pango_font_description_free>>;

struct Output {
  int fd;
  PdfPrinterSink::PagesWrite write;
  int error = 0;
};

// cairo never hears of a failed write: its PDF surface (1.16), once its stream has failed, reads
// past its own buffers when it is finished, and a stream that fails at its first bytes (a folder
// on a full disk) made the program die of SIGSEGV there. The first failure is kept, the bytes
// after it are dropped, and cairo makes the pages to their end as for a file that takes them.
extern "C" cairo_status_t WriteToFd(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<Output*>(closure);
  while (length > 0 && out->error == 0) {
    const ssize_t n = out->write(out->fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      out->error = n < 0 ? errno : EIO;
      break;
    }
    data += n;
    length -= static_cast<unsigned int>(n);
  }
  return CAIRO_STATUS_SUCCESS;
}

// Lays out and draws printer lines: each character takes exactly one column, whatever font
// pango finds its glyph in, so the 80 columns stay 80 columns.
class LineWriter {
 public:
  LineWriter(cairo_t* cr, double pitch) : layout_(pango_cairo_create_layout(cr)) {
    PangoContext* context = pango_layout_get_context(layout_.get());
    // Outlines at their exact size and place: no hinting, positions not rounded to whole points.
    FontOptions options(cairo_font_options_create());
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options.get());
    pango_context_set_round_glyph_positions(context, FALSE);
    pango_layout_context_changed(layout_.get());
    pango_layout_set_single_paragraph_mode(layout_.get(), TRUE);

    // The size whose advance is the pitch, measured at 100 points.
    FontDescription font(pango_font_description_from_string(kFont));
    pango_font_description_set_absolute_size(font.get(), 100.0 * PANGO_SCALE);
    pango_layout_set_font_description(layout_.get(), font.get());
    pango_layout_set_text(layout_.get(), "MMMMMMMMMM", -1);
    // No font that holds a letter (fontconfig finds no fonts, or its set-up is broken): the
    // pages would hold no text.
    usable_ = pango_layout_get_unknown_glyphs_count(layout_.get()) == 0;
    PangoRectangle logical;
    pango_layout_get_extents(layout_.get(), nullptr, &logical);
    const double advanceAt100 = logical.width / 10.0 / PANGO_SCALE;
    pango_font_description_set_absolute_size(font.get(),
                                             pitch * 100.0 / advanceAt100 * PANGO_SCALE);
    pango_layout_set_font_description(layout_.get(), font.get());

    // The baseline that puts the font's height in the middle of a line.
    pango_layout_get_extents(layout_.get(), nullptr, &logical);
    baseline_ = (PdfPrinterSink::kLinePitchPt - logical.height / double(PANGO_SCALE)) / 2 +
                pango_layout_get_baseline(layout_.get()) / double(PANGO_SCALE);
    pitch_ = static_cast<int>(pitch * PANGO_SCALE + 0.5);
  }

  bool usable() const { return usable_; }

  // Draws `line` (code page 437) in the line that starts `top` points down the page.
  void draw(cairo_t* cr, double left, double top, std::string_view line) {
    if (line.empty()) return;
    const std::string utf8 = Cp437ToUtf8(line);
    pango_layout_set_text(layout_.get(), utf8.data(), static_cast<int>(utf8.size()));
    PangoLayoutLine* shaped = pango_layout_get_line(layout_.get(), 0);
    for (GSList* run = shaped->runs; run != nullptr; run = run->next) {
      PangoGlyphString* glyphs = static_cast<PangoGlyphItem*>(run->data)->glyphs;
      for (int i = 0; i < glyphs->num_glyphs; ++i) {
        PangoGlyphGeometry& g = glyphs->glyphs[i].geometry;
        const int width = glyphs->glyphs[i].attr.is_cluster_start ? pitch_ : 0;
        if (width != 0) g.x_offset += (width - g.width) / 2;  // a stand-in glyph, centred
        g.width = width;
      }
    }
    cairo_move_to(cr, left, top + baseline_);
    pango_cairo_show_layout_line(cr, shaped);
  }

 private:
  Layout layout_;
  double baseline_ = 0;
  int pitch_ = 0;
  bool usable_ = false;
};

// WritePdf's answer when no font can draw the text.
constexpr int kNoFont = -1;
constexpr const char* kNoFontWhy =
    "no font to print with (fontconfig finds none for DejaVu Sans Mono or monospace)";
// The file's date of making is the time of writing, unless SOURCE_DATE_EPOCH (the convention of
// reproducible builds, seconds since 1970) names another: then two runs of the same answers give
// the same bytes. ISO 8601 in UTC, as cairo takes it; empty when the variable is not a number.
std::string SourceDate() {
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  if (epoch == nullptr || *epoch == '\0' || std::strlen(epoch) > 12) return "";
  long long seconds = 0;
  for (const char* p = epoch; *p; ++p) {
    if (*p < '0' || *p > '9') return "";
    seconds = seconds * 10 + (*p - '0');
  }
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  if (gmtime_r(&t, &utc) == nullptr) return "";
  char out[32];
  std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return out;
}

struct PdfDocument {
  const std::string* title;
  const std::vector<std::string>* lines;
};

// Writes the pages of `documents` as a PDF to `fd`: 0, kNoFont, or the errno of what failed.
int WritePdf(int fd, const std::vector<PdfDocument>& documents, const Paper& paper,
             PdfPrinterSink::PagesWrite write) {
  Output out{fd, write};
  Surface surface(
      cairo_pdf_surface_create_for_stream(WriteToFd, &out, paper.widthPt, paper.heightPt));
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, "HOLVENTA");
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "HOLVENTA");
  if (const std::string date = SourceDate(); !date.empty()) {
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATE_DATE, date.c_str());
  }
  {
    Cairo cr(cairo_create(surface.get()));
    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    const double pitch = PdfPrinterSink::pitch(paper);
    const double left = PdfPrinterSink::kMarginColumns * pitch;
    // 66 lines fill the 11 inches of a Letter page; A4 keeps what is left above and below.
    const double top =
        (paper.heightPt - PdfPrinterSink::kLinesPerPage * PdfPrinterSink::kLinePitchPt) / 2;
    LineWriter writer(cr.get(), pitch);
    if (!writer.usable()) return kNoFont;
    int page = 0;
    for (const PdfDocument& d : documents) {
      const std::vector<std::string>& lines = *d.lines;
      for (size_t first = 0; first < lines.size(); first += PdfPrinterSink::kLinesPerPage) {
        ++page;
        if (first == 0 && !d.title->empty()) {
          const std::string target = "page=" + std::to_string(page);
          cairo_pdf_surface_add_outline(surface.get(), CAIRO_PDF_OUTLINE_ROOT, d.title->c_str(),
                                        target.c_str(), cairo_pdf_outline_flags_t{});
        }
        for (size_t i = first; i < lines.size() && i < first + PdfPrinterSink::kLinesPerPage; ++i) {
          writer.draw(cr.get(), left, top + double(i - first) * PdfPrinterSink::kLinePitchPt,
                      lines[i]);
        }
        cairo_show_page(cr.get());
      }
    }
  }
  cairo_surface_finish(surface.get());
  if (out.error != 0) return out.error;
  return cairo_surface_status(surface.get()) == CAIRO_STATUS_SUCCESS ? 0 : EIO;
}

int PagesOf(const std::vector<std::string>& lines) {
  return static_cast<int>((lines.size() + PdfPrinterSink::kLinesPerPage - 1) /
                          PdfPrinterSink::kLinesPerPage);
}

[[noreturn]] void Fail(const std::string& path, int error) {
  throw PrinterFault("PDF file " + path + " cannot be written: " +
                     (error == kNoFont ? kNoFontWhy : std::strerror(error)));
}

// What stands at the file's name and may not be replaced by the pages (a folder, a device, a
// FIFO, a socket), or empty: nothing, a regular file, or a symbolic link (which is replaced, never
// followed).
std::string NotAFileForPages(const std::string& path) {
  struct stat st {};
  if (path.empty() || path.back() == '/') return std::strerror(EISDIR);
  if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) return "";
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  return "not a regular file";
}

// A new file for the pages in `folder`, named after the target ("report-x1Y2z3.pdf"), for the
// user alone: its descriptor and name, or -1.
int NewPagesFile(const std::filesystem::path& folder, const std::string& target,
                 std::string* name) {
  std::string stem = std::filesystem::path(target).filename().string();
  if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".pdf") == 0)
    stem.resize(stem.size() - 4);
  std::string file = (folder / (stem + "-XXXXXX.pdf")).string();
  const int fd = ::mkostemps(file.data(), 4, O_CLOEXEC);
  if (fd >= 0) *name = file;
  return fd;
}

}  // namespace

Paper PaperForSize(int widthMm, int heightMm) {
  return widthMm == 210 && heightMm == 297 ? kA4 : kLetter;
}

Paper PaperFromLocale() {
  const locale_t locale = newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return kLetter;
  // These two items are numbers, handed back in the place of the pointer.
  const auto number = [locale](nl_item item) {
    return static_cast<int>(reinterpret_cast<std::uintptr_t>(nl_langinfo_l(item, locale)));
  };
  const Paper paper = PaperForSize(number(_NL_PAPER_WIDTH), number(_NL_PAPER_HEIGHT));
  freelocale(locale);
  return paper;
}

PdfPrinterSink::PdfPrinterSink(std::string path, Paper paper, PagesWrite write)
    : path_(std::move(path)), paper_(paper), write_(write) {
  std::error_code ignored;
  absolutePath_ = std::filesystem::absolute(path_, ignored).lexically_normal().string();
  if (absolutePath_.empty()) absolutePath_ = path_;
  workingDirectory_ = std::filesystem::current_path(ignored).string();
}

// The pages could not be put in place (`why`). They stay in their temporary file when it is
// still there; when it went with its folder (removed or renamed), they are written again from
// memory to a new file beside the target's folder's place, in the working folder, beside it, or
// in the home folder, the first that takes them. The line at the end names the file that holds
// them.
void PdfPrinterSink::keepElsewhere(const std::string& temporary, const std::string& why) {
  namespace fs = std::filesystem;
  const std::string because =
      ", since they could not be put in " + absolutePath_ + " (" + why + ")";
  std::error_code ignored;
  struct stat st {};
  if (::lstat(temporary.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    wentTo_ = fs::absolute(temporary, ignored).lexically_normal().string() + because;
    return;
  }
  std::vector<PdfDocument> documents;
  for (const Document& d : done_) documents.push_back({&d.title, &d.lines});
  std::vector<fs::path> folders{fs::path(absolutePath_).parent_path()};
  if (!workingDirectory_.empty()) {
    folders.emplace_back(workingDirectory_);
    folders.push_back(fs::path(workingDirectory_).parent_path());
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
    folders.emplace_back(home);
  }
  for (const fs::path& folder : folders) {
    std::string file;
    const int fd = NewPagesFile(folder, path_, &file);
    if (fd < 0) continue;
    int error = WritePdf(fd, documents, paper_, write_);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
      ::unlink(file.c_str());
      continue;
    }
    const int n = pages();
    wentTo_ = fs::path(file).lexically_normal().string() + " (" + std::to_string(n) +
              (n == 1 ? " page)" : " pages)") + because;
    return;
  }
  wentTo_ = "no file: they were lost" + because;
}

PdfPrinterSink::~PdfPrinterSink() {
  finish();
}

void PdfPrinterSink::beginDocument(std::string_view title) {
  if (isOpen_) endDocument();
  open_ = Document{std::string(title), {}};
  isOpen_ = true;
}

void PdfPrinterSink::writeLine(std::string_view line) {
  if (!isOpen_) beginDocument("");
  open_.lines.emplace_back(line);
}

void PdfPrinterSink::endDocument() {
  if (!isOpen_) return;
  // A document without a line makes no page.
  if (!open_.lines.empty()) {
    writeTemporary(open_);
    done_.push_back(std::move(open_));
  }
  open_ = {};
  isOpen_ = false;
}

void PdfPrinterSink::abandonDocument() {
  open_ = {};
  isOpen_ = false;
}

int PdfPrinterSink::pages() const {
  int n = 0;
  for (const Document& d : done_) n += PagesOf(d.lines);
  return n;
}

void PdfPrinterSink::writeTemporary(const Document& extra) {
  namespace fs = std::filesystem;
  std::vector<PdfDocument> documents;
  for (const Document& d : done_) documents.push_back({&d.title, &d.lines});
  documents.push_back({&extra.title, &extra.lines});

  // A folder or a device in the way would only be found by the rename at the end, too late for
  // the trap.
  if (const std::string why = NotAFileForPages(path_); !why.empty()) {
    throw PrinterFault("PDF file " + path_ + " cannot be written: " + why);
  }
  const fs::path target(path_);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // Appended rather than `"." + name + ...`, which g++ 12 warns of (-Wrestrict).
  std::string name = ".";
  name += target.filename().string();
  name += ".XXXXXX";
  std::string temporary = (folder / name).string();
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) Fail(path_, errno);
  int error = WritePdf(fd, documents, paper_, write_);
  // The pages are the user's alone (the temporary is made 0600); a file they replace keeps its
  // mode.
  struct stat old {};
  if (error == 0 && ::lstat(path_.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
      ::fchmod(fd, old.st_mode & 07777) != 0) {
    error = errno;
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    // Told once, on standard error (held while the screen is up, shown below the last lines):
    // the printer message alone cannot say why no ENTER helps.
    if (error == kNoFont && !toldNoFont_) {
      toldNoFont_ = true;
      std::fprintf(stderr, "holquest: the PDF printer cannot print: %s\n", kNoFontWhy);
    }
    Fail(path_, error);
  }
  dropTemporary();
  temporary_ = std::move(temporary);
}

void PdfPrinterSink::dropTemporary() {
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

void PdfPrinterSink::finish() {
  if (finished_) return;
  finished_ = true;
  if (isOpen_) {
    try {
      endDocument();
    } catch (const PrinterFault&) {
      abandonDocument();  // no trap is left to start it over: the pages before it are kept
    }
  }
  if (temporary_.empty()) return;
  const std::string temporary = std::move(temporary_);
  temporary_.clear();
  std::string why = NotAFileForPages(path_);
  if (why.empty() && ::rename(temporary.c_str(), path_.c_str()) != 0) why = std::strerror(errno);
  if (!why.empty()) {
    keepElsewhere(temporary, why);
    return;
  }
  // The new name on the disk too; a folder that cannot be flushed still has it.
  const std::filesystem::path target(path_);
  const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  const int n = pages();
  wentTo_ = absolutePath_ + " (" + std::to_string(n) + (n == 1 ? " page)" : " pages)");
}

}  // namespace holventa
