// Unicode at the grid's edge: UTF-8 decoding and encoding, and how many cells a character takes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr char32_t kReplacementChar = 0xFFFD;

// The character that starts at p (p < end) and the step past it. A byte that does not start a
// well-formed sequence (stray continuation, overlong form, surrogate, beyond U+10FFFF, cut off
// by end) reads as U+FFFD and steps one byte, so every byte is accounted for.
inline char32_t DecodeUtf8(const char* p, const char* end, int& step) {
    auto b0 = static_cast<uint8_t>(p[0]);
    step = 1;
    if (b0 < 0x80) return b0;
    int need;
    char32_t cp;
    char32_t min;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1, cp = b0 & 0x1Fu, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2, cp = b0 & 0x0Fu, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3, cp = b0 & 0x07u, min = 0x10000;
    } else {
        return kReplacementChar;
    }
    if (end - p <= need) return kReplacementChar;
    for (int i = 1; i <= need; ++i) {
        auto b = static_cast<uint8_t>(p[i]);
        if ((b & 0xC0) != 0x80) return kReplacementChar;
        cp = (cp << 6) | (b & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacementChar;
    step = need + 1;
    return cp;
}

// Appends the UTF-8 form of cp.
void AppendUtf8(std::string& out, char32_t cp);

// Cells a character takes: 0 for combining marks and other zero-width characters, 2 for East
// Asian wide and full-width characters and emoji, 1 for everything else (controls included:
// they show as code-page-437 glyphs).
int CharColumns(char32_t cp);
