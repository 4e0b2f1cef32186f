// How wide a text is: characters and columns, cuts that keep characters whole, tab expansion.
#include "common/text_width.h"

#include <cstdint>
#include <cstring>

std::size_t CharCount(std::string_view s, TextEncoding encoding) {
    if (encoding == TextEncoding::Cp437) return s.size();
    std::size_t n = 0;
    for (char c : s) n += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
    return n;
}

std::size_t CutAtColumns(std::string_view s, int columns, TextEncoding encoding) {
    if (columns <= 0 && encoding == TextEncoding::Cp437) return 0;
    if (encoding == TextEncoding::Cp437) {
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
        column += TextColumns(s.substr(0, piece), encoding);
        int blanks = kTabColumns - column % kTabColumns;
        out.append(static_cast<std::size_t>(blanks), ' ');
        column += blanks;
        s.remove_prefix(piece + 1);
    }
}
