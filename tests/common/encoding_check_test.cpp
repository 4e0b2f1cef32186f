// The encoding decision: UTF-8 for UTF-8 with multi-byte characters and few stray bytes, in any
// pieces; and the names QSPOOL_ENCODING takes.
#include "common/encoding_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Joins n copies of piece; it builds the runs of valid two-byte characters whose count the ratio
// cases below hinge on.
std::string Repeat(const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

// One input given as a list of pieces fed in order to a single check, so a character split across
// pieces shows whether the check carries a partial character from one call to the next.
struct EncodingCase {
    const char* name;
    std::vector<std::string> pieces;
    TextEncoding expected;
};

// The ratio cases pin this rule: UTF-8 is kept while valid multi-byte characters number at least
// four times the invalid bytes, with each byte of a broken character counting. Seven valid
// characters beside a broken two-byte one give 7 against 2 × 4 = 8 and fall to code page 437,
// while eight give 8 against 8 and stay UTF-8. Text with no multi-byte character, even empty text,
// is code page 437. A NUL counts against UTF-8 only when stray bytes are also present.
TEST(EncodingCheck, DecidesUtf8ForMultiByteTextWithFewStrayBytes) {
    const TextEncoding kUtf8 = TextEncoding::Utf8;
    const TextEncoding kCp437 = TextEncoding::Cp437;
    const EncodingCase cases[] = {
        {"nothing", {}, kCp437},
        {"ASCII only", {"plain text\r\n", "more\f"}, kCp437},
        {"accented UTF-8", {"Caf\xC3\xA9 na\xC3\xAFve"}, kUtf8},
        {"three and four bytes", {"\xE2\x80\x94 \xF0\x9F\x98\x80"}, kUtf8},
        {"highest code point", {"\xF4\x8F\xBF\xBF"}, kUtf8},
        {"code page 437 accent", {"Caf\x82"}, kCp437},
        {"code page 437 box", {"\xC9\xCD\xCD\xBB"}, kCp437},
        {"lone continuation", {"a\x80"}, kCp437},
        {"overlong two bytes", {"\xC0\xAF"}, kCp437},
        {"overlong three bytes", {"\xE0\x80\xAF"}, kCp437},
        {"surrogate", {"\xED\xA0\x80"}, kCp437},
        {"past U+10FFFF", {"\xF4\x90\x80\x80"}, kCp437},
        {"lead byte F5", {"\xF5\x80\x80\x80"}, kCp437},
        {"unfinished at the end", {"ok \xE2\x82"}, kCp437},
        {"line end inside a character", {"\xE2\x82", "\n", "\xAC"}, kCp437},
        {"valid then invalid", {"\xC3\xA9", "\xFF"}, kCp437},
        {"split after the lead byte", {"x\xE2", "\x82\xAC y"}, kUtf8},
        {"split before the last byte", {"\xF0\x9F\x98", "\x80"}, kUtf8},
        {"split into single bytes", {"\xF0", "\x9F", "\x98", "\x80"}, kUtf8},
        {"split surrogate still caught", {"\xED", "\xA0\x80"}, kCp437},
        // Long ASCII runs are passed over in words: what lies beside them is still judged.
        {"characters between long ASCII runs",
         {std::string(20, 'a') + "\xC3\xA9" + std::string(17, 'b') + "\xE2\x82",
          "\xAC" + std::string(9, 'c')},
         kUtf8},
        {"invalid byte after a long ASCII run",
         {std::string(23, 'a') + "\xFF" + std::string(8, 'b')},
         kCp437},
        {"lone continuation after eight ASCII bytes", {std::string(8, 'a') + "\x80"}, kCp437},
        {"character split at the end of a long run",
         {std::string(16, 'a') + "\xE2", "\x82\xAC"},
         kUtf8},
        // Four valid characters for each invalid byte: a log with a stray Latin-1 byte.
        {"four accents and one stray byte",
         {"Caf\xC3\xA9 \xC3\xA0 \xC3\xA8 \xC3\xB9 Caf\xE9\n"},
         kUtf8},
        {"three accents and one stray byte", {"\xC3\xA9\xC3\xA0\xC3\xA8 \xE9"}, kCp437},
        {"eight accents and two stray bytes",
         {std::string(8, ' ') + Repeat("\xC3\xA9", 8) + "\xFF\x80"},
         kUtf8},
        {"a broken character counts each of its bytes",
         {Repeat("\xC3\xA9", 7) + "\xE2\x82x"},
         kCp437},
        {"a broken character among enough valid ones",
         {Repeat("\xC3\xA9", 8) + "\xE2\x82x"},
         kUtf8},
        {"unfinished at the end among enough valid ones",
         {Repeat("\xC3\xA9", 8) + "\xE2\x82"},
         kUtf8},
        {"stray bytes alone", {"\xFF\xFE"}, kCp437},
        {"NUL with a stray byte", {Repeat("\xC3\xA9", 8) + std::string(1, '\0') + "\xFF"}, kCp437},
        {"NUL after a long ASCII run with a stray byte",
         {Repeat("\xC3\xA9", 8) + std::string(12, 'a') + std::string(1, '\0') +
          std::string(12, 'a') + "\xFF"},
         kCp437},
        // Valid UTF-8 stays UTF-8 as it always was, NUL bytes or not.
        {"NUL in valid UTF-8", {"\xC3\xA9" + std::string(1, '\0')}, kUtf8},
    };
    // A fresh check per case keeps state from leaking between cases, and the decision is read only
    // after every piece has gone in.
    for (const EncodingCase& c : cases) {
        EncodingCheck check;
        for (const std::string& piece : c.pieces) CheckEncoding(check, piece);
        EXPECT_EQ(DecidedEncoding(check), c.expected) << c.name;
    }
}

// Per the table, a name matches regardless of case and of a hyphen, as "UTF-8" and "utf8" both do.
// An unknown or empty name returns false and leaves choice at Auto.
TEST(EncodingCheck, ChoiceNamesAndWhatTheyForce) {
    const struct {
        const char* name;
        bool known;
        EncodingChoice choice;
    } cases[] = {
        {"auto", true, EncodingChoice::Auto},     {"UTF-8", true, EncodingChoice::Utf8},
        {"utf8", true, EncodingChoice::Utf8},     {"cp437", true, EncodingChoice::Cp437},
        {"Latin1", true, EncodingChoice::Latin1}, {"iso-8859-1", true, EncodingChoice::Latin1},
        {"latin-9", false, EncodingChoice::Auto}, {"", false, EncodingChoice::Auto},
    };
    for (const auto& c : cases) {
        // Reset to Auto before each parse, so a failing case shows the value the call leaves
        // behind rather than one from the previous case.
        EncodingChoice choice = EncodingChoice::Auto;
        EXPECT_EQ(ParseEncodingChoice(c.name, choice), c.known) << c.name;
        EXPECT_EQ(choice, c.choice) << c.name;
    }
    // Auto defers to what the check decided, while any explicit choice overrides it, even forcing
    // UTF-8 onto text the check would not call UTF-8.
    EncodingCheck utf8;
    CheckEncoding(utf8, "Caf\xC3\xA9");
    EXPECT_EQ(ChosenEncoding(EncodingChoice::Auto, utf8), TextEncoding::Utf8);
    EXPECT_EQ(ChosenEncoding(EncodingChoice::Cp437, utf8), TextEncoding::Cp437);
    EXPECT_EQ(ChosenEncoding(EncodingChoice::Latin1, utf8), TextEncoding::Latin1);
    EncodingCheck latin1;
    CheckEncoding(latin1, "Caf\xE9");
    EXPECT_EQ(ChosenEncoding(EncodingChoice::Utf8, latin1), TextEncoding::Utf8);
}

}  // namespace
