// Code page 437 to Unicode: the one table at the edge of the grid; the two text encodings and
// the cells a text takes in each.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// How a document's bytes stand for characters: one code-page-437 byte each, or UTF-8.
enum class TextEncoding { Cp437, Utf8 };

// Unicode code point of each byte, the glyphs for 1-31 and 127 included.
extern const char32_t kCp437ToUnicode[256];
// The byte as UTF-8 text.
std::string Cp437ToUtf8(uint8_t byte);
// The code-page-437 byte of a code point, or -1 when it has none.
int UnicodeToCp437(char32_t cp);

// Cells a text takes on the grid: its byte count in code page 437, the sum of CharColumns of
// its characters in UTF-8.
int TextColumns(std::string_view text, TextEncoding encoding);
