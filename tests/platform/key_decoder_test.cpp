// Key decoding: every byte sequence the program accepts, as the PC codes it becomes.
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The codes of every key in `bytes`, decoded one after another as the terminal reader does;
// `final` as when nothing more arrives within the escape delay.
std::vector<int> DecodeAll(std::string bytes) {
    std::vector<int> codes;
    while (!bytes.empty()) {
        DecodedKey key = DecodeKey(bytes, false);
        if (key.used == 0) key = DecodeKey(bytes, true);
        if (key.used == 0) {
            ADD_FAILURE() << "no progress";
            break;
        }
        for (int i = 0; i < key.count; ++i) codes.push_back(key.codes[i]);
        bytes.erase(0, key.used);
    }
    return codes;
}

TEST(KeyDecoderTest, EverySequenceTheProgramAccepts) {
    const struct {
        const char* what;
        std::string bytes;
        std::vector<int> codes;
    } cases[] = {
        {"F1 xterm", "\x1bOP", {0, 59}},
        {"F2 xterm", "\x1bOQ", {0, 60}},
        {"F3 xterm", "\x1bOR", {0, 61}},
        {"F4 xterm", "\x1bOS", {0, 62}},
        {"F1 vt220", "\x1b[11~", {0, 59}},
        {"F2 vt220", "\x1b[12~", {0, 60}},
        {"F3 vt220", "\x1b[13~", {0, 61}},
        {"F4 vt220", "\x1b[14~", {0, 62}},
        {"F5", "\x1b[15~", {0, 63}},
        {"F6", "\x1b[17~", {0, 64}},
        {"F7", "\x1b[18~", {0, 65}},
        {"F8", "\x1b[19~", {0, 66}},
        {"F9", "\x1b[20~", {0, 67}},
        {"F10", "\x1b[21~", {0, 68}},
        {"F11", "\x1b[23~", {0, 133}},
        {"F12", "\x1b[24~", {0, 134}},
        {"F1 Linux console", "\x1b[[A", {0, 59}},
        {"F2 Linux console", "\x1b[[B", {0, 60}},
        {"F3 Linux console", "\x1b[[C", {0, 61}},
        {"F4 Linux console", "\x1b[[D", {0, 62}},
        {"F5 Linux console", "\x1b[[E", {0, 63}},
        {"Up", "\x1b[A", {0, 72}},
        {"Down", "\x1b[B", {0, 80}},
        {"Right", "\x1b[C", {0, 77}},
        {"Left", "\x1b[D", {0, 75}},
        {"Up application mode", "\x1bOA", {0, 72}},
        {"Down application mode", "\x1bOB", {0, 80}},
        {"Right application mode", "\x1bOC", {0, 77}},
        {"Left application mode", "\x1bOD", {0, 75}},
        {"Home", "\x1b[H", {0, 71}},
        {"Home application mode", "\x1bOH", {0, 71}},
        {"Home vt220", "\x1b[1~", {0, 71}},
        {"Home rxvt", "\x1b[7~", {0, 71}},
        {"End", "\x1b[F", {0, 79}},
        {"End application mode", "\x1bOF", {0, 79}},
        {"End vt220", "\x1b[4~", {0, 79}},
        {"End rxvt", "\x1b[8~", {0, 79}},
        {"Insert", "\x1b[2~", {0, 82}},
        {"Delete", "\x1b[3~", {0, 83}},
        {"PgUp", "\x1b[5~", {0, 73}},
        {"PgDn", "\x1b[6~", {0, 81}},
        {"keypad Home", "\x1bOw", {0, 71}},
        {"keypad PgUp", "\x1bOy", {0, 73}},
        {"keypad End", "\x1bOq", {0, 79}},
        {"keypad PgDn", "\x1bOs", {0, 81}},
        {"keypad Enter", "\x1bOM", {13}},
        {"ESC alone", "\x1b", {27}},
        {"ESC twice", "\x1b\x1b", {27, 27}},
        {"ESC before a letter", "\x1bq", {27, 'q'}},
        {"ESC O alone", "\x1bO", {27, 'O'}},
        {"Enter", "\r", {13}},
        {"Ctrl-J", "\n", {10}},
        {"Backspace as DEL", "\x7f", {8}},
        {"Backspace as Ctrl-H", "\b", {8}},
        {"Ctrl-A", "\x01", {1}},
        {"Ctrl-C", "\x03", {3}},
        {"Ctrl-Z", "\x1a", {26}},
        {"Ctrl-space sends nothing", std::string(1, '\0'), {}},
        {"letters and digits", "aZ9+", {'a', 'Z', '9', '+'}},
        {"e acute", "\xc3\xa9", {0x82}},
        {"pound sign", "\xc2\xa3", {0x9C}},
        {"box drawing", "\xe2\x95\x90", {0xCD}},
        {"full block", "\xe2\x96\x88", {0xDB}},
        {"no code-page-437 byte", "\xe2\x82\xac", {}},
        {"four-byte character", "\xf0\x9f\x98\x80x", {'x'}},
        {"stray continuation byte", "\x80x", {'x'}},
        {"cut-short character", "\xc3x", {'x'}},
        {"Shift-F1 has no PC code", "\x1b[1;2P", {}},
        {"Ctrl-Up has no PC code", "\x1b[1;5Ax", {'x'}},
        {"F13 has no PC code", "\x1b[25~", {}},
        {"keys in a row", "\x1b[Aq\x1bOP\r", {0, 72, 'q', 0, 59, 13}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeAll(c.bytes), c.codes) << c.what;
    }
}

TEST(KeyDecoderTest, KeysCarryTheCharacterTheyType) {
    const struct {
        const char* what;
        std::string bytes;
        char32_t typed;
    } cases[] = {
        {"letter", "a", U'a'},
        {"e acute", "\xc3\xa9", U'\u00E9'},
        {"no code-page-437 byte", "\xe2\x82\xac", U'\u20AC'},
        {"four-byte character", "\xf0\x9f\x98\x80", U'\U0001F600'},
        {"Enter", "\r", 0},
        {"Ctrl-A", "\x01", 0},
        {"Left", "\x1b[D", 0},
        {"F1", "\x1bOP", 0},
        {"stray continuation byte", "\x80", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeKey(c.bytes, true).typed, c.typed) << c.what;
    }
}

TEST(KeyDecoderTest, AnUnfinishedSequenceWaitsForMoreBytes) {
    for (std::string start :
         {"\x1b", "\x1b[", "\x1bO", "\x1b[2", "\x1b[[", "\x1b[1;5", "\xe2\x95"}) {
        DecodedKey key = DecodeKey(start, false);
        EXPECT_EQ(key.used, 0u) << "bytes " << start.size();
    }
}

}  // namespace
