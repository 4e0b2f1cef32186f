// A face embedded in a PDF as a composite font. Each distinct pair of glyph and text gets a code
// of its own, so every glyph on a page extracts as the text it was drawn for (a box drawn for a
// missing character still reads as that character); when the PDF ends the face is subset to the
// glyphs its codes use.
#pragma once

#include <hb.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "printer/pages/pdf_objects.h"

enum class FaceOutlines { None, TrueType, Cff };

// What a face's glyphs are drawn with; None for bitmap-only faces (colour emoji), which a PDF
// font cannot show.
FaceOutlines OutlinesOf(hb_face_t* face);

struct PdfEmbeddedFont {
    hb_face_t* face = nullptr;  // referenced while the font is open
    FaceOutlines outlines = FaceOutlines::TrueType;
    int fontId = 0;  // the font's object, numbered at its first code
    std::vector<uint32_t> glyphOfCode;
    std::vector<std::string> textOfCode;                      // UTF-8
    std::vector<double> widthOfCode;                          // thousandths of the font size
    std::unordered_map<uint64_t, uint16_t> codeOfCharacter;   // glyph << 32 | character
    std::unordered_map<std::string, uint16_t> codeOfCluster;  // glyph's four bytes, then text
};

void StartEmbeddedFont(PdfEmbeddedFont& font, hb_face_t* face, FaceOutlines outlines);
// The code that draws `glyph` for the text; `width` is the glyph's advance in thousandths of the
// font size, rounded as the PDF states it.
uint16_t PdfCodeForCharacter(PdfEmbeddedFont& font, PdfObjectWriter& writer, uint32_t glyph,
                             char32_t ch, double width);
uint16_t PdfCodeForCluster(PdfEmbeddedFont& font, PdfObjectWriter& writer, uint32_t glyph,
                           std::string_view utf8, double width);
// A width as the PDF states it: thousandths of the font size, to three decimals.
double PdfGlyphWidth(double advanceOfSize);
// Subsets the face to the glyphs used and writes the font's objects (nothing when no code was
// used). `index` makes the subset's tag. False when the face could not be subset.
bool WriteEmbeddedFont(PdfObjectWriter& writer, const PdfEmbeddedFont& font, int index);
void ReleaseEmbeddedFont(PdfEmbeddedFont& font);
