// Draws qspool's pages into a PDF of its own making; pango and fontconfig choose the faces and
// harfbuzz subsets them. Each character is put on its cell by position, so the grid holds
// whatever the faces' own widths.
#include "printer/pdf_pages.h"

#include <fontconfig/fontconfig.h>
#include <hb.h>
#include <malloc.h>
#include <pango/pangofc-font.h>
#include <pango/pangoft2.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <unordered_map>
#include <vector>

#include "platform/kit/unicode.h"
#include "printer/pages/pdf_fonts.h"

namespace {

// Faces are loaded once at this size and scaled for drawing: glyph shapes and advances scale
// exactly.
constexpr double kReferenceSize = 10;
constexpr char32_t kWrapMark = U'↳';

struct Face {
    PangoFont* font = nullptr;
    hb_font_t* hb = nullptr;  // owned by `font`
    double unitsPerEm = 1;    // of the hb font's scale
    bool emboldened = false;  // fontconfig makes this bold face from a regular one
    PdfEmbeddedFont embedded;
};

struct Glyph {
    int face = -1;  // -1: no installed face has the character
    uint32_t index = 0;
    double advance = 0;  // fraction of the font size, as the PDF states it
    int code = -1;       // its code in the face's PDF font, once drawn
};

struct Box {
    double x, width;
    double baseline;
};

struct Outline {
    std::string title;
    std::size_t sheet;
};

// The text of the page being written: where the last glyph left the pen, so that glyphs on
// their cells follow one another in one string where the widths agree.
struct TextState {
    int face = -1;
    double size = 0;
    bool positioned = false, inArray = false, inString = false;
    double penX = 0, y = 0;
};

}  // namespace

struct PdfPagesState {
    PdfPageOptions options;
    PdfObjectWriter writer;
    double width = 0, height = 0;  // the sheet as drawn (landscape turned)
    double usableWidth = 0, usableHeight = 0;
    bool closed = false;
    int catalogId = 0, pagesId = 0, resourcesId = 0;
    std::vector<int> sheetIds;
    std::vector<Outline> outlines;

    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;
    PangoFontset* fontsets[2] = {nullptr, nullptr};  // regular, bold
    std::vector<Face> faces;
    Glyph ascii[2][128];
    bool asciiLoaded[2][128] = {};
    std::unordered_map<uint64_t, Glyph> glyphs;
    CellMetrics metrics;
    double ascent = 0.9;
    int primaryFace = 0;
    double missingAdvance = 0;   // of the main face's "no glyph" glyph, as the PDF states it
    bool notdefVisible = false;  // ... draws a box
    hb_buffer_t* shaping = nullptr;

    // The document being drawn.
    double fontSize = 10;
    std::string pendingTitle;  // goes into the outline with the document's first sheet
    MissingCharacters missing;

    // The page being gathered: its lines one after another.
    std::string text;
    std::vector<uint32_t> lineStarts;

    // Drawing buffers, kept between pages.
    std::vector<PdfCell> cells;
    std::vector<uint32_t> lineCellStarts;
    std::vector<PdfRow> rows;
    std::string content;
    std::string cluster;
    TextState pen;
    std::vector<Box> boxes, underlines;
};

namespace {

void DestroyPdfPagesState(PdfPagesState* s) {
    for (Face& face : s->faces) {
        ReleaseEmbeddedFont(face.embedded);
        g_object_unref(face.font);
    }
    if (s->shaping != nullptr) hb_buffer_destroy(s->shaping);
    for (PangoFontset* fontset : s->fontsets) {
        if (fontset != nullptr) g_object_unref(fontset);
    }
    if (s->context != nullptr) g_object_unref(s->context);
    if (s->fontMap != nullptr) g_object_unref(s->fontMap);
    delete s;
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

int FaceOf(PdfPagesState& s, PangoFont* font) {
    for (std::size_t i = 0; i < s.faces.size(); ++i) {
        if (s.faces[i].font == font) return static_cast<int>(i);
    }
    Face face;
    face.font = PANGO_FONT(g_object_ref(font));
    face.hb = pango_font_get_hb_font(font);
    int xScale = 0, yScale = 0;
    hb_font_get_scale(face.hb, &xScale, &yScale);
    face.unitsPerEm = xScale > 0 ? xScale : 1;
    FcBool embolden = FcFalse;
    if (PANGO_IS_FC_FONT(font)) {
        FcPatternGetBool(pango_fc_font_get_pattern(PANGO_FC_FONT(font)), FC_EMBOLDEN, 0, &embolden);
    }
    face.emboldened = embolden == FcTrue;
    hb_face_t* hbFace = hb_font_get_face(face.hb);
    StartEmbeddedFont(face.embedded, hbFace, OutlinesOf(hbFace));
    s.faces.push_back(std::move(face));
    return static_cast<int>(s.faces.size() - 1);
}

// The glyph of `ch` in `font`, if the font has it and can be embedded.
bool GlyphInFont(PdfPagesState& s, PangoFont* font, char32_t ch, Glyph& glyph) {
    hb_codepoint_t index = 0;
    if (font == nullptr || !pango_font_has_char(font, ch) ||
        !hb_font_get_nominal_glyph(pango_font_get_hb_font(font), ch, &index)) {
        return false;
    }
    int f = FaceOf(s, font);
    const Face& face = s.faces[static_cast<std::size_t>(f)];
    if (face.embedded.outlines == FaceOutlines::None) return false;
    glyph.face = f;
    glyph.index = index;
    glyph.advance =
        PdfGlyphWidth(hb_font_get_glyph_h_advance(face.hb, index) / face.unitsPerEm) / 1000;
    return true;
}

struct FontsetSearch {
    PdfPagesState* s;
    char32_t ch;
    Glyph* glyph;
};

Glyph FindGlyph(PdfPagesState& s, char32_t ch, bool bold) {
    Glyph glyph;
    PangoFontset* fontset = s.fontsets[bold ? 1 : 0];
    PangoFont* font = pango_fontset_get_font(fontset, ch);
    bool found = GlyphInFont(s, font, ch, glyph);
    if (font != nullptr) g_object_unref(font);
    if (!found) {
        // The face fontconfig chose draws bitmaps only (colour emoji): the next face in the
        // fallback order with an outline of the character.
        FontsetSearch search{&s, ch, &glyph};
        pango_fontset_foreach(
            fontset,
            [](PangoFontset*, PangoFont* candidate, gpointer data) -> gboolean {
                auto* wanted = static_cast<FontsetSearch*>(data);
                return GlyphInFont(*wanted->s, candidate, wanted->ch, *wanted->glyph);
            },
            &search);
    }
    return glyph;
}

Glyph& GlyphOf(PdfPagesState& s, char32_t ch, bool bold) {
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
    PangoFontset* fontset = pango_font_map_load_fontset(s.fontMap, s.context, description,
                                                        pango_language_from_string("en"));
    pango_font_description_free(description);
    return fontset;
}

void EndString(TextState& pen, std::string& out) {
    if (pen.inString) out += ')';
    pen.inString = false;
}

void EndText(TextState& pen, std::string& out) {
    EndString(pen, out);
    if (pen.inArray) out += "]TJ\n";
    pen.inArray = false;
}

// Puts one glyph (its code in its face's PDF font, its width in thousandths of the font size)
// with its origin at (x, y) on the sheet, y from the top.
void AppendCode(std::string& out, uint16_t code) {
    for (char byte : {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)}) {
        switch (byte) {
            case '(':
            case ')':
            case '\\':
                out += '\\';
                out += byte;
                break;
            case '\r':  // a bare CR in a string reads as LF
                out += "\\r";
                break;
            default:
                out += byte;
        }
    }
}

void PlaceGlyph(PdfPagesState& s, int face, uint16_t code, double width, double x, double y) {
    TextState& pen = s.pen;
    std::string& out = s.content;
    double sheetY = s.height - y;
    // Most glyphs follow the one before in the same face, where its width left the pen.
    if (face == pen.face && pen.inString && sheetY == pen.y &&
        std::fabs(pen.penX - x) * 20000 < pen.size) {
        AppendCode(out, code);
        pen.penX += width * pen.size / 1000;
        return;
    }
    if (face != pen.face) {
        EndText(pen, out);
        const Face& to = s.faces[static_cast<std::size_t>(face)];
        bool wasEmboldened =
            pen.face >= 0 && s.faces[static_cast<std::size_t>(pen.face)].emboldened;
        if (to.emboldened != wasEmboldened) {
            // A bold made by fontconfig: the outline stroked as well as filled.
            if (to.emboldened) {
                AppendPdfNumber(out, pen.size * 0.04);
                out += " w 2 Tr\n";
            } else {
                out += "0 Tr\n";
            }
        }
        out += "/F";
        out += std::to_string(face);
        out += ' ';
        AppendPdfNumber(out, pen.size);
        out += " Tf\n";
        pen.face = face;
        pen.positioned = false;
    }
    double adjust = (pen.penX - x) * 1000 / pen.size;
    if (!pen.positioned || sheetY != pen.y || std::fabs(adjust) > 20000) {
        EndText(pen, out);
        out += "1 0 0 1 ";
        AppendPdfNumber(out, x);
        out += ' ';
        AppendPdfNumber(out, sheetY);
        out += " Tm\n";
        pen.penX = x;
        pen.y = sheetY;
        pen.positioned = true;
        adjust = 0;
    }
    if (!pen.inArray) {
        out += '[';
        pen.inArray = true;
    }
    double tenths = std::round(adjust * 10) / 10;
    if (tenths != 0) {
        EndString(pen, out);
        AppendPdfNumber(out, tenths);
        pen.penX -= tenths * pen.size / 1000;
    }
    if (!pen.inString) {
        out += '(';
        pen.inString = true;
    }
    AppendCode(out, code);
    pen.penX += width * pen.size / 1000;
}

// A glyph drawn for one character, centred on the cell's columns.
void PlaceCharacter(PdfPagesState& s, Glyph& glyph, char32_t ch, double x, double cellWidth,
                    double baseline) {
    Face& face = s.faces[static_cast<std::size_t>(glyph.face)];
    if (glyph.code < 0) {
        glyph.code =
            PdfCodeForCharacter(face.embedded, s.writer, glyph.index, ch, glyph.advance * 1000);
    }
    PlaceGlyph(s, glyph.face, static_cast<uint16_t>(glyph.code), glyph.advance * 1000,
               x + (cellWidth - glyph.advance * s.pen.size) / 2, baseline);
}

// One character cell: its glyph (or glyphs, with marks) centred on the cell's columns.
void DrawCell(PdfPagesState& s, const PdfCell& cell, const char* text, double x, double baseline) {
    double size = s.pen.size;
    double cellWidth = size * s.metrics.advance * cell.columns;
    if (cell.style & kCellUnderline) s.underlines.push_back({x, cellWidth, baseline});
    Glyph& glyph = GlyphOf(s, cell.ch, (cell.style & kCellBold) != 0);
    if (glyph.face < 0) {
        // The main face's "no glyph" glyph keeps the character in the text; where that glyph
        // is blank a drawn box shows it.
        NoteMissingCharacter(s.missing, cell.ch);
        if (glyph.code < 0) {
            glyph.code =
                PdfCodeForCharacter(s.faces[static_cast<std::size_t>(s.primaryFace)].embedded,
                                    s.writer, 0, cell.ch, s.missingAdvance * 1000);
        }
        PlaceGlyph(s, s.primaryFace, static_cast<uint16_t>(glyph.code), s.missingAdvance * 1000,
                   x + (cellWidth - s.missingAdvance * size) / 2, baseline);
        if (!s.notdefVisible) s.boxes.push_back({x, cellWidth, baseline});
        return;
    }
    if (!(cell.style & kCellMarks)) {
        PlaceCharacter(s, glyph, cell.ch, x, cellWidth, baseline);
        return;
    }
    // A character with combining marks: the face's shaping places the marks on it. With a
    // glyph for each character each extracts as its own; else the first holds the cluster.
    Face& face = s.faces[static_cast<std::size_t>(glyph.face)];
    s.cluster = ValidUtf8(std::string_view(text + cell.textStart, cell.textLength));
    hb_buffer_clear_contents(s.shaping);
    hb_buffer_add_utf8(s.shaping, s.cluster.data(), static_cast<int>(s.cluster.size()), 0,
                       static_cast<int>(s.cluster.size()));
    hb_buffer_guess_segment_properties(s.shaping);
    hb_shape(face.hb, s.shaping, nullptr, 0);
    unsigned int count = 0;
    hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(s.shaping, &count);
    hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(s.shaping, nullptr);
    std::vector<char32_t> characters;
    for (const char *p = s.cluster.data(), *end = p + s.cluster.size(); p < end;) {
        int step = 1;
        characters.push_back(DecodeUtf8(p, end, step));
        p += step;
    }
    double scale = size / face.unitsPerEm, pen = 0;
    double left = x + (cellWidth - glyph.advance * size) / 2;
    for (unsigned int i = 0; i < count; ++i) {
        std::string glyphText;
        if (count == characters.size()) {
            AppendUtf8(glyphText, characters[i]);
        } else if (i == 0) {
            glyphText = s.cluster;
        }
        double width = PdfGlyphWidth(hb_font_get_glyph_h_advance(face.hb, infos[i].codepoint) /
                                     face.unitsPerEm);
        uint16_t code =
            PdfCodeForCluster(face.embedded, s.writer, infos[i].codepoint, glyphText, width);
        PlaceGlyph(s, glyph.face, code, width, left + (pen + positions[i].x_offset) * scale,
                   baseline - positions[i].y_offset * scale);
        pen += positions[i].x_advance;
    }
}

void DrawRow(PdfPagesState& s, const PdfRow& row, const char* text, double baseline) {
    double cellWidth = s.pen.size * s.metrics.advance;
    double x = s.options.marginLeftPt;
    if (row.continuation) {
        Glyph& mark = GlyphOf(s, kWrapMark, false);
        if (mark.face >= 0) PlaceCharacter(s, mark, kWrapMark, x, cellWidth, baseline);
        x += cellWidth;
    }
    for (uint32_t i = row.firstCell; i < row.endCell; ++i) {
        const PdfCell& cell = s.cells[i];
        DrawCell(s, cell, text, x, baseline);
        x += cellWidth * cell.columns;
    }
}

// Rows of the gathered page at a font size; false when they do not fit the sheet.
bool WrapPage(PdfPagesState& s, double size) {
    s.rows.clear();
    int columns = PdfGridColumns(s.usableWidth, size, s.metrics);
    for (std::size_t line = 0; line + 1 < s.lineCellStarts.size(); ++line) {
        WrapCells(s.cells, s.lineCellStarts[line], s.lineCellStarts[line + 1], columns, s.rows);
    }
    return s.rows.size() <= static_cast<std::size_t>(PdfGridRows(s.usableHeight, size, s.metrics));
}

void AppendRectangle(std::string& out, PdfPagesState& s, double x, double top, double width,
                     double height) {
    AppendPdfNumber(out, x);
    out += ' ';
    AppendPdfNumber(out, s.height - top - height);
    out += ' ';
    AppendPdfNumber(out, width);
    out += ' ';
    AppendPdfNumber(out, height);
    out += " re\n";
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
    for (int tries = 0; !WrapPage(s, size) && tries < 64; ++tries) {
        double needed = static_cast<double>(s.rows.size()) * s.metrics.lineHeight * size;
        size *= std::clamp(s.usableHeight / needed, 0.5, 0.99);
    }

    if (!s.pendingTitle.empty()) {
        s.outlines.push_back({std::move(s.pendingTitle), s.sheetIds.size()});
        s.pendingTitle.clear();
    }
    s.content.clear();
    s.pen = TextState{};
    s.pen.size = size;
    s.content += "BT\n";
    double rowHeight = size * s.metrics.lineHeight;
    for (std::size_t r = 0; r < s.rows.size(); ++r) {
        double baseline = s.options.marginTopPt + r * rowHeight + s.ascent * size;
        DrawRow(s, s.rows[r], s.text.data(), baseline);
    }
    EndText(s.pen, s.content);
    s.content += "ET\n";

    // Boxes for characters no face has, where the main face draws none; underlines are rules
    // under their cells.
    if (!s.boxes.empty()) {
        AppendPdfNumber(s.content, size * 0.06);
        s.content += " w\n";
        for (const Box& box : s.boxes) {
            double inset = size * s.metrics.advance * 0.15;
            double height = s.ascent * size * 0.75;
            AppendRectangle(s.content, s, box.x + inset, box.baseline - height,
                            box.width - 2 * inset, height);
        }
        s.content += "S\n";
    }
    if (!s.underlines.empty()) {
        for (const Box& line : s.underlines) {
            AppendRectangle(s.content, s, line.x, line.baseline + size * 0.12, line.width,
                            size * 0.06);
        }
        s.content += "f\n";
    }
    s.boxes.clear();
    s.underlines.clear();

    int contentsId = ReservePdfObject(s.writer), sheetId = ReservePdfObject(s.writer);
    WritePdfStream(s.writer, contentsId, "", s.content);
    BeginPdfObject(s.writer, sheetId);
    std::string sheet = "<< /Type /Page /Parent " + PdfReference(s.pagesId) + " /MediaBox [0 0 ";
    AppendPdfNumber(sheet, s.width);
    sheet += ' ';
    AppendPdfNumber(sheet, s.height);
    sheet += "] /Contents " + PdfReference(contentsId) + " /Resources " +
             PdfReference(s.resourcesId) + " >>";
    AppendPdf(s.writer, sheet);
    EndPdfObject(s.writer);
    s.sheetIds.push_back(sheetId);
    s.text.clear();
    s.lineStarts.clear();
}

// The outline: each document's title pointing at its first sheet.
int WriteOutline(PdfPagesState& s) {
    if (s.outlines.empty()) return 0;
    int root = ReservePdfObject(s.writer);
    std::vector<int> items;
    for (std::size_t i = 0; i < s.outlines.size(); ++i) items.push_back(ReservePdfObject(s.writer));
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::string item =
            "<< /Title " + PdfTextString(s.outlines[i].title) + " /Parent " + PdfReference(root);
        if (i > 0) item += " /Prev " + PdfReference(items[i - 1]);
        if (i + 1 < items.size()) item += " /Next " + PdfReference(items[i + 1]);
        std::size_t sheet = std::min(s.outlines[i].sheet, s.sheetIds.size() - 1);
        item += " /Dest [" + PdfReference(s.sheetIds[sheet]) + " /XYZ null null null] >>";
        BeginPdfObject(s.writer, items[i]);
        AppendPdf(s.writer, item);
        EndPdfObject(s.writer);
    }
    BeginPdfObject(s.writer, root);
    AppendPdf(s.writer, "<< /Type /Outlines /First " + PdfReference(items.front()) + " /Last " +
                            PdfReference(items.back()) + " /Count " + std::to_string(items.size()) +
                            " >>");
    EndPdfObject(s.writer);
    return root;
}

std::string PdfDateNow() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char date[32];
    std::strftime(date, sizeof date, "(D:%Y%m%d%H%M%SZ)", &utc);
    return date;
}

}  // namespace

bool OpenPdfPages(PdfPages& pages, const PdfPageOptions& options, PdfByteSink sink) {
    pages.error.clear();
    pages.state = {new PdfPagesState, DestroyPdfPagesState};
    PdfPagesState& s = *pages.state;
    s.options = options;
    s.width = options.landscape ? options.sheet.heightPt : options.sheet.widthPt;
    s.height = options.landscape ? options.sheet.widthPt : options.sheet.heightPt;
    s.usableWidth = s.width - options.marginLeftPt - options.marginRightPt;
    s.usableHeight = s.height - options.marginTopPt - options.marginBottomPt;
    if (s.usableWidth < 36 || s.usableHeight < 36) {
        pages.error = "the margins leave no room on the sheet";
        pages.state.reset();
        return false;
    }

    // Page buffers are freed and taken again at every sheet; without a trim threshold glibc
    // hands them back to the kernel each time and page faults cost a fifth of the time.
    mallopt(M_TRIM_THRESHOLD, 8 << 20);

    s.fontMap = pango_ft2_font_map_new();
    pango_ft2_font_map_set_resolution(PANGO_FT2_FONT_MAP(s.fontMap), 72, 72);
    s.context = pango_font_map_create_context(s.fontMap);
    s.fontsets[0] = LoadFontset(s, false);
    s.fontsets[1] = LoadFontset(s, true);
    s.shaping = hb_buffer_create();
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
    s.notdefVisible = hb_font_get_glyph_extents(primary.hb, 0, &notdef) && notdef.width != 0 &&
                      notdef.height != 0;
    s.missingAdvance =
        PdfGlyphWidth(hb_font_get_glyph_h_advance(primary.hb, 0) / primary.unitsPerEm) / 1000;
    int xScale = 0, yScale = 0;
    hb_font_get_scale(primary.hb, &xScale, &yScale);
    double em = yScale > 0 ? yScale : 1;
    s.ascent = extents.ascender / em;
    s.metrics.advance = cellGlyph.advance;
    s.metrics.lineHeight = (extents.ascender - extents.descender) / em;
    if (s.metrics.lineHeight <= 0) s.metrics.lineHeight = 1.2;
    s.fontSize = ChoosePdfFontSize(s.usableWidth, s.usableHeight, 66, 80, s.metrics);

    StartPdfFile(s.writer, std::move(sink));
    s.catalogId = ReservePdfObject(s.writer);
    s.pagesId = ReservePdfObject(s.writer);
    s.resourcesId = ReservePdfObject(s.writer);
    return true;
}

void BeginPdfDocument(PdfPages& pages, std::string_view title, int pageRows, int widestColumns) {
    if (!pages.state || pages.state->closed) return;
    PdfPagesState& s = *pages.state;
    if (!s.lineStarts.empty()) DrawPage(s);
    s.fontSize =
        ChoosePdfFontSize(s.usableWidth, s.usableHeight, pageRows, widestColumns, s.metrics);
    s.pendingTitle = ValidUtf8(title);
    s.missing = MissingCharacters{};
}

void AddPdfLine(PdfPages& pages, std::string_view utf8) {
    if (!pages.state || pages.state->closed) return;
    PdfPagesState& s = *pages.state;
    s.lineStarts.push_back(static_cast<uint32_t>(s.text.size()));
    s.text.append(utf8);
}

void EndPdfPage(PdfPages& pages) {
    if (!pages.state || pages.state->closed) return;
    DrawPage(*pages.state);
}

const MissingCharacters& PdfMissingCharacters(const PdfPages& pages) {
    static const MissingCharacters kNone;
    return pages.state ? pages.state->missing : kNone;
}

bool ClosePdfPages(PdfPages& pages) {
    if (!pages.state) return pages.error.empty();
    PdfPagesState& s = *pages.state;
    if (s.closed) return pages.error.empty();
    // A PDF holds at least one sheet: a run that drew none gives one blank.
    if (!s.lineStarts.empty() || s.sheetIds.empty()) DrawPage(s);
    s.closed = true;
    PdfObjectWriter& w = s.writer;

    std::string fonts;
    for (std::size_t i = 0; i < s.faces.size(); ++i) {
        const PdfEmbeddedFont& font = s.faces[i].embedded;
        if (font.fontId == 0) continue;
        WriteEmbeddedFont(w, font, static_cast<int>(i));
        fonts += " /F" + std::to_string(i) + " " + PdfReference(font.fontId);
    }
    BeginPdfObject(w, s.resourcesId);
    AppendPdf(w, "<< /Font <<" + fonts + " >> >>");
    EndPdfObject(w);

    std::string kids;
    for (int id : s.sheetIds) kids += PdfReference(id) + " ";
    BeginPdfObject(w, s.pagesId);
    AppendPdf(w, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                     std::to_string(s.sheetIds.size()) + " >>");
    EndPdfObject(w);

    int outline = WriteOutline(s);
    BeginPdfObject(w, s.catalogId);
    AppendPdf(w, "<< /Type /Catalog /Pages " + PdfReference(s.pagesId) +
                     (outline != 0 ? " /Outlines " + PdfReference(outline) : "") + " >>");
    EndPdfObject(w);

    int info = ReservePdfObject(w);
    BeginPdfObject(w, info);
    AppendPdf(w, "<< /Title " + PdfTextString(s.options.title) + " /Creator " +
                     PdfTextString(s.options.creator) + " /CreationDate " + PdfDateNow() + " >>");
    EndPdfObject(w);
    FinishPdfFile(w, s.catalogId, info);
    if (w.failed) pages.error = "the PDF could not be written";
    return pages.error.empty();
}

extern "C" const PdfPagesModule* QspoolPdfPagesModule() {
    static const PdfPagesModule kModule{OpenPdfPages, BeginPdfDocument,     AddPdfLine,
                                        EndPdfPage,   PdfMissingCharacters, ClosePdfPages};
    return &kModule;
}
