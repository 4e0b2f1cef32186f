// PDF pages drawn and read back with poppler's tools: sheets, text, fonts and where glyphs land.
#include "printer/pdf_pages.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kit/cp437.h"
#include "platform/kit/unicode.h"
#include "support/pdf_text.h"
#include "support/scratch_dir.h"

namespace {

// A face drawn with CFF outlines rather than TrueType ones.
constexpr const char* kCffFamily = "Nimbus Mono PS";

// The renderer sees only DejaVu (the named face, its bold, DejaVu Sans for emoji), Droid Sans
// Fallback for CJK and the URW faces (CFF outlines), whatever else the machine has; fontconfig
// reads this once, before any test.
const ScratchDir& FontDir() {
    // A function-local static, so the directory and the fonts.conf in it last for the whole test
    // program.
    static ScratchDir dir;
    return dir;
}
// The lambda runs during static initialisation, so FONTCONFIG_FILE is set to the generated config
// before any test opens pages.
const bool kFontsPinned = [] {
    std::string config = pdf_text::FontConfigText(
        {pdf_text::FontFile(pdf_text::kTestMonoFamily), pdf_text::FontFile("Droid Sans Fallback"),
         pdf_text::FontFile(kCffFamily)},
        FontDir().path());
    setenv("FONTCONFIG_FILE", FontDir().Write("fonts.conf", config).c_str(), 1);
    return true;
}();

// The rows and widest fields go to BeginPdfDocument. Each inner vector of pages is one page's
// lines.
struct Document {
    std::string title;
    int rows = 66;
    int widest = 80;
    std::vector<std::vector<std::string>> pages;
};

// Naming the test family keeps the glyphs independent of the machine's default monospace face. The
// title and creator are what the pdfinfo checks read back.
PdfPageOptions TestOptions() {
    PdfPageOptions options;
    options.fontFamily = pdf_text::kTestMonoFamily;
    options.title = "Run of 2 documents";
    options.creator = "qspool test";
    return options;
}

class PdfPagesTest : public ::testing::Test {
  protected:
    // Draws the documents into a PDF file and returns its path.
    std::string Render(const std::vector<Document>& documents,
                       const PdfPageOptions& options = TestOptions()) {
        // A fresh file for each call, numbered by count, so several renders in one test do not
        // overwrite each other. The image tests also reuse count to name their PGM files.
        std::string path = dir.File("out" + std::to_string(++count) + ".pdf");
        std::ofstream out(path, std::ios::binary);
        PdfPages pages;
        // The sink reports out.good(), so a failed write reaches the pages as a refused write.
        EXPECT_TRUE(OpenPdfPages(pages, options, [&](std::string_view bytes) {
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            return out.good();
        })) << pages.error;
        // Missing-character reports are collected once per document, after the document's last
        // page, so each one covers only that document.
        missing.clear();
        for (const Document& document : documents) {
            BeginPdfDocument(pages, document.title, document.rows, document.widest);
            for (const auto& page : document.pages) {
                for (const std::string& line : page) AddPdfLine(pages, line);
                EndPdfPage(pages);
            }
            missing.push_back(MissingCharactersText(PdfMissingCharacters(pages)));
        }
        EXPECT_TRUE(ClosePdfPages(pages)) << pages.error;
        return path;
    }

    ScratchDir dir;
    int count = 0;
    std::vector<std::string> missing;  // each document's report
};

// pdftotext's layout mode pads lines with spaces, so lines are compared trimmed.
std::vector<std::string> Trimmed(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines) out.push_back(pdf_text::TrimSpaces(line));
    return out;
}

// Three pages plus one page give 4 sheets. The empty second page still makes a sheet, with no text
// on it. Landscape swaps the two sizes reported.
TEST_F(PdfPagesTest, EachPageIsOneSheetOfTheChosenSize) {
    Document two{"a.txt", 66, 80, {{"first page"}, {}, {"third page"}}};
    const struct {
        const char* name;
        SheetSize sheet;
        bool landscape;
        const char* size;
    } cases[] = {
        {"A4", kSheetA4, false, "595.276 x 841.89 pts (A4)"},
        {"Letter", kSheetLetter, false, "612 x 792 pts (letter)"},
        {"A4 landscape", kSheetA4, true, "841.89 x 595.276 pts (A4)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PdfPageOptions options = TestOptions();
        options.sheet = c.sheet;
        options.landscape = c.landscape;
        std::string pdf = Render({two, {"b.txt", 10, 20, {{"last"}}}}, options);
        EXPECT_EQ(pdf_text::Info(pdf, "Pages"), "4");
        EXPECT_EQ(pdf_text::Info(pdf, "Page size"), c.size);
        EXPECT_EQ(pdf_text::Info(pdf, "Title"), "Run of 2 documents");
        EXPECT_EQ(pdf_text::Info(pdf, "Creator"), "qspool test");
        EXPECT_EQ(Trimmed(pdf_text::LayoutLines(pdf, 1)), std::vector<std::string>{"first page"});
        EXPECT_TRUE(pdf_text::LayoutLines(pdf, 2).empty());
        EXPECT_EQ(Trimmed(pdf_text::LayoutLines(pdf, 4)), std::vector<std::string>{"last"});
    }
}

TEST_F(PdfPagesTest, EveryScriptExtractsAsItsCharactersFromEmbeddedSubsetFaces) {
    // A code page 437 report frame, converted as the caller does through the kit's table.
    std::string frame[3];
    const char* cp437[3] = {"\xC9\xCD\xCD\xCD\xCD\xBB", "\xBA Tot\x84l \xBA",
                            "\xC8\xCD\xCD\xCD\xCD\xBC"};
    for (int i = 0; i < 3; ++i) {
        for (const char* p = cp437[i]; *p != '\0'; ++p)
            frame[i] += Cp437ToUtf8(static_cast<uint8_t>(*p));
    }
    const std::vector<std::string> lines = {
        "Caf\xC3\xA9 na\xC3\xAFve r\xC3\xA9sum\xC3\xA9 \xC3\x85ngstr\xC3\xB6m e\xCC\x81te\xCC\x81",
        "\xE4\xB8\xAD\xE6\x96\x87\xE6\x89\x93\xE5\x8D\xB0 \xE3\x81\xAB\xE3\x81\xBB\xE3\x82\x93 ok",
        "smile \xF0\x9F\x98\x80 done",
        frame[0],
        frame[1],
        frame[2],
    };
    std::string pdf = Render({{"u.txt", 66, 80, {lines}}});
    // pdftotext writes nothing to stderr for these files.
    EXPECT_EQ(pdf_text::Run("pdftotext '" + pdf + "' /dev/null 2>&1"), "")
        << "poppler reads the file without repairing it";
    std::vector<std::string> shown = Trimmed(pdf_text::LayoutLines(pdf, 1));
    ASSERT_EQ(shown.size(), lines.size());
    // Spaces are removed from both sides, because the padding pdftotext adds varies with character
    // width.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // pdftotext spreads double-width characters with blanks to keep the columns.
        std::string expected = lines[i], got = shown[i];
        std::erase(expected, ' ');
        std::erase(got, ' ');
        EXPECT_EQ(got, expected) << "line " << i + 1;
    }
    EXPECT_EQ(missing, std::vector<std::string>{"0 characters had no font ()"});
    std::vector<std::string> names;
    // Each face must be embedded, subset and carry a Unicode map, or the text would not extract as
    // its characters.
    for (const pdf_text::PdfFont& font : pdf_text::Fonts(pdf)) {
        names.push_back(font.name);
        EXPECT_TRUE(font.embedded && font.subset && font.unicode) << font.name;
    }
    EXPECT_NE(std::find(names.begin(), names.end(), "DejaVuSansMono"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "DroidSansFallback"), names.end())
        << "CJK comes from the fallback face: " << ::testing::PrintToString(names);
    EXPECT_NE(std::find(names.begin(), names.end(), "DejaVuSans"), names.end())
        << "the emoji comes from the face that has it";
}

TEST_F(PdfPagesTest, AFaceWithCffOutlinesIsEmbeddedAndExtracts) {
    std::string file = pdf_text::FontFile(kCffFamily);
    // The test needs the family to resolve to an .otf file; otherwise it is skipped rather than
    // run against a TrueType substitute.
    if (!file.ends_with(".otf"))
        GTEST_SKIP() << kCffFamily << " is not installed (fonts-urw-base35)";
    PdfPageOptions options = TestOptions();
    options.fontFamily = kCffFamily;
    // Parentheses and backslash have special meaning in PDF strings, and they must still extract
    // unchanged. The second line is bold by overstrike.
    const std::vector<std::string> lines = {"Caf\xC3\xA9 r\xC3\xA9sum\xC3\xA9 (x) \\",
                                            "B\bBo\bol\bld"};
    std::string pdf = Render({{"c.txt", 66, 80, {lines}}}, options);
    EXPECT_EQ(pdf_text::Run("pdftotext '" + pdf + "' /dev/null 2>&1"), "");
    EXPECT_EQ(Trimmed(pdf_text::LayoutLines(pdf, 1)),
              (std::vector<std::string>{"Caf\xC3\xA9 r\xC3\xA9sum\xC3\xA9 (x) \\", "Bold"}));
    std::vector<std::string> names;
    for (const pdf_text::PdfFont& font : pdf_text::Fonts(pdf)) {
        names.push_back(font.name);
        EXPECT_TRUE(font.embedded && font.subset && font.unicode) << font.name;
    }
    // Exactly two faces, regular and then bold, so the bold line does not pull in any fallback.
    EXPECT_EQ(names, (std::vector<std::string>{"NimbusMonoPS-Regular", "NimbusMonoPS-Bold"}));
}

TEST_F(PdfPagesTest, ALineWiderThanTheSheetWrapsWholeOntoMarkedRows) {
    std::string wide;
    // The line is built from tokens such as "w1000 " and cut to exactly 200 bytes. It is inserted
    // as the sixth line of 61, in a document that declares 200 columns.
    for (int i = 0; wide.size() < 200; ++i) wide += "w" + std::to_string(1000 + i) + " ";
    wide.resize(200);
    std::vector<std::string> page(60, "short line");
    page.insert(page.begin() + 5, wide);
    std::string pdf = Render({{"wide.txt", 66, 200, {page, {"second"}}}});
    EXPECT_EQ(pdf_text::Info(pdf, "Pages"), "2");
    std::vector<std::string> shown = Trimmed(pdf_text::LayoutLines(pdf, 1));
    ASSERT_GE(shown.size(), 8u);
    std::string joined = shown[5];
    std::size_t row = 6;
    // Rows that begin with the 3-byte continuation marker are appended to the wrapped line, with
    // the marker stripped.
    for (; row < shown.size() && shown[row].starts_with("\xE2\x86\xB3"); ++row) {
        joined += pdf_text::TrimSpaces(shown[row].substr(3));
    }
    EXPECT_EQ(row, 7u) << "200 columns at 7 pt take two rows on A4";
    std::string expected = wide;
    std::erase(expected, ' ');
    std::erase(joined, ' ');
    EXPECT_EQ(joined, expected);
    EXPECT_EQ(shown.back(), "short line");
    // 61 source lines plus one continuation row make 62.
    EXPECT_EQ(shown.size(), 62u);
}

// The document declares 66 rows, but one page carries 150 lines. All of them stay on sheet 1, and
// the next page starts sheet 2.
TEST_F(PdfPagesTest, APageWhoseRowsOverflowShrinksOntoItsOneSheet) {
    std::vector<std::string> page;
    for (int i = 1; i <= 150; ++i) page.push_back("line " + std::to_string(i));
    std::string pdf = Render({{"auto.txt", 66, 80, {page, {"next page"}}}});
    EXPECT_EQ(pdf_text::Info(pdf, "Pages"), "2");
    std::vector<std::string> shown = Trimmed(pdf_text::LayoutLines(pdf, 1));
    ASSERT_EQ(shown.size(), 150u);
    EXPECT_EQ(shown.front(), "line 1");
    EXPECT_EQ(shown.back(), "line 150");
}

TEST_F(PdfPagesTest, OverstrikeDrawsBoldAndUnderlinedFromManPageOutput) {
    // MAN_KEEP_FORMATTING keeps man's backspace overstrikes, which the search for '\b' then
    // confirms.
    std::string man =
        pdf_text::Run("MANPAGER=cat MAN_KEEP_FORMATTING=1 MANWIDTH=80 man ls 2>/dev/null");
    if (man.find('\b') == std::string::npos) {
        // The same shape where man pages are absent.
        man =
            "N\bNA\bAM\bME\bE\n       ls - list directory contents\n\n"
            "S\bSY\bYN\bNO\bOP\bPS\bSI\bIS\bS\n       l\bls\bs [_\bO_\bP_\bT_\bI_\bO_\bN]...\n";
    }
    std::vector<std::string> lines;
    // Split on newlines, and stop at 60 lines so everything fits on one page. A final piece with
    // no newline is kept; a trailing newline ends the loop, because start then equals the size.
    for (std::size_t start = 0, end; start < man.size() && lines.size() < 60; start = end + 1) {
        end = man.find('\n', start);
        if (end == std::string::npos) end = man.size();
        lines.push_back(man.substr(start, end - start));
    }
    std::string pdf = Render({{"ls.1", 66, 80, {lines}}});
    std::vector<std::string> shown = Trimmed(pdf_text::LayoutLines(pdf, 1));
    ASSERT_GE(shown.size(), 3u);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "NAME"), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "SYNOPSIS"), shown.end());
    // grep -c counts lines, so "1\n" means the underlined option reads as plain text on exactly
    // one line.
    EXPECT_EQ(pdf_text::Run("pdftotext '" + pdf + "' - | grep -c 'ls \\[OPTION\\]'"), "1\n");
    std::vector<std::string> names;
    for (const pdf_text::PdfFont& font : pdf_text::Fonts(pdf)) names.push_back(font.name);
    EXPECT_NE(std::find(names.begin(), names.end(), "DejaVuSansMono-Bold"), names.end());
    // No backspace reaches the text.
    EXPECT_EQ(pdf_text::Run("pdftotext '" + pdf + "' - | grep -c '\b'"), "0\n");
}

// The first document notes one character twice and another once: three in all, two named. The
// second document reports 0, so counts start over for each document.
TEST_F(PdfPagesTest, CharactersNoFaceHasAreBoxedAndCountedPerDocument) {
    std::string pdf = Render({
        {"notes.txt", 66, 80, {{"a \xF0\x90\x8E\x80 b \xF0\x90\x8E\x80", "\xF0\x90\x8E\x81 ok"}}},
        {"clean.txt", 66, 80, {{"all here"}}},
    });
    EXPECT_EQ(missing, (std::vector<std::string>{"3 characters had no font (U+10380 U+10381)",
                                                 "0 characters had no font ()"}));
    // Drawn as boxes, but still the characters in the text.
    std::vector<std::string> shown = Trimmed(pdf_text::LayoutLines(pdf, 1));
    ASSERT_EQ(shown.size(), 2u);
    // The character drawn as a box is still present in the extracted text.
    EXPECT_EQ(shown[1], "\xF0\x90\x8E\x81 ok");
}

// The grey levels of a page rendered by pdftoppm (PGM), and the ink's horizontal extent.
struct Image {
    int width = 0, height = 0;
    std::string pixels;
    // A grey level under 128 on the 0–255 scale counts as ink. Pixels are stored row by row, width
    // bytes per row.
    bool Ink(int x, int y) const { return static_cast<uint8_t>(pixels[y * width + x]) < 128; }
};

// Reads the header tokens, skips the single whitespace byte after them, and then takes the raw
// pixel bytes. A header other than P5, or too few pixels, sets the size to 0, which the callers'
// checks on width catch.
Image ReadPgm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    Image image;
    std::string magic;
    int maxValue = 0;
    in >> magic >> image.width >> image.height >> maxValue;
    in.get();
    image.pixels.assign(std::istreambuf_iterator<char>(in), {});
    if (magic != "P5" ||
        image.pixels.size() < static_cast<std::size_t>(image.width * image.height)) {
        image.width = image.height = 0;
    }
    return image;
}

// Horizontal bands of ink (the rows of text), and the centres of the ink runs across each band.
std::vector<std::vector<double>> InkCentresByBand(const Image& image) {
    std::vector<std::vector<double>> bands;
    for (int y = 0; y < image.height;) {
        auto rowHasInk = [&](int row) {
            for (int x = 0; x < image.width; ++x) {
                if (image.Ink(x, row)) return true;
            }
            return false;
        };
        if (!rowHasInk(y)) {
            ++y;
            continue;
        }
        int top = y;
        while (y < image.height && rowHasInk(y)) ++y;
        std::vector<double> centres;
        for (int x = 0; x < image.width;) {
            bool ink = false;
            for (int row = top; row < y && !ink; ++row) ink = image.Ink(x, row);
            if (!ink) {
                ++x;
                continue;
            }
            int left = x;
            for (bool more = true; more && x < image.width;) {
                more = false;
                for (int row = top; row < y && !more; ++row) more = image.Ink(x, row);
                if (more) ++x;
            }
            centres.push_back((left + x - 1) / 2.0);
        }
        bands.push_back(centres);
    }
    return bands;
}

TEST_F(PdfPagesTest, DoubleWidthCharactersSitOnTheirTwoColumns) {
    // Bars mark the centre of each column; each CJK character must centre on a pair of them.
    std::string pdf = Render({{"grid.txt",
                               66,
                               80,
                               {{"||||||||", "", "\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD",
                                 "", "|\xE4\xB8\xAD|\xE4\xB8\xAD|"}}}});
    // Page 1 only, in grey at 144 dpi; pdftoppm names its output page-1.pgm. The "echo ok" runs
    // only if pdftoppm succeeded.
    ASSERT_EQ(pdf_text::Run("pdftoppm -r 144 -gray -f 1 -l 1 '" + pdf + "' '" + dir.File("page") +
                            "' && echo ok"),
              "ok\n");
    Image image = ReadPgm(dir.File("page-1.pgm"));
    ASSERT_GT(image.width, 0);
    std::vector<std::vector<double>> bands = InkCentresByBand(image);
    // The blank lines between the text lines separate the three bands.
    ASSERT_EQ(bands.size(), 3u);
    const std::vector<double>& bars = bands[0];
    ASSERT_EQ(bars.size(), 8u);
    // The average distance between bar centres gives the width of one cell. Each tolerance is 15%
    // of that width.
    double cell = (bars[7] - bars[0]) / 7;
    ASSERT_EQ(bands[1].size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(bands[1][i], (bars[2 * i] + bars[2 * i + 1]) / 2, cell * 0.15)
            << "character " << i;
    }
    // | 中 | 中 |: bars in columns 0, 3 and 6, the characters on 1-2 and 4-5.
    ASSERT_EQ(bands[2].size(), 5u);
    EXPECT_NEAR(bands[2][0], bars[0], 1.5);
    EXPECT_NEAR(bands[2][1], (bars[1] + bars[2]) / 2, cell * 0.15);
    EXPECT_NEAR(bands[2][2], bars[3], 1.5);
    EXPECT_NEAR(bands[2][3], (bars[4] + bars[5]) / 2, cell * 0.15);
    EXPECT_NEAR(bands[2][4], bars[6], 1.5);
}

TEST_F(PdfPagesTest, ACharacterNoFaceHasShowsAsABoxInItsCell) {
    std::string pdf = Render({{"box.txt",
                               66,
                               80,
                               {{"||||",
                                 "a\xF0\x90\x8E\x80"
                                 "b"}}}});
    pdf_text::Run("pdftoppm -r 144 -gray -f 1 -l 1 '" + pdf + "' '" + dir.File("box") + "'");
    std::vector<std::vector<double>> bands = InkCentresByBand(ReadPgm(dir.File("box-1.pgm")));
    ASSERT_EQ(bands.size(), 2u);
    ASSERT_EQ(bands[0].size(), 4u);
    ASSERT_EQ(bands[1].size(), 3u) << "a, the box, b";
    // The middle run in the second row is the box, and it must centre on the second bar, the one
    // in the box's column.
    double cell = (bands[0][3] - bands[0][0]) / 3;
    EXPECT_NEAR(bands[1][1], bands[0][1], cell * 0.15);
}

TEST_F(PdfPagesTest, UnderlinedCharactersHaveARuleBelowThem) {
    // Renders a single line and returns the lowest image row, the largest y, that holds any ink. A
    // rule under the text shows up as a larger value.
    auto lowestInk = [&](const std::string& line) {
        std::string pdf = Render({{"u.txt", 66, 80, {{line}}}});
        std::string stem = dir.File("u" + std::to_string(count));
        pdf_text::Run("pdftoppm -r 144 -gray -f 1 -l 1 '" + pdf + "' '" + stem + "'");
        Image image = ReadPgm(stem + "-1.pgm");
        int lowest = -1;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                if (image.Ink(x, y)) lowest = y;
            }
        }
        return lowest;
    };
    int plain = lowestInk("under");
    ASSERT_GT(plain, 0);
    EXPECT_GT(lowestInk("_\bu_\bn_\bd_\be_\br"), plain);
    EXPECT_EQ(lowestInk("u\bun\bnd\bde\ber\br"), plain) << "bold has no rule";
}

TEST_F(PdfPagesTest, FailuresAreReportedAndCloseIsSafeOnTheWayOut) {
    PdfPages pages;
    PdfPageOptions options = TestOptions();
    options.fontFamily = "monospace";
    // 300 pt of margin on each side leaves no width to draw in, so opening fails and sets error.
    options.marginLeftPt = options.marginRightPt = 300;
    EXPECT_FALSE(OpenPdfPages(pages, options, [](std::string_view) { return true; }));
    EXPECT_NE(pages.error, "");

    // A sink that takes nothing fails the PDF; closing twice is harmless.
    ASSERT_TRUE(OpenPdfPages(pages, TestOptions(), [](std::string_view) { return false; }));
    BeginPdfDocument(pages, "x", 66, 80);
    AddPdfLine(pages, "lost");
    EndPdfPage(pages);
    EXPECT_FALSE(ClosePdfPages(pages));
    EXPECT_NE(pages.error, "");
    EXPECT_FALSE(ClosePdfPages(pages));

    // Closed in the middle of a page (quit, a signal): what was shown is in a valid PDF.
    std::string bytes;
    // A page left open at close is finished, so the PDF holds two sheets. The second close returns
    // true again.
    ASSERT_TRUE(OpenPdfPages(pages, TestOptions(), [&](std::string_view b) {
        bytes.append(b);
        return true;
    }));
    BeginPdfDocument(pages, "x", 66, 80);
    AddPdfLine(pages, "page one");
    EndPdfPage(pages);
    AddPdfLine(pages, "half of page two");
    EXPECT_TRUE(ClosePdfPages(pages));
    EXPECT_TRUE(ClosePdfPages(pages));
    std::string pdf = dir.Write("cut.pdf", bytes);
    EXPECT_EQ(pdf_text::Info(pdf, "Pages"), "2");
    EXPECT_EQ(Trimmed(pdf_text::LayoutLines(pdf, 2)), std::vector<std::string>{"half of page two"});
}

}  // namespace
