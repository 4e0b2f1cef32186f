// qspool's pages drawn as PDF: one sheet per page, text on a cell grid, streamed to a byte sink.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "printer/pdf_layout.h"
#include "printer/pdf_objects.h"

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
struct PdfPagesStateDeleter {
    void operator()(PdfPagesState* state) const;
};

// One PDF being written: open from OpenPdfPages until ClosePdfPages.
struct PdfPages {
    std::unique_ptr<PdfPagesState, PdfPagesStateDeleter> state;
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
