// qspool's pages drawn as PDF: one sheet per page, text on a cell grid, streamed to a byte sink.
// The renderer (src/printer/pages/) is a module of its own, qspool-pages.so, opened when a
// printer first draws pages: a run that draws none does not load pango, harfbuzz and the
// libraries behind them. Printers reach its operations through LoadPdfPagesModule.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "printer/pdf_layout.h"

// Where the PDF goes, a piece at a time (a file, a print job); false when the bytes could not be
// taken, which fails the PDF.
using PdfByteSink = std::function<bool(std::string_view bytes)>;

struct PdfPageOptions {
    SheetSize sheet = kSheetA4;  // portrait; `landscape` turns it
    bool landscape = false;
    double marginLeftPt = 18;
    double marginRightPt = 18;
    double marginTopPt = 18;
    double marginBottomPt = 18;
    std::string fontFamily = "monospace";  // a fontconfig family; fallback faces come after it
    std::string title;                     // the PDF's metadata
    std::string creator;
};

struct PdfPagesState;

// One PDF being written: open from OpenPdfPages until ClosePdfPages. The state is freed by the
// module that made it.
struct PdfPages {
    std::unique_ptr<PdfPagesState, void (*)(PdfPagesState*)> state{nullptr, nullptr};
    std::string error;  // why the PDF failed, empty while it is sound
};

// Starts a PDF. False (and `error` set) when no font of the family can be found or the sheet
// leaves no room inside its margins. Sets the process's malloc trim threshold to 8 MB.
bool OpenPdfPages(PdfPages& pages, const PdfPageOptions& options, PdfByteSink sink);

// Starts a document: its pages hold `pageRows` rows (page length and furniture) and its widest
// line takes `widestColumns` cells; they choose the font size. `title` names the document in the
// PDF's outline. The document's count of characters without a font starts at 0.
void BeginPdfDocument(PdfPages& pages, std::string_view title, int pageRows, int widestColumns);

// Adds one line (UTF-8, tabs expanded; invalid bytes draw as U+FFFD) to the page being drawn. A
// backspace overstrikes (bold, underline); other control characters draw as their code page
// 437 glyphs, as on the screen.
void AddPdfLine(PdfPages& pages, std::string_view utf8);

// Draws the page's lines on one sheet, shrinking the font for this page if its wrapped rows
// would not fit. A page without lines is a blank sheet.
void EndPdfPage(PdfPages& pages);

// The characters of the current document that no installed face has: drawn as boxes (the main
// face's "no glyph" glyph), their text kept in the PDF.
const MissingCharacters& PdfMissingCharacters(const PdfPages& pages);

// Ends the page in progress, if any, and finishes the PDF. Safe to call more than once and on a
// PDF that failed, but not inside a signal handler (it allocates): call it on the way out.
// False (and `error` set) when the PDF could not be written whole; after the sink's first
// failure the rest of the PDF is dropped.
bool ClosePdfPages(PdfPages& pages);

// The renderer's operations, as the module hands them over.
struct PdfPagesModule {
    bool (*open)(PdfPages& pages, const PdfPageOptions& options, PdfByteSink sink);
    void (*beginDocument)(PdfPages& pages, std::string_view title, int pageRows, int widestColumns);
    void (*addLine)(PdfPages& pages, std::string_view utf8);
    void (*endPage)(PdfPages& pages);
    const MissingCharacters& (*missing)(const PdfPages& pages);
    bool (*close)(PdfPages& pages);
};
// The module's one entry point, the only name it exports.
extern "C" __attribute__((visibility("default"))) const PdfPagesModule* QspoolPdfPagesModule();

// The renderer, from the module beside the program (installed in its library folder, or beside
// it in the build tree), or linked into the program itself (the tests); opened once. Null, and
// `error` saying why, when it cannot be opened.
const PdfPagesModule* LoadPdfPagesModule(std::string& error);
