// Code page 437 and Latin-1 to Unicode: the tables at the edge of the grid; the text encodings
// and the cells a text takes in each.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// How a document's bytes stand for characters: one byte each (code page 437 or Latin-1), or
// UTF-8.
enum class TextEncoding { Cp437, Utf8, Latin1 };

inline bool SingleByteEncoding(TextEncoding encoding) {
    return encoding != TextEncoding::Utf8;
}

// Unicode code point of each byte, the glyphs for 1-31 and 127 included.
extern const std::array<char32_t, 256> kCp437ToUnicode;
// The byte as UTF-8 text.
std::string Cp437ToUtf8(uint8_t byte);
// The code-page-437 byte of a code point, or -1 when it has none.
int UnicodeToCp437(char32_t cp);

// Cells a text takes on the grid: its byte count in a single-byte encoding, the sum of
// CharColumns of its characters in UTF-8.
int TextColumns(std::string_view text, TextEncoding encoding);
// Latin-1 (ISO 8859-1): 32-126 and 160-255 are their own code points; the control codes below
// 32 and 127 show as in code page 437, and 128-159, controls with no glyph, as U+FFFD.
extern const std::array<char32_t, 256> kLatin1ToUnicode;
// The table of a single-byte encoding.
const char32_t* ByteCharacters(TextEncoding encoding);
// The byte of a code point in a single-byte encoding, or -1 when it has none.
int UnicodeToByte(char32_t cp, TextEncoding encoding);
