// The encoding decision: UTF-8 only for valid UTF-8 with a multi-byte character, in any pieces.
#include "common/encoding_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct EncodingCase {
    const char* name;
    std::vector<std::string> pieces;
    TextEncoding expected;
};

TEST(EncodingCheck, DecidesUtf8OnlyForValidMultiByteText) {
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
    };
    for (const EncodingCase& c : cases) {
        EncodingCheck check;
        for (const std::string& piece : c.pieces) CheckEncoding(check, piece);
        EXPECT_EQ(DecidedEncoding(check), c.expected) << c.name;
    }
}

}  // namespace
