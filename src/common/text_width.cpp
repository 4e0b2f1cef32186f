// How wide a text is: characters and columns, cuts that keep characters whole, tab expansion.
#include "common/text_width.h"

#include <cstdint>
#include <cstring>

#include "common/encoding_check.h"

// In UTF-8 every byte except a continuation byte (10xxxxxx) starts a character, so a stray
// continuation byte counts nothing and a lone lead byte counts one.
std::size_t CharCount(std::string_view s, TextEncoding encoding) {
    if (SingleByteEncoding(encoding)) return s.size();
    std::size_t n = 0;
    for (char c : s) n += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
    return n;
}

// Returns the offset of the lead byte of character n, counted from 0, which is where the first n
// characters end; when s has no such character, it returns s.size().
std::size_t CutAtChars(std::string_view s, std::size_t n, TextEncoding encoding) {
    if (SingleByteEncoding(encoding)) return s.size() < n ? s.size() : n;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<uint8_t>(s[i]) & 0xC0) != 0x80 && chars++ == n) return i;
    }
    return s.size();
}

std::string RecodeText(std::string_view s, TextEncoding from, TextEncoding to) {
    if (from == to) return std::string(s);
    std::string out;
    const char* p = s.data();
    const char* end = p + s.size();
    while (p < end) {
        int step = 1;
        // A single-byte source maps each byte through its table with step 1; UTF-8 decoding sets
        // step to the number of bytes it consumed.
        char32_t cp = SingleByteEncoding(from) ? ByteCharacters(from)[static_cast<uint8_t>(*p)]
                                               : DecodeUtf8(p, end, step);
        p += step;
        if (to == TextEncoding::Utf8) {
            AppendUtf8(out, cp);
            continue;
        }
        // A negative result means the target code page has no byte for the character.
        int byte = UnicodeToByte(cp, to);
        out += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return out;
}

TextEncoding NameEncoding(std::string_view name) {
    EncodingCheck check;
    CheckEncoding(check, name);
    return DecidedEncoding(check);
}

std::size_t CutAtColumns(std::string_view s, int columns, TextEncoding encoding) {
    // In UTF-8 a column count of exactly 0 still passes leading zero-width characters, since a
    // width of 0 never exceeds the limit. "ab中" in 3 columns keeps 2 bytes.
    if (columns <= 0 && SingleByteEncoding(encoding)) return 0;
    if (SingleByteEncoding(encoding)) {
        return s.size() < static_cast<std::size_t>(columns) ? s.size()
                                                            : static_cast<std::size_t>(columns);
    }
    const char* begin = s.data();
    const char* p = begin;
    const char* end = begin + s.size();
    int used = 0;
    while (p < end) {
        int step;
        int width = CharColumns(DecodeUtf8(p, end, step));
        if (used + width > columns) break;
        used += width;
        p += step;
    }
    return static_cast<std::size_t>(p - begin);
}

void ExpandTabs(std::string_view s, TextEncoding encoding, std::string& out) {
    out.clear();
    int column = 0;
    while (true) {
        const void* tab = std::memchr(s.data(), '\t', s.size());
        std::size_t piece =
            tab ? static_cast<std::size_t>(static_cast<const char*>(tab) - s.data()) : s.size();
        out.append(s.data(), piece);
        if (!tab) return;
        // The column is counted from the start of s across all pieces, so each tab reaches the
        // next multiple of 8: "abc\t" gets 5 blanks, and a tab at column 8 gets a full 8.
        column += TextColumns(s.substr(0, piece), encoding);
        int blanks = kTabColumns - column % kTabColumns;
        out.append(static_cast<std::size_t>(blanks), ' ');
        column += blanks;
        s.remove_prefix(piece + 1);
    }
}
