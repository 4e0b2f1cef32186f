// Widths of texts in both encodings, and numeric fields that keep their whole value.
#include "common/text_width.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/text.h"

namespace {

// Shorthands for the two encodings the cases alternate between.
constexpr TextEncoding kCp437 = TextEncoding::Cp437;
constexpr TextEncoding kUtf8 = TextEncoding::Utf8;

// CharCount counts code points in UTF-8 and bytes in code page 437. TextColumns gives a wide
// character two columns and a combining mark none, so five characters can take four columns.
// CutAtColumns returns the byte length of the longest prefix within the columns that splits no
// character. Two wide characters cut at 3 keep only the first, and a mark stays with its letter. A
// lead byte with nothing after it counts as one character of one column.
TEST(TextWidth, CountsAndCutsWithoutSplittingACharacter) {
    struct Case {
        const char* text;
        TextEncoding encoding;
        int cutAt;
        std::size_t chars;
        int columns;
        const char* cut;
    };
    const Case cases[] = {
        {"Caf\xC3\xA9 na\xC3\xAFve", kUtf8, 4, 10, 10, "Caf\xC3\xA9"},
        {"Caf\xC3\xA9 na\xC3\xAFve", kCp437, 4, 12, 12, "Caf\xC3"},
        {"\xE6\xBC\xA2\xE5\xAD\x97", kUtf8, 3, 2, 4, "\xE6\xBC\xA2"},  // no half of 字
        {"\xE6\xBC\xA2\xE5\xAD\x97", kUtf8, 4, 2, 4, "\xE6\xBC\xA2\xE5\xAD\x97"},
        {"e\xCC\x81tat", kUtf8, 1, 5, 4, "e\xCC\x81"},     // the accent stays with its letter
        {"\xC3\xA9\xC3", kUtf8, 2, 2, 2, "\xC3\xA9\xC3"},  // a cut-off byte is one character
        {"abc", kUtf8, 0, 3, 3, ""},
        {"abc", kCp437, 9, 3, 3, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string_view s(c.text);
        EXPECT_EQ(CharCount(s, c.encoding), c.chars);
        EXPECT_EQ(TextColumns(s, c.encoding), c.columns);
        EXPECT_EQ(s.substr(0, CutAtColumns(s, c.cutAt, c.encoding)), c.cut);
    }
}

// CutAtChars gives the byte offset after n characters, clamped to the text's length: two
// characters take 2 + 3 = 5 bytes, and asking for 9 stops at 6. RecodeText writes "?" for a
// character the target encoding lacks. NameEncoding calls a name UTF-8 only when it holds valid
// multi-byte characters, so plain ASCII names stay code page 437.
TEST(TextWidth, CharactersRecodingAndNames) {
    EXPECT_EQ(CutAtChars("\xC3\xA9\xE6\xBC\xA2x", 2, kUtf8), 5u);
    EXPECT_EQ(CutAtChars("\xC3\xA9\xE6\xBC\xA2x", 9, kUtf8), 6u);
    EXPECT_EQ(CutAtChars("\xC3\xA9\xE6\xBC\xA2x", 2, kCp437), 2u);
    EXPECT_EQ(RecodeText("Gr\x94\xE1"
                         "e \xCD",
                         kCp437, kUtf8),
              "Gr\xC3\xB6\xC3\x9F"
              "e \xE2\x95\x90");
    EXPECT_EQ(RecodeText("Gr\xC3\xB6\xC3\x9F"
                         "e \xE2\x82\xAC",
                         kUtf8, kCp437),
              "Gr\x94\xE1"
              "e ?");
    // Latin-1 both ways, and to code page 437 where it has the letter.
    EXPECT_EQ(RecodeText("Gr\xF6\xDF"
                         "e \xA4",
                         TextEncoding::Latin1, kUtf8),
              "Gr\xC3\xB6\xC3\x9F"
              "e \xC2\xA4");
    EXPECT_EQ(RecodeText("Gr\xC3\xB6\xC3\x9F"
                         "e \xE2\x82\xAC",
                         kUtf8, TextEncoding::Latin1),
              "Gr\xF6\xDF"
              "e ?");
    EXPECT_EQ(RecodeText("Gr\xF6\xDF"
                         "e \xA4",
                         TextEncoding::Latin1, kCp437),
              "Gr\x94\xE1"
              "e ?");
    EXPECT_EQ(NameEncoding("caf\xC3\xA9.txt"), kUtf8);
    EXPECT_EQ(NameEncoding("caf\x82.txt"), kCp437);
    EXPECT_EQ(NameEncoding("plain.txt"), kCp437);
}

// The tab stop is counted in columns, not bytes. Two accented characters in UTF-8 stand at column
// 2 and need 6 spaces, while the same four bytes read as code page 437 stand at column 4 and need
// 4. From column 8 a tab moves a full 8, to 16. The output string is replaced rather than appended
// to, since it starts as "old".
TEST(TextWidth, TabsGoToTheNextMultipleOfEightFromTheLineStart) {
    struct Case {
        const char* text;
        TextEncoding encoding;
        const char* expanded;
    };
    const Case cases[] = {
        {"\tx", kCp437, "        x"},
        {"abc\tx", kCp437, "abc     x"},
        {"abcdefgh\tx", kCp437, "abcdefgh        x"},
        {"\t\t\t", kCp437, "                        "},
        {"\xC3\xA9\xC3\xA9\tx", kUtf8, "\xC3\xA9\xC3\xA9      x"},  // two characters, not four
        {"\xC3\xA9\xC3\xA9\tx", kCp437, "\xC3\xA9\xC3\xA9    x"},
        {"\xE6\xBC\xA2\tx", kUtf8, "\xE6\xBC\xA2      x"},  // a wide character takes two columns
        {"no tabs", kUtf8, "no tabs"},
        {"", kUtf8, ""},
    };
    std::string out = "old";
    for (const Case& c : cases) {
        ExpandTabs(c.text, c.encoding, out);
        EXPECT_EQ(out, c.expanded) << c.text;
    }
}

// With an encoding given, the width is in columns. A wide character that would cross the edge is
// left out and the gap filled, so "a" and a wide character in 2 give "a.". Centre drops surplus
// columns from both sides. When a wide character cannot be split, the lost half becomes fill, as
// in ".a".
TEST(TextWidth, Utf8TextsFitTheirFieldsByColumns) {
    const struct {
        const char* op;
        std::string result;
        std::string expected;
    } cases[] = {
        {"PadRight", PadRight("caf\xC3\xA9.txt", 12, ' ', kUtf8), "caf\xC3\xA9.txt    "},
        {"PadRight cut", PadRight("\xC3\xA9t\xC3\xA9 long name.txt", 6, ' ', kUtf8),
         "\xC3\xA9t\xC3\xA9 lo"},
        {"PadRight wide edge", PadRight("a\xE6\xBC\xA2", 2, '.', kUtf8), "a."},
        {"PadLeft", PadLeft("\xC3\xA9", 3, ' ', kUtf8), "  \xC3\xA9"},
        {"Centre",
         Centre("Gr\xC3\xB6\xC3\x9F"
                "e",
                9, ' ', kUtf8),
         "  Gr\xC3\xB6\xC3\x9F"
         "e  "},
        {"Centre long",
         Centre("\xC3\xA9"
                "12345"
                "\xC3\xA9",
                5, ' ', kUtf8),
         "12345"},
        {"Centre wide cut",
         Centre("\xE6\xBC\xA2"
                "ab",
                2, '.', kUtf8),
         ".a"},
        {"Truncate", TruncateText(2, "\xC3\xA9\xC3\xA9\xC3\xA9", kUtf8), "\xC3\xA9\xC3\xA9"},
        {"PathField", PathField("/home/\xC3\xA9t\xC3\xA9/doc/", kUtf8),
         "/home/\xC3\xA9t\xC3\xA9/doc/ "},
        {"PathField long", PathField("/home/\xC3\xA9t\xC3\xA9/documents/", kUtf8),
         "/home/\xC3\xA9t\xC3\xA9/docu+"},
        {"Cp437 as before", PadRight("caf\x82.txt", 12, ' '), "caf\x82.txt    "},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.op;
}

// Forms are tried so the whole value survives: commas first, then plain digits, then units of
// 1024. A unit figure shows a decimal only when it is a single digit and there is room. The loop
// also checks that no text exceeds its width. For example, 100000000 bytes is 95.4 MiB and shows
// as 95M.
TEST(FieldFitting, SizesKeepTheirWholeValue) {
    constexpr int64_t KiB = 1024, MiB = KiB * 1024, GiB = MiB * 1024;
    struct Case {
        int64_t bytes;
        int width;
        const char* text;
    };
    const Case cases[] = {
        {0, 8, "0"},
        {999, 8, "999"},
        {1000, 8, "1,000"},
        {1234567, 8, "1234567"},  // 1,234,567 is 9 wide: the commas go
        {1252203, 8, "1252203"},
        {9999999, 8, "9999999"},
        {12345678, 8, "12345678"},
        {99999999, 8, "99999999"},
        {100000000, 8, "95M"},  // 95.4 MiB
        {512 * MiB, 8, "512M"},
        {1023 * MiB, 8, "1,023M"},
        {2 * GiB - 1, 8, "2.0G"},
        {2 * GiB, 8, "2.0G"},
        {2 * GiB + 512 * MiB, 8, "2.5G"},
        {4 * GiB, 8, "4.0G"},
        {5 * GiB, 8, "5.0G"},
        {5 * GiB, 9, "5.0G"},
        {5 * GiB, 10, "5368709120"},
        {10 * GiB, 8, "10G"},
        {1023 * KiB + 800, 5, "1.0M"},  // 1,023.8K rounds up into the next unit
        {9999 * KiB, 6, "9.8M"},
        {5 * GiB, 3, "5G"},  // no room for the decimal
    };
    for (const Case& c : cases) {
        std::string text = SizeFieldText(c.bytes, c.width);
        EXPECT_EQ(text, c.text) << c.bytes << " in " << c.width;
        EXPECT_LE(static_cast<int>(text.size()), c.width) << c.bytes;
    }
}

TEST(FieldFitting, CountsKeepTheirWholeValue) {
    struct Case {
        int64_t count;
        int width;
        const char* text;
    };
    const Case cases[] = {
        {0, 3, "0"},          {999, 3, "999"},           {1000, 3, "1K"},
        {1000, 4, "1000"},    {1500, 3, "2K"},           {9999, 4, "9999"},
        {10000, 4, "10K"},    {12345, 4, "12K"},         {108265, 4, "108K"},
        {999499, 4, "999K"},  {999500, 4, "1.0M"},       {1500, 4, "1500"},
        {2500000, 4, "2.5M"}, {10000000, 4, "10M"},      {10000000, 3, "10M"},
        {9999999, 3, "10M"},  {10000000, 8, "10000000"},
    };
    for (const Case& c : cases) {
        std::string text = CountFieldText(c.count, c.width);
        EXPECT_EQ(text, c.text) << c.count << " in " << c.width;
        EXPECT_LE(static_cast<int>(text.size()), c.width) << c.count;
    }
    // Where no form fits, the shortest that does not read as 0 stands: never a wrong figure.
    EXPECT_EQ(CountFieldText(333000, 3), "333K");
    // A real figure drops decimals before it takes a unit.
    EXPECT_EQ(RealFieldText(559240.5, 8, 1), "559240.5");
    // The real figure is right-aligned. 1491308.1 with one decimal needs 9 columns, so it drops
    // the decimal to fit in 8, and 123456789 still has 9 digits, so it takes a unit.
    EXPECT_EQ(RealFieldText(1491308.1, 8, 1), " 1491308");
    EXPECT_EQ(RealFieldText(123456789.0, 8, 1), "    123M");
    EXPECT_EQ(RealFieldText(2.25, 8, 1), "     2.3");
}

}  // namespace
