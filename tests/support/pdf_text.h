// Reading back PDFs: pages and page size from pdfinfo, the lines of each page from pdftotext, the
// fonts from pdffonts. CUPS's text filter embeds its font without a character map, so pdftotext
// shows glyph numbers; GlyphText turns expected text into the same glyph numbers through the
// font's own character map, so that tests compare like with like. The tests name their fonts:
// what "monospace" means depends on the fonts a machine has. Header only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace pdf_text {

inline std::string Run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// The value of one pdfinfo field ("Pages", "Page size"), empty when missing.
inline std::string Info(const std::string& pdf, const std::string& field) {
    std::istringstream lines(Run("pdfinfo '" + pdf + "' 2>/dev/null"));
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(field + ":")) {
            std::size_t value = line.find_first_not_of(' ', field.size() + 1);
            return value == std::string::npos ? "" : line.substr(value);
        }
    }
    return "";
}

// The face the tests draw with and read back.
inline constexpr const char* kTestMonoFamily = "DejaVu Sans Mono";

inline std::string FontFile(const std::string& family) {
    return Run("fc-match -f '%{file}' '" + family + "'");
}

// A fontconfig file that knows only the fonts in the folders of `fontFiles`, "monospace" being
// kTestMonoFamily; `FONTCONFIG_FILE` naming it pins what a program finds.
inline std::string FontConfigText(const std::vector<std::string>& fontFiles,
                                  const std::string& cacheDir) {
    std::string text =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n";
    for (const std::string& file : fontFiles) {
        text += "  <dir>" + file.substr(0, file.rfind('/')) + "</dir>\n";
    }
    text += "  <cachedir>" + cacheDir + "</cachedir>\n";
    text += std::string("  <alias><family>monospace</family><prefer><family>") + kTestMonoFamily +
            "</family></prefer></alias>\n</fontconfig>\n";
    return text;
}

// The pdffonts rows: name, type, embedded, subset, character map (ToUnicode).
struct PdfFont {
    std::string name;
    bool embedded = false, subset = false, unicode = false;
};
inline std::vector<PdfFont> Fonts(const std::string& pdf) {
    std::vector<PdfFont> fonts;
    std::istringstream lines(Run("pdffonts '" + pdf + "' 2>/dev/null"));
    std::string line;
    std::getline(lines, line);  // heading
    std::getline(lines, line);  // rule
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
        // name type... encoding emb sub uni object-number generation
        if (w.size() < 7) continue;
        std::size_t n = w.size();
        PdfFont font;
        font.name = w[0].substr(std::min(w[0].find('+') + 1, w[0].size()));
        font.embedded = w[n - 5] == "yes";
        font.subset = w[n - 4] == "yes";
        font.unicode = w[n - 3] == "yes";
        fonts.push_back(font);
    }
    return fonts;
}

// One page as pdftotext -layout shows it, lines kept as they come.
inline std::vector<std::string> LayoutLines(const std::string& pdf, int page) {
    std::string n = std::to_string(page);
    std::istringstream text(
        Run("pdftotext -layout -f " + n + " -l " + n + " '" + pdf + "' - 2>/dev/null"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) {
        if (!line.empty() && line.back() == '\f') line.pop_back();
        lines.push_back(line);
    }
    while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string::npos) {
        lines.pop_back();
    }
    return lines;
}

inline std::string TrimSpaces(std::string text) {
    text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The lines of each page that show anything, spaces at both ends removed.
inline std::vector<std::vector<std::string>> PageLines(const std::string& pdf) {
    std::string text = Run("pdftotext -layout '" + pdf + "' - 2>/dev/null");
    std::vector<std::vector<std::string>> pages;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\f', start)) != std::string::npos; start = end + 1) {
        std::vector<std::string> lines;
        std::istringstream page(text.substr(start, end - start));
        for (std::string line; std::getline(page, line);) {
            // The filter draws some blanks as the space glyph and leaves others as room.
            std::replace(line.begin(), line.end(), '\x03', ' ');
            line = TrimSpaces(line);
            if (!line.empty()) lines.push_back(line);
        }
        pages.push_back(lines);
    }
    return pages;
}

inline uint32_t Big16(const std::string& f, std::size_t at) {
    if (at + 2 > f.size()) return 0;
    return static_cast<uint32_t>(static_cast<uint8_t>(f[at]) << 8 |
                                 static_cast<uint8_t>(f[at + 1]));
}

inline uint32_t Big32(const std::string& f, std::size_t at) {
    return Big16(f, at) << 16 | Big16(f, at + 2);
}

inline void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The glyph number of each character in the font the filter is given (kTestMonoFamily, through
// the test server's font configuration), from the Unicode BMP subtable (format 4) of its
// character map.
class GlyphMap {
  public:
    GlyphMap() {
        std::string path = FontFile(kTestMonoFamily);
        std::ifstream in(path, std::ios::binary);
        font_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        uint32_t tables = Big16(font_, 4);
        for (uint32_t i = 0; i < tables; ++i) {
            std::size_t record = 12 + 16 * i;
            if (font_.compare(record, 4, "cmap") == 0) cmap_ = Big32(font_, record + 8);
        }
        uint32_t subtables = Big16(font_, cmap_ + 2);
        for (uint32_t i = 0; i < subtables; ++i) {
            std::size_t record = cmap_ + 4 + 8 * i;
            uint32_t platform = Big16(font_, record), encoding = Big16(font_, record + 2);
            std::size_t table = cmap_ + Big32(font_, record + 4);
            if (((platform == 3 && encoding == 1) || platform == 0) && Big16(font_, table) == 4) {
                format4_ = table;
                break;
            }
        }
    }
    bool Loaded() const { return format4_ != 0; }

    uint32_t Glyph(uint32_t cp) const {
        uint32_t segments = Big16(font_, format4_ + 6) / 2;
        std::size_t ends = format4_ + 14, starts = ends + 2 * segments + 2;
        std::size_t deltas = starts + 2 * segments, offsets = deltas + 2 * segments;
        for (uint32_t s = 0; s < segments; ++s) {
            if (Big16(font_, ends + 2 * s) < cp) continue;
            uint32_t start = Big16(font_, starts + 2 * s);
            if (start > cp) return 0;
            uint32_t delta = Big16(font_, deltas + 2 * s);
            uint32_t offset = Big16(font_, offsets + 2 * s);
            if (offset == 0) return (cp + delta) & 0xFFFF;
            uint32_t glyph = Big16(font_, offsets + 2 * s + offset + 2 * (cp - start));
            return glyph == 0 ? 0 : (glyph + delta) & 0xFFFF;
        }
        return 0;
    }

    // UTF-8 text as pdftotext shows it from the filter's PDF: each character as the character
    // whose number is its glyph's, the space glyph and glyphs numbered like white space as a
    // blank; blanks at either end removed.
    std::string GlyphText(const std::string& utf8) const {
        std::string out;
        for (std::size_t i = 0; i < utf8.size();) {
            auto b = static_cast<uint8_t>(utf8[i]);
            int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
            uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
            for (int k = 1; k <= extra && i + k < utf8.size(); ++k) {
                cp = cp << 6 | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
            }
            i += static_cast<std::size_t>(extra) + 1;
            uint32_t glyph = Glyph(cp);
            if (glyph == 3 || (glyph >= 9 && glyph <= 13) || glyph == 32) glyph = ' ';
            AppendUtf8(out, glyph);
        }
        return TrimSpaces(out);
    }

  private:
    std::string font_;
    std::size_t cmap_ = 0;
    std::size_t format4_ = 0;
};

}  // namespace pdf_text
