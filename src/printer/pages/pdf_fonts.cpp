// Embedded faces: codes for glyphs and their text, the subset, and the font's PDF objects
// (composite font, descendant, descriptor, font program, code-to-glyph map, ToUnicode map).
#include "printer/pages/pdf_fonts.h"

#include <hb-ot.h>
#include <hb-subset.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/kit/unicode.h"

namespace {

constexpr std::size_t kMaxCodes = 65536;

bool HasTable(hb_face_t* face, hb_tag_t tag) {
    hb_blob_t* blob = hb_face_reference_table(face, tag);
    bool has = hb_blob_get_length(blob) > 0;
    hb_blob_destroy(blob);
    return has;
}

// Hands out the next code for a glyph and its text and records the code's glyph, text and width
// side by side under that code's index. The font's object number is reserved with the first code,
// so a font that drew nothing keeps fontId 0 and WriteEmbeddedFont writes nothing for it.
uint16_t NewCode(PdfEmbeddedFont& font, PdfObjectWriter& writer, uint32_t glyph, std::string text,
                 double width) {
    if (font.fontId == 0) font.fontId = ReservePdfObject(writer);
    // For CFF the code is the glyph id itself, so the vectors are indexed by glyph and grown on
    // demand. Unused slots hold UINT32_MAX, which later tells the widths array and the subsetter
    // to skip them.
    if (font.outlines == FaceOutlines::Cff) {
        // Codes of a CFF font are its glyph ids: the first text drawn with a glyph is its text.
        if (font.glyphOfCode.size() <= glyph) {
            font.glyphOfCode.resize(glyph + 1, UINT32_MAX);
            font.textOfCode.resize(glyph + 1);
            font.widthOfCode.resize(glyph + 1);
        }
        // A second text for a glyph already coded reuses the glyph's code, so the ToUnicode map
        // keeps only the first text.
        if (font.glyphOfCode[glyph] == UINT32_MAX) {
            font.glyphOfCode[glyph] = glyph;
            font.textOfCode[glyph] = std::move(text);
            font.widthOfCode[glyph] = width;
        }
        return static_cast<uint16_t>(glyph);
    }
    // TrueType codes are handed out in order of first use, starting at 1.
    if (font.glyphOfCode.empty()) {
        // Code 0 stays the "no glyph" glyph, as readers expect it.
        font.glyphOfCode.push_back(0);
        font.textOfCode.emplace_back();
        font.widthOfCode.push_back(0);
    }
    if (font.glyphOfCode.size() == kMaxCodes) {
        // Every code taken: the glyph's first code stands in, with its text.
        auto used = std::find(font.glyphOfCode.begin(), font.glyphOfCode.end(), glyph);
        return static_cast<uint16_t>(
            used == font.glyphOfCode.end() ? 0 : used - font.glyphOfCode.begin());
    }
    // Example: the first two distinct glyph-and-text pairs of a TrueType font get codes 1 and 2,
    // since code 0 is already taken by glyph 0.
    font.glyphOfCode.push_back(glyph);
    font.textOfCode.push_back(std::move(text));
    font.widthOfCode.push_back(width);
    return static_cast<uint16_t>(font.glyphOfCode.size() - 1);
}

// Drops the "<FEFF" prefix that PdfTextString writes and puts back "<", so "A" becomes "<0041>".
std::string Utf16Hex(std::string_view utf8) {
    std::string hex = PdfTextString(utf8);  // <FEFF....>
    return "<" + hex.substr(5);
}

// Builds the ToUnicode CMap over the two-byte code space: one bfchar entry per code that has text,
// so code 0 and unused CFF slots get none.
std::string ToUnicodeMap(const PdfEmbeddedFont& font) {
    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<std::pair<std::size_t, std::string>> entries;
    for (std::size_t code = 0; code < font.textOfCode.size(); ++code) {
        if (!font.textOfCode[code].empty())
            entries.emplace_back(code, Utf16Hex(font.textOfCode[code]));
    }
    char codeHex[8];
    // Entries go out in blocks of at most 100; 250 entries make blocks of 100, 100 and 50.
    for (std::size_t first = 0; first < entries.size(); first += 100) {
        std::size_t count = std::min<std::size_t>(100, entries.size() - first);
        cmap += std::to_string(count) + " beginbfchar\n";
        for (std::size_t i = first; i < first + count; ++i) {
            // Codes stay below 65536, so four hex digits plus "<", "> " and the terminator fit the
            // eight bytes.
            std::snprintf(codeHex, sizeof codeHex, "<%04zX> ", entries[i].first);
            cmap += codeHex + entries[i].second + "\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return cmap;
}

// Reads the face's PostScript name, cut to what the 128-byte buffer holds. "Unnamed" is used when
// the face has none.
std::string PostScriptName(hb_face_t* face) {
    char name[128];
    unsigned int length = sizeof name;
    if (hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &length,
                            name) == 0) {
        return "Unnamed";
    }
    return std::string(name, length);
}

// The subset face's bytes, and the new glyph id of every old one.
hb_blob_t* SubsetFace(const PdfEmbeddedFont& font, std::vector<uint32_t>& newGlyphOfCode) {
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (input == nullptr) return nullptr;
    hb_set_t* glyphs = hb_subset_input_glyph_set(input);
    hb_set_add(glyphs, 0);
    for (uint32_t glyph : font.glyphOfCode) {
        if (glyph != UINT32_MAX) hb_set_add(glyphs, glyph);
    }
    // A PDF places every glyph itself: the layout tables and the hinting are dead weight.
    hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (hb_tag_t tag : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'),
                         HB_TAG('G', 'D', 'E', 'F'), HB_TAG('k', 'e', 'r', 'n')}) {
        hb_set_add(drop, tag);
    }
    // The "no glyph" glyph draws the box of a character no face has.
    unsigned flags = HB_SUBSET_FLAGS_NO_HINTING | HB_SUBSET_FLAGS_NOTDEF_OUTLINE;
    // Keeping glyph ids lets CFF codes, which are glyph ids, still name the right glyphs after
    // subsetting. TrueType glyphs are renumbered instead, and the new ids reach the PDF through
    // the CIDToGIDMap.
    if (font.outlines == FaceOutlines::Cff) flags |= HB_SUBSET_FLAGS_RETAIN_GIDS;
    hb_subset_input_set_flags(input, flags);
    // The input is only needed to build the plan, so it is destroyed right after.
    hb_subset_plan_t* plan = hb_subset_plan_create_or_fail(font.face, input);
    hb_subset_input_destroy(input);
    if (plan == nullptr) return nullptr;
    const hb_map_t* mapping = hb_subset_plan_old_to_new_glyph_mapping(plan);
    newGlyphOfCode.clear();
    for (uint32_t glyph : font.glyphOfCode) {
        hb_codepoint_t mapped =
            glyph == UINT32_MAX ? HB_MAP_VALUE_INVALID : hb_map_get(mapping, glyph);
        newGlyphOfCode.push_back(mapped == HB_MAP_VALUE_INVALID ? 0 : mapped);
    }
    // The mapping came from the plan, so it is read before the plan is destroyed.
    hb_face_t* subset = hb_subset_plan_execute_or_fail(plan);
    hb_subset_plan_destroy(plan);
    if (subset == nullptr) return nullptr;
    hb_blob_t* blob = hb_face_reference_blob(subset);
    hb_face_destroy(subset);
    if (hb_blob_get_length(blob) == 0) {
        hb_blob_destroy(blob);
        return nullptr;
    }
    return blob;
}

}  // namespace

// The glyf table is checked first, so a face carrying both glyf and CFF tables counts as TrueType.
FaceOutlines OutlinesOf(hb_face_t* face) {
    if (HasTable(face, HB_TAG('g', 'l', 'y', 'f'))) return FaceOutlines::TrueType;
    if (HasTable(face, HB_TAG('C', 'F', 'F', ' '))) return FaceOutlines::Cff;
    return FaceOutlines::None;
}

// Takes its own reference to the face, which ReleaseEmbeddedFont gives back.
void StartEmbeddedFont(PdfEmbeddedFont& font, hb_face_t* face, FaceOutlines outlines) {
    font.face = hb_face_reference(face);
    font.outlines = outlines;
}

// Rounds to three decimals of thousandths: an advance of 0.6001234 of the size gives 600123.4,
// rounded to 600123, then 600.123.
double PdfGlyphWidth(double advanceOfSize) {
    return std::round(advanceOfSize * 1e6) / 1e3;
}

uint16_t PdfCodeForCharacter(PdfEmbeddedFont& font, PdfObjectWriter& writer, uint32_t glyph,
                             char32_t ch, double width) {
    // Glyph 5 drawn for 'A' gives the key 0x0000000500000041.
    uint64_t key = static_cast<uint64_t>(glyph) << 32 | ch;
    auto found = font.codeOfCharacter.find(key);
    if (found != font.codeOfCharacter.end()) return found->second;
    std::string text;
    AppendUtf8(text, ch);
    uint16_t code = NewCode(font, writer, glyph, std::move(text), width);
    font.codeOfCharacter.emplace(key, code);
    return code;
}

uint16_t PdfCodeForCluster(PdfEmbeddedFont& font, PdfObjectWriter& writer, uint32_t glyph,
                           std::string_view utf8, double width) {
    // The glyph's four bytes are copied in host order. They only need to be unique within this
    // process's map.
    std::string key(reinterpret_cast<const char*>(&glyph), sizeof glyph);
    key.append(utf8);
    auto found = font.codeOfCluster.find(key);
    if (found != font.codeOfCluster.end()) return found->second;
    uint16_t code = NewCode(font, writer, glyph, std::string(utf8), width);
    font.codeOfCluster.emplace(std::move(key), code);
    return code;
}

// If the subsetter fails, the whole face is embedded under its old glyph ids and the function
// returns false; the PDF is still written in full.
bool WriteEmbeddedFont(PdfObjectWriter& writer, const PdfEmbeddedFont& font, int index) {
    if (font.fontId == 0) return true;
    std::vector<uint32_t> newGlyphOfCode;
    hb_blob_t* program = SubsetFace(font, newGlyphOfCode);
    bool subset = program != nullptr;
    if (!subset) {
        // The whole face is embedded where the subsetter gives up on it: bigger, still right.
        program = hb_face_reference_blob(font.face);
        newGlyphOfCode = font.glyphOfCode;
    }

    // The index becomes six capital letters, last digit rightmost in base 26: index 0 gives
    // "AAAAAA", index 27 gives "AAAABB".
    char tag[7] = {};
    for (int i = 0, rest = index; i < 6; ++i, rest /= 26)
        tag[5 - i] = static_cast<char>('A' + rest % 26);
    std::string baseFont = PdfName(std::string(tag) + "+" + PostScriptName(font.face));

    hb_font_t* metrics = hb_font_create(font.face);  // at its design units
    // Scales design units to PDF glyph space, which has 1000 units per em. With 2048 units per em,
    // an ascender of 1900 becomes about 927.734. max(1u, …) keeps a zero upem from dividing by
    // zero.
    double perUnit = 1000.0 / std::max(1u, hb_face_get_upem(font.face));
    hb_position_t ascender = 0, descender = 0, capHeight = 0;
    hb_ot_metrics_get_position(metrics, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &ascender);
    hb_ot_metrics_get_position(metrics, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &descender);
    if (!hb_ot_metrics_get_position(metrics, HB_OT_METRICS_TAG_CAP_HEIGHT, &capHeight)) {
        capHeight = ascender;
    }
    hb_font_destroy(metrics);
    // Fallback box used when the head table is too short to hold one.
    int box[4] = {0, static_cast<int>(descender), 1000, static_cast<int>(ascender)};
    hb_blob_t* head = hb_face_reference_table(font.face, HB_TAG('h', 'e', 'a', 'd'));
    unsigned int headLength = 0;
    const char* headData = hb_blob_get_data(head, &headLength);
    // Bytes 36 to 43 of the OpenType head table are xMin, yMin, xMax and yMax as big-endian signed
    // 16-bit values.
    if (headLength >= 44) {
        for (int i = 0; i < 4; ++i) {
            auto hi = static_cast<uint8_t>(headData[36 + 2 * i]);
            auto lo = static_cast<uint8_t>(headData[37 + 2 * i]);
            box[i] = static_cast<int16_t>(hi << 8 | lo);
        }
    }
    hb_blob_destroy(head);

    // Object numbers are reserved before anything is written, so each dictionary can reference
    // objects that come after it.
    int cidFont = ReservePdfObject(writer), descriptor = ReservePdfObject(writer);
    int fontFile = ReservePdfObject(writer), toUnicode = ReservePdfObject(writer);
    bool trueType = font.outlines == FaceOutlines::TrueType;
    int cidToGid = trueType ? ReservePdfObject(writer) : 0;

    BeginPdfObject(writer, font.fontId);
    AppendPdf(writer, "<< /Type /Font /Subtype /Type0 /BaseFont " + baseFont +
                          " /Encoding /Identity-H /DescendantFonts [" + PdfReference(cidFont) +
                          "] /ToUnicode " + PdfReference(toUnicode) + " >>");
    EndPdfObject(writer);

    // TrueType codes run without gaps from 0, so one run "[0 [w0 w1 ...]]" covers them. CFF codes
    // are sparse glyph ids, so each used code gets its own "code [w]" pair.
    std::string widths = "[";
    if (trueType) {
        widths += "0 [";
        for (double width : font.widthOfCode) {
            AppendPdfNumber(widths, width);
            widths += ' ';
        }
        widths += "]";
    } else {
        for (std::size_t code = 0; code < font.glyphOfCode.size(); ++code) {
            if (font.glyphOfCode[code] == UINT32_MAX) continue;
            widths += std::to_string(code) + " [";
            AppendPdfNumber(widths, font.widthOfCode[code]);
            widths += "] ";
        }
    }
    widths += "]";
    BeginPdfObject(writer, cidFont);
    AppendPdf(writer, std::string("<< /Type /Font /Subtype ") +
                          (trueType ? "/CIDFontType2" : "/CIDFontType0") + " /BaseFont " +
                          baseFont +
                          " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
                          "/Supplement 0 >> /FontDescriptor " +
                          PdfReference(descriptor) + " /W " + widths +
                          (trueType ? " /CIDToGIDMap " + PdfReference(cidToGid) : "") + " >>");
    EndPdfObject(writer);

    std::string description =
        "<< /Type /FontDescriptor /FontName " + baseFont + " /Flags 4 /FontBBox [";
    for (int value : box) {
        AppendPdfNumber(description, value * perUnit);
        description += ' ';
    }
    description += "] /ItalicAngle 0 /Ascent ";
    AppendPdfNumber(description, ascender * perUnit);
    description += " /Descent ";
    AppendPdfNumber(description, descender * perUnit);
    description += " /CapHeight ";
    AppendPdfNumber(description, capHeight * perUnit);
    description += " /StemV 80 ";
    description += trueType ? "/FontFile2 " : "/FontFile3 ";
    description += PdfReference(fontFile) + " >>";
    BeginPdfObject(writer, descriptor);
    AppendPdf(writer, description);
    EndPdfObject(writer);

    // TrueType programs go in FontFile2 with /Length1, the uncompressed size. CFF faces stay in
    // their OpenType wrapper under FontFile3 /Subtype /OpenType.
    unsigned int length = 0;
    const char* data = hb_blob_get_data(program, &length);
    WritePdfStream(writer, fontFile,
                   trueType ? "/Length1 " + std::to_string(length) : "/Subtype /OpenType",
                   std::string_view(data, length));
    hb_blob_destroy(program);

    WritePdfStream(writer, toUnicode, "", ToUnicodeMap(font));
    // Two big-endian bytes per code give the glyph in the embedded program: new glyph 300 is
    // written as 0x01 0x2C.
    if (trueType) {
        std::string map;
        map.reserve(newGlyphOfCode.size() * 2);
        for (uint32_t glyph : newGlyphOfCode) {
            map += static_cast<char>(glyph >> 8 & 0xFF);
            map += static_cast<char>(glyph & 0xFF);
        }
        WritePdfStream(writer, cidToGid, "", map);
    }
    return subset;
}

// Clears the pointer, so a second call does nothing.
void ReleaseEmbeddedFont(PdfEmbeddedFont& font) {
    if (font.face != nullptr) hb_face_destroy(font.face);
    font.face = nullptr;
}
