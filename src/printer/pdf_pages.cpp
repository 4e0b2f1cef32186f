// Draws qspool's pages into a PDF with cairo; pango and fontconfig choose the faces. Each
// character is put on its cell by position, so the grid holds whatever the faces' own widths.
#include "printer/pdf_pages.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <hb.h>
#include <malloc.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "platform/kit/unicode.h"

namespace {

// Faces are loaded once at this size and scaled for drawing; with hinting off a glyph's shape
// and advance scale exactly.
constexpr double kReferenceSize = 10;
// The same mark is kept as a code point for the glyph lookup and as UTF-8 for the PDF's text
// layer.
constexpr char32_t kWrapMark = U'↳';
constexpr const char* kWrapMarkText = "↳";

// One entry per distinct PangoFont that has supplied a glyph. Its index is the Glyph::face value
// and also indexes scaledFonts.
struct Face {
    PangoFont* font = nullptr;
    cairo_font_face_t* cairoFace = nullptr;
    hb_font_t* hb = nullptr;  // owned by `font`
    // Harfbuzz advances and extents divided by this value become fractions of the font size.
    double unitsPerEm = 1;    // of the hb font's scale
};

struct Glyph {
    int face = -1;  // -1: no installed face has the character
    uint32_t index = 0;
    double advance = 0;  // fraction of the font size
};

// Used both for boxes of missing characters and for underline rules: left edge, cell width,
// baseline.
struct Box {
    double x, width;
    double baseline;
};

}  // namespace

// Lives from OpenPdfPages until the deleter. Lines gather in `text` until DrawPage lays them out
// as one sheet and clears them.
struct PdfPagesState {
    PdfPageOptions options;
    PdfByteSink sink;
    double width = 0, height = 0;  // the sheet as drawn (landscape turned)
    double usableWidth = 0, usableHeight = 0;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    bool sinkFailed = false;
    bool closed = false;

    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;
    PangoFontset* fontsets[2] = {nullptr, nullptr};  // regular, bold
    cairo_font_options_t* fontOptions = nullptr;
    std::vector<Face> faces;
    Glyph ascii[2][128];
    // Tells a character not yet looked up apart from one looked up and found in no face (face -1).
    bool asciiLoaded[2][128] = {};
    // The key holds the code point in the low 32 bits and the bold flag in bit 32.
    std::unordered_map<uint64_t, Glyph> glyphs;
    CellMetrics metrics;
    double ascent = 0.9;
    int primaryFace = 0;
    bool notdefVisible = false;  // the main face draws its glyph 0 as a box
    hb_buffer_t* shaping = nullptr;

    // The document being drawn.
    double fontSize = 10;
    std::string pendingTitle;  // goes into the outline with the document's first sheet
    MissingCharacters missing;
    int sheetsDrawn = 0;

    // The page being gathered: its lines one after another.
    std::string text;
    // Byte offsets into `text`, one per line. A line ends where the next starts or at the end of
    // the text.
    std::vector<uint32_t> lineStarts;

    // Drawing buffers, kept between pages.
    std::vector<PdfCell> cells;
    // One entry per line plus a final one equal to cells.size(), so line i's cells are [entry i,
    // entry i+1).
    std::vector<uint32_t> lineCellStarts;
    std::vector<PdfRow> rows;
    std::vector<cairo_glyph_t> runGlyphs;
    std::vector<cairo_text_cluster_t> runClusters;
    std::string runText;
    int runFace = -1;
    std::vector<cairo_scaled_font_t*> scaledFonts;  // per face, at the page's size
    // -1 forces the next UseFace to set a font on the context.
    int currentFont = -1;
    std::vector<Box> boxes, underlines;
};

// Null checks cover a state reset partway through OpenPdfPages. Faces need none, since FaceOf
// always fills both pointers.
void PdfPagesStateDeleter::operator()(PdfPagesState* s) const {
    if (s->cr != nullptr) cairo_destroy(s->cr);
    if (s->surface != nullptr) cairo_surface_destroy(s->surface);
    for (cairo_scaled_font_t* font : s->scaledFonts) {
        if (font != nullptr) cairo_scaled_font_destroy(font);
    }
    for (Face& face : s->faces) {
        cairo_font_face_destroy(face.cairoFace);
        g_object_unref(face.font);
    }
    if (s->shaping != nullptr) hb_buffer_destroy(s->shaping);
    for (PangoFontset* fontset : s->fontsets) {
        if (fontset != nullptr) g_object_unref(fontset);
    }
    if (s->fontOptions != nullptr) cairo_font_options_destroy(s->fontOptions);
    if (s->context != nullptr) g_object_unref(s->context);
    if (s->fontMap != nullptr) g_object_unref(s->fontMap);
    delete s;
}

namespace {

cairo_status_t WriteToSink(void* closure, const unsigned char* data, unsigned int length) {
    // After a failed write the rest is dropped but cairo is told all is well: cairo 1.16 can
    // crash finishing a PDF whose stream reported an error. ClosePdfPages reports the failure.
    auto* s = static_cast<PdfPagesState*>(closure);
    // After the first failure the sink is never called again.
    if (!s->sinkFailed && !s->sink(std::string_view(reinterpret_cast<const char*>(data), length))) {
        s->sinkFailed = true;
    }
    return CAIRO_STATUS_SUCCESS;
}

// Text for the PDF's metadata and outline, which must be UTF-8: stray bytes become U+FFFD.
std::string ValidUtf8(std::string_view text) {
    std::string out;
    for (const char *p = text.data(), *end = p + text.size(); p < end;) {
        int step = 1;
        char32_t ch = DecodeUtf8(p, end, step);
        AppendUtf8(out, ch);
        p += step;
    }
    return out;
}

// Fonts are matched by pointer identity. A new face takes its own reference because FindGlyph
// releases the one the fontset gave it.
int FaceOf(PdfPagesState& s, PangoFont* font) {
    for (std::size_t i = 0; i < s.faces.size(); ++i) {
        if (s.faces[i].font == font) return static_cast<int>(i);
    }
    Face face;
    face.font = PANGO_FONT(g_object_ref(font));
    cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
    face.cairoFace = cairo_font_face_reference(cairo_scaled_font_get_font_face(scaled));
    face.hb = pango_font_get_hb_font(font);
    int xScale = 0, yScale = 0;
    hb_font_get_scale(face.hb, &xScale, &yScale);
    // A zero scale would divide by zero in FindGlyph, so 1 is used instead.
    face.unitsPerEm = xScale > 0 ? xScale : 1;
    s.faces.push_back(face);
    // Keeps scaledFonts the same length as faces. The slot is filled later by UseFace.
    s.scaledFonts.push_back(nullptr);
    return static_cast<int>(s.faces.size() - 1);
}

// Needs both Pango's coverage and Harfbuzz's nominal glyph. Otherwise face stays -1 and the
// character counts as missing.
Glyph FindGlyph(PdfPagesState& s, char32_t ch, bool bold) {
    Glyph glyph;
    PangoFont* font = pango_fontset_get_font(s.fontsets[bold ? 1 : 0], ch);
    if (font == nullptr) return glyph;
    hb_codepoint_t index = 0;
    if (pango_font_has_char(font, ch) &&
        hb_font_get_nominal_glyph(pango_font_get_hb_font(font), ch, &index)) {
        glyph.face = FaceOf(s, font);
        const Face& face = s.faces[static_cast<std::size_t>(glyph.face)];
        glyph.index = index;
        glyph.advance = hb_font_get_glyph_h_advance(face.hb, index) / face.unitsPerEm;
    }
    // pango_fontset_get_font returns a new reference, released here whether or not a glyph was
    // found.
    g_object_unref(font);
    return glyph;
}

// The returned reference is held across later lookups, for example the wrap mark in DrawRow. That
// holds because array elements and unordered_map elements stay in place when new entries are
// inserted.
const Glyph& GlyphOf(PdfPagesState& s, char32_t ch, bool bold) {
    int b = bold ? 1 : 0;
    if (ch < 128) {
        if (!s.asciiLoaded[b][ch]) {
            s.ascii[b][ch] = FindGlyph(s, ch, bold);
            s.asciiLoaded[b][ch] = true;
        }
        return s.ascii[b][ch];
    }
    uint64_t key = static_cast<uint64_t>(ch) | static_cast<uint64_t>(b) << 32;
    auto found = s.glyphs.find(key);
    if (found == s.glyphs.end()) found = s.glyphs.emplace(key, FindGlyph(s, ch, bold)).first;
    return found->second;
}

PangoFontset* LoadFontset(PdfPagesState& s, bool bold) {
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, s.options.fontFamily.c_str());
    pango_font_description_set_weight(description, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(description, PANGO_STYLE_NORMAL);
    pango_font_description_set_absolute_size(description, kReferenceSize * PANGO_SCALE);
    // Loaded at kReferenceSize. Glyph advances become fractions of the size that DrawCell scales
    // to the page.
    PangoFontset* fontset = pango_font_map_load_fontset(s.fontMap, s.context, description,
                                                        pango_language_from_string("en"));
    pango_font_description_free(description);
    return fontset;
}

// The scaled font of a face at the page's size, made the current one.
void UseFace(PdfPagesState& s, int face, double size) {
    // A scaled font is built once per face per page at that page's size. DrawPage discards them
    // because the next page's size may differ.
    if (s.currentFont == face) return;
    auto f = static_cast<std::size_t>(face);
    if (s.scaledFonts[f] == nullptr) {
        cairo_matrix_t fontMatrix, ctm;
        cairo_matrix_init_scale(&fontMatrix, size, size);
        cairo_matrix_init_identity(&ctm);
        s.scaledFonts[f] =
            cairo_scaled_font_create(s.faces[f].cairoFace, &fontMatrix, &ctm, s.fontOptions);
    }
    cairo_set_scaled_font(s.cr, s.scaledFonts[f]);
    s.currentFont = face;
}

// Sends the run's glyphs with their bytes and clusters in one call, so the PDF carries searchable
// text. The buffers are cleared even when empty.
void FlushRun(PdfPagesState& s, double size) {
    if (!s.runGlyphs.empty()) {
        UseFace(s, s.runFace, size);
        cairo_show_text_glyphs(s.cr, s.runText.data(), static_cast<int>(s.runText.size()),
                               s.runGlyphs.data(), static_cast<int>(s.runGlyphs.size()),
                               s.runClusters.data(), static_cast<int>(s.runClusters.size()),
                               static_cast<cairo_text_cluster_flags_t>(0));
    }
    s.runGlyphs.clear();
    s.runClusters.clear();
    s.runText.clear();
}

void StartRun(PdfPagesState& s, int face, double size) {
    // All glyphs of a run are drawn with one scaled font, so a change of face first flushes the
    // run.
    if (face != s.runFace) {
        FlushRun(s, size);
        s.runFace = face;
    }
}

// One character cell: its glyph (or glyphs, with marks) centred on the cell's columns.
void DrawCell(PdfPagesState& s, const PdfCell& cell, const char* text, double x, double baseline,
              double size) {
    // Glyphs are centred in the cell. At size 10 with advance 0.6 the cell is 6 pt, and a glyph of
    // advance 0.55 starts 0.25 pt in. A double-width cell is 12 pt.
    double cellWidth = size * s.metrics.advance * cell.columns;
    if (cell.style & kCellUnderline) s.underlines.push_back({x, cellWidth, baseline});
    const Glyph& glyph = GlyphOf(s, cell.ch, (cell.style & kCellBold) != 0);
    if (glyph.face < 0) {
        // The main face's "no glyph" glyph keeps the character in the text; where that glyph
        // is blank a drawn box shows it.
        NoteMissingCharacter(s.missing, cell.ch);
        // Glyph index 0 of the main face stands in, still carrying the character's bytes.
        StartRun(s, s.primaryFace, size);
        s.runGlyphs.push_back({0, x + (cellWidth - s.metrics.advance * size) / 2, baseline});
        s.runClusters.push_back({cell.textLength, 1});
        s.runText.append(text + cell.textStart, cell.textLength);
        if (!s.notdefVisible) s.boxes.push_back({x, cellWidth, baseline});
        return;
    }
    StartRun(s, glyph.face, size);
    double left = x + (cellWidth - glyph.advance * size) / 2;
    if (!(cell.style & kCellMarks)) {
        s.runGlyphs.push_back({glyph.index, left, baseline});
        s.runClusters.push_back({cell.textLength, 1});
        s.runText.append(text + cell.textStart, cell.textLength);
        return;
    }
    // A character with combining marks: the face's shaping places the marks on it.
    const Face& face = s.faces[static_cast<std::size_t>(glyph.face)];
    hb_buffer_clear_contents(s.shaping);
    hb_buffer_add_utf8(s.shaping, text + cell.textStart, cell.textLength, 0, cell.textLength);
    hb_buffer_guess_segment_properties(s.shaping);
    hb_shape(face.hb, s.shaping, nullptr, 0);
    unsigned int count = 0;
    hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(s.shaping, &count);
    hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(s.shaping, nullptr);
    // Harfbuzz positions are in font units, so they are scaled by size / unitsPerEm. Offsets are
    // subtracted in y because cairo's y grows downward while Harfbuzz's grows upward.
    double scale = size / face.unitsPerEm, pen = 0;
    for (unsigned int i = 0; i < count; ++i) {
        s.runGlyphs.push_back({infos[i].codepoint, left + (pen + positions[i].x_offset) * scale,
                               baseline - positions[i].y_offset * scale});
        pen += positions[i].x_advance;
    }
    // One cluster ties the cell's bytes, base and marks, to all `count` glyphs.
    s.runClusters.push_back({cell.textLength, static_cast<int>(count)});
    s.runText.append(text + cell.textStart, cell.textLength);
}

void DrawRow(PdfPagesState& s, const PdfRow& row, const char* text, double baseline, double size) {
    double cellWidth = size * s.metrics.advance;
    double x = s.options.marginLeftPt;
    // The first column of a continuation row is taken even when no face has the mark, in which
    // case it stays blank.
    if (row.continuation) {
        const Glyph& mark = GlyphOf(s, kWrapMark, false);
        if (mark.face >= 0) {
            StartRun(s, mark.face, size);
            s.runGlyphs.push_back(
                {mark.index, x + (cellWidth - mark.advance * size) / 2, baseline});
            s.runClusters.push_back(
                {static_cast<int>(std::char_traits<char>::length(kWrapMarkText)), 1});
            s.runText += kWrapMarkText;
        }
        x += cellWidth;
    }
    for (uint32_t i = row.firstCell; i < row.endCell; ++i) {
        const PdfCell& cell = s.cells[i];
        DrawCell(s, cell, text, x, baseline, size);
        // A double-width cell moves x on by two cell widths.
        x += cellWidth * cell.columns;
    }
}

// Rows of the gathered page at a font size; false when they do not fit the sheet.
bool WrapPage(PdfPagesState& s, double size) {
    s.rows.clear();
    int columns = PdfGridColumns(s.usableWidth, size, s.metrics);
    // lineCellStarts has one entry more than there are lines, so this visits each line once.
    for (std::size_t line = 0; line + 1 < s.lineCellStarts.size(); ++line) {
        WrapCells(s.cells, s.lineCellStarts[line], s.lineCellStarts[line + 1], columns, s.rows);
    }
    return s.rows.size() <= static_cast<std::size_t>(PdfGridRows(s.usableHeight, size, s.metrics));
}

void DrawPage(PdfPagesState& s) {
    s.cells.clear();
    s.lineCellStarts.clear();
    for (std::size_t line = 0; line < s.lineStarts.size(); ++line) {
        s.lineCellStarts.push_back(static_cast<uint32_t>(s.cells.size()));
        uint32_t start = s.lineStarts[line];
        uint32_t end = line + 1 < s.lineStarts.size() ? s.lineStarts[line + 1]
                                                      : static_cast<uint32_t>(s.text.size());
        std::size_t first = s.cells.size();
        SplitIntoCells(std::string_view(s.text).substr(start, end - start), s.cells);
        // Cells point into the page's text, not the line's.
        for (std::size_t i = first; i < s.cells.size(); ++i) s.cells[i].textStart += start;
    }
    s.lineCellStarts.push_back(static_cast<uint32_t>(s.cells.size()));

    // One page is one sheet: a page whose wrapped rows overflow gets a smaller font.
    double size = s.fontSize;
    // Example: 80 rows at size 10 and line height 1.2 need 960 pt against 770, so the size becomes
    // 8.02 and the page is wrapped again. The clamp shrinks by at least 1% and at most half per
    // try. After 64 tries the page is drawn as it stands.
    for (int tries = 0; !WrapPage(s, size) && tries < 64; ++tries) {
        double needed = static_cast<double>(s.rows.size()) * s.metrics.lineHeight * size;
        size *= std::clamp(s.usableHeight / needed, 0.5, 0.99);
    }

    if (!s.pendingTitle.empty()) {
        // Outline destinations count pages from 1, so the sheet about to be shown is sheetsDrawn +
        // 1.
        std::string link = "page=" + std::to_string(s.sheetsDrawn + 1);
        cairo_pdf_surface_add_outline(s.surface, CAIRO_PDF_OUTLINE_ROOT, s.pendingTitle.c_str(),
                                      link.c_str(), static_cast<cairo_pdf_outline_flags_t>(0));
        s.pendingTitle.clear();
    }
    // The size may differ from the last page's, so every scaled font is rebuilt on demand.
    for (cairo_scaled_font_t*& font : s.scaledFonts) {
        if (font != nullptr) cairo_scaled_font_destroy(font);
        font = nullptr;
    }
    s.currentFont = -1;
    s.runFace = -1;
    double rowHeight = size * s.metrics.lineHeight;
    for (std::size_t r = 0; r < s.rows.size(); ++r) {
        // Row r's baseline sits r row heights below the top margin plus the face's ascent at this
        // size.
        double baseline = s.options.marginTopPt + r * rowHeight + s.ascent * size;
        DrawRow(s, s.rows[r], s.text.data(), baseline, size);
    }
    // Runs otherwise flush only on a change of face, so the last run of the page is sent here.
    FlushRun(s, size);

    // Boxes for characters no face has, where the main face draws none; underlines are rules
    // under their cells.
    cairo_set_line_width(s.cr, size * 0.06);
    // All boxes form one path stroked together. The underlines then form one path filled together.
    for (const Box& box : s.boxes) {
        double inset = size * s.metrics.advance * 0.15;
        cairo_rectangle(s.cr, box.x + inset, box.baseline - s.ascent * size * 0.75,
                        box.width - 2 * inset, s.ascent * size * 0.75);
    }
    cairo_stroke(s.cr);
    for (const Box& line : s.underlines) {
        cairo_rectangle(s.cr, line.x, line.baseline + size * 0.12, line.width, size * 0.06);
    }
    cairo_fill(s.cr);
    s.boxes.clear();
    s.underlines.clear();

    // Ends the sheet and empties the page's text. The cell and row buffers keep their capacity for
    // the next page.
    cairo_show_page(s.cr);
    ++s.sheetsDrawn;
    s.text.clear();
    s.lineStarts.clear();
}

}  // namespace

bool OpenPdfPages(PdfPages& pages, const PdfPageOptions& options, PdfByteSink sink) {
    pages.error.clear();
    pages.state.reset(new PdfPagesState);
    PdfPagesState& s = *pages.state;
    s.options = options;
    s.sink = std::move(sink);
    // In landscape the sheet's sides swap. The margins apply to the sheet as drawn.
    s.width = options.landscape ? options.sheet.heightPt : options.sheet.widthPt;
    s.height = options.landscape ? options.sheet.widthPt : options.sheet.heightPt;
    s.usableWidth = s.width - options.marginLeftPt - options.marginRightPt;
    s.usableHeight = s.height - options.marginTopPt - options.marginBottomPt;
    // Less than 36 points either way fails before any font or surface is made.
    if (s.usableWidth < 36 || s.usableHeight < 36) {
        pages.error = "the margins leave no room on the sheet";
        pages.state.reset();
        return false;
    }

    // cairo frees and takes again its page buffers at every sheet; without a trim threshold
    // glibc hands them back to the kernel each time and page faults cost a fifth of the time.
    mallopt(M_TRIM_THRESHOLD, 8 << 20);

    s.fontMap = pango_cairo_font_map_new();
    s.context = pango_font_map_create_context(s.fontMap);
    // At 72 dpi Pango's absolute sizes are PDF points.
    pango_cairo_context_set_resolution(s.context, 72);
    s.fontOptions = cairo_font_options_create();
    cairo_font_options_set_hint_style(s.fontOptions, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(s.fontOptions, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(s.context, s.fontOptions);
    s.fontsets[0] = LoadFontset(s, false);
    s.fontsets[1] = LoadFontset(s, true);
    s.shaping = hb_buffer_create();
    // The cell width comes from "M". Opening fails when either fontset is missing or no face has
    // that glyph.
    const Glyph& cellGlyph =
        s.fontsets[0] != nullptr && s.fontsets[1] != nullptr ? GlyphOf(s, U'M', false) : Glyph{};
    if (cellGlyph.face < 0 || cellGlyph.advance <= 0) {
        pages.error = "no font found for \"" + options.fontFamily + "\"";
        pages.state.reset();
        return false;
    }
    hb_font_extents_t extents{};
    s.primaryFace = cellGlyph.face;
    const Face& primary = s.faces[static_cast<std::size_t>(cellGlyph.face)];
    hb_font_get_h_extents(primary.hb, &extents);
    hb_glyph_extents_t notdef{};
    // Glyph 0 with a non-zero extent draws something, so missing characters need no extra box.
    s.notdefVisible = hb_font_get_glyph_extents(primary.hb, 0, &notdef) && notdef.width != 0 &&
                      notdef.height != 0;
    int xScale = 0, yScale = 0;
    hb_font_get_scale(primary.hb, &xScale, &yScale);
    // The font extents are vertical, so they are divided by the y scale.
    double em = yScale > 0 ? yScale : 1;
    s.ascent = extents.ascender / em;
    s.metrics.advance = cellGlyph.advance;
    // The descender is negative, so an ascender of 0.8 em and a descender of -0.25 em give a line
    // height of 1.05. A zero or negative result falls back to 1.2.
    s.metrics.lineHeight = (extents.ascender - extents.descender) / em;
    if (s.metrics.lineHeight <= 0) s.metrics.lineHeight = 1.2;
    // A 66-row, 80-column page is assumed until BeginPdfDocument gives a document's own figures.
    s.fontSize = ChoosePdfFontSize(s.usableWidth, s.usableHeight, 66, 80, s.metrics);

    // The closure points into pages.state, which stays put until the deleter destroys the surface.
    s.surface = cairo_pdf_surface_create_for_stream(WriteToSink, &s, s.width, s.height);
    cairo_pdf_surface_set_metadata(s.surface, CAIRO_PDF_METADATA_TITLE,
                                   ValidUtf8(options.title).c_str());
    cairo_pdf_surface_set_metadata(s.surface, CAIRO_PDF_METADATA_CREATOR,
                                   ValidUtf8(options.creator).c_str());
    s.cr = cairo_create(s.surface);
    if (cairo_status(s.cr) != CAIRO_STATUS_SUCCESS) {
        pages.error = cairo_status_to_string(cairo_status(s.cr));
        pages.state.reset();
        return false;
    }
    return true;
}

void BeginPdfDocument(PdfPages& pages, std::string_view title, int pageRows, int widestColumns) {
    if (!pages.state || pages.state->closed) return;
    PdfPagesState& s = *pages.state;
    // A page left unfinished by the previous document is drawn at that document's size before the
    // size changes.
    if (!s.lineStarts.empty()) DrawPage(s);
    s.fontSize =
        ChoosePdfFontSize(s.usableWidth, s.usableHeight, pageRows, widestColumns, s.metrics);
    s.pendingTitle = ValidUtf8(title);
    // The missing-character record is per document, as PdfMissingCharacters reports it.
    s.missing = MissingCharacters{};
}

void AddPdfLine(PdfPages& pages, std::string_view utf8) {
    if (!pages.state || pages.state->closed) return;
    PdfPagesState& s = *pages.state;
    // Lines are only gathered here. Layout and drawing wait for EndPdfPage, the next document or
    // close.
    s.lineStarts.push_back(static_cast<uint32_t>(s.text.size()));
    s.text.append(utf8);
}

void EndPdfPage(PdfPages& pages) {
    if (!pages.state || pages.state->closed) return;
    DrawPage(*pages.state);
}

const MissingCharacters& PdfMissingCharacters(const PdfPages& pages) {
    static const MissingCharacters kNone;
    // With no state, an empty record is returned instead.
    return pages.state ? pages.state->missing : kNone;
}

bool ClosePdfPages(PdfPages& pages) {
    // A second call returns the first call's outcome without touching cairo again.
    if (!pages.state) return pages.error.empty();
    PdfPagesState& s = *pages.state;
    if (s.closed) return pages.error.empty();
    if (!s.lineStarts.empty()) DrawPage(s);
    s.closed = true;
    // The context is released before the surface is finished, so the finish writes out the whole
    // PDF through WriteToSink.
    cairo_destroy(s.cr);
    s.cr = nullptr;
    cairo_surface_finish(s.surface);
    cairo_status_t status = cairo_surface_status(s.surface);
    // A write failure is reported ahead of cairo's own status, since WriteToSink hid it from
    // cairo.
    if (s.sinkFailed) {
        pages.error = "the PDF could not be written";
    } else if (status != CAIRO_STATUS_SUCCESS) {
        pages.error = cairo_status_to_string(status);
    }
    return pages.error.empty();
}
