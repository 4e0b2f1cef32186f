// Key decoding: every byte sequence the program accepts, as the key it becomes.
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A key in a line of the table: "s72" the special key of scan code 72, "k13" the control key 13,
// "c130" the character of code-page-437 byte 130.
std::string Describe(Key key) {
    // A kind other than these three, such as None, prints as "none"; DecodeAll never passes one.
    const char* kind = key.Kind == KeyKind::Special     ? "s"
                       : key.Kind == KeyKind::Control   ? "k"
                       : key.Kind == KeyKind::Character ? "c"
                                                        : "none";
    return kind + std::to_string(key.Code);
}

// Every key in `bytes` that has a PC key, decoded one after another as the terminal reader does;
// `final` as when nothing more arrives within the escape delay.
std::vector<std::string> DecodeAll(std::string bytes) {
    std::vector<std::string> keys;
    while (!bytes.empty()) {
        // Each key is first decoded as if more bytes could still come; a used count of 0 means the
        // bytes may begin a longer sequence.
        DecodedKey key = DecodeKey(bytes, false);
        // It is then decoded as final, which takes a lone ESC or a bare prefix as the keys it is.
        if (key.used == 0) key = DecodeKey(bytes, true);
        // A final decode that still used nothing would loop forever, so the test fails instead.
        if (key.used == 0) {
            ADD_FAILURE() << "no progress";
            break;
        }
        // Sequences without a PC key are consumed but leave no entry, which is why some rows
        // expect an empty list.
        if (key.key.Code.Kind != KeyKind::None) keys.push_back(Describe(key.key.Code));
        bytes.erase(0, key.used);
    }
    return keys;
}

// Several terminals' spellings of one key map to the same code; F1 from xterm, vt220 and the Linux
// console all give s59. ESC before a letter is no combination: it decodes as k27 followed by the
// letter on its own.
TEST(KeyDecoderTest, EverySequenceTheProgramAccepts) {
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::string> keys;
    } cases[] = {
        {"F1 xterm", "\x1bOP", {"s59"}},
        {"F2 xterm", "\x1bOQ", {"s60"}},
        {"F3 xterm", "\x1bOR", {"s61"}},
        {"F4 xterm", "\x1bOS", {"s62"}},
        {"F1 vt220", "\x1b[11~", {"s59"}},
        {"F2 vt220", "\x1b[12~", {"s60"}},
        {"F3 vt220", "\x1b[13~", {"s61"}},
        {"F4 vt220", "\x1b[14~", {"s62"}},
        {"F5", "\x1b[15~", {"s63"}},
        {"F6", "\x1b[17~", {"s64"}},
        {"F7", "\x1b[18~", {"s65"}},
        {"F8", "\x1b[19~", {"s66"}},
        {"F9", "\x1b[20~", {"s67"}},
        {"F10", "\x1b[21~", {"s68"}},
        {"F11", "\x1b[23~", {"s133"}},
        {"F12", "\x1b[24~", {"s134"}},
        {"F1 Linux console", "\x1b[[A", {"s59"}},
        {"F2 Linux console", "\x1b[[B", {"s60"}},
        {"F3 Linux console", "\x1b[[C", {"s61"}},
        {"F4 Linux console", "\x1b[[D", {"s62"}},
        {"F5 Linux console", "\x1b[[E", {"s63"}},
        {"Up", "\x1b[A", {"s72"}},
        {"Down", "\x1b[B", {"s80"}},
        {"Right", "\x1b[C", {"s77"}},
        {"Left", "\x1b[D", {"s75"}},
        {"Up application mode", "\x1bOA", {"s72"}},
        {"Down application mode", "\x1bOB", {"s80"}},
        {"Right application mode", "\x1bOC", {"s77"}},
        {"Left application mode", "\x1bOD", {"s75"}},
        {"Home", "\x1b[H", {"s71"}},
        {"Home application mode", "\x1bOH", {"s71"}},
        {"Home vt220", "\x1b[1~", {"s71"}},
        {"Home rxvt", "\x1b[7~", {"s71"}},
        {"End", "\x1b[F", {"s79"}},
        {"End application mode", "\x1bOF", {"s79"}},
        {"End vt220", "\x1b[4~", {"s79"}},
        {"End rxvt", "\x1b[8~", {"s79"}},
        {"Insert", "\x1b[2~", {"s82"}},
        {"Delete", "\x1b[3~", {"s83"}},
        {"PgUp", "\x1b[5~", {"s73"}},
        {"PgDn", "\x1b[6~", {"s81"}},
        {"keypad Home", "\x1bOw", {"s71"}},
        {"keypad PgUp", "\x1bOy", {"s73"}},
        {"keypad End", "\x1bOq", {"s79"}},
        {"keypad PgDn", "\x1bOs", {"s81"}},
        {"keypad Enter", "\x1bOM", {"k13"}},
        {"ESC alone", "\x1b", {"k27"}},
        {"ESC twice", "\x1b\x1b", {"k27", "k27"}},
        {"ESC before a letter", "\x1bq", {"k27", "c113"}},
        {"ESC O alone", "\x1bO", {"k27", "c79"}},
        {"Enter", "\r", {"k13"}},
        {"Ctrl-J", "\n", {"k10"}},
        {"Backspace as DEL", "\x7f", {"k8"}},
        {"Backspace as Ctrl-H", "\b", {"k8"}},
        {"Ctrl-A", "\x01", {"k1"}},
        {"Ctrl-C", "\x03", {"k3"}},
        {"Ctrl-Z", "\x1a", {"k26"}},
        {"Ctrl-space sends nothing", std::string(1, '\0'), {}},
        {"letters and digits", "aZ9+", {"c97", "c90", "c57", "c43"}},
        {"e acute", "\xc3\xa9", {"c130"}},
        {"pound sign", "\xc2\xa3", {"c156"}},
        {"box drawing", "\xe2\x95\x90", {"c205"}},
        {"full block", "\xe2\x96\x88", {"c219"}},
        // Characters whose byte is also a key's code stay characters: as one byte Up was ╚ (200)
        // and Down ╨ (208); Ctrl-C is ♥ (3), Ctrl-Z → (26), Esc ← (27), Enter ♪ (13).
        {"double corner", "╚", {"c200"}},
        {"double-line tee", "╨", {"c208"}},
        {"heart", "♥", {"c3"}},
        {"right arrow", "→", {"c26"}},
        {"left arrow", "←", {"c27"}},
        {"eighth note", "♪", {"c13"}},
        {"house", "⌂", {"c127"}},
        {"no code-page-437 byte", "\xe2\x82\xac", {}},
        {"four-byte character", "\xf0\x9f\x98\x80x", {"c120"}},
        {"stray continuation byte", "\x80x", {"c120"}},
        {"cut-short character", "\xc3x", {"c120"}},
        {"overlong NUL", "\xe0\x80\x80x", {"c120"}},
        {"surrogate", "\xed\xa0\x80x", {"c120"}},
        {"past Unicode", "\xf4\x90\x80\x80x", {"c120"}},
        {"Shift-F1 has no PC code", "\x1b[1;2P", {}},
        {"Ctrl-Up has no PC code", "\x1b[1;5Ax", {"c120"}},
        {"F13 has no PC code", "\x1b[25~", {}},
        {"keys in a row", "\x1b[Aq\x1bOP\r", {"s72", "c113", "s59", "k13"}},
    };
    for (const auto& c : cases) {
        // Comparing whole lists also checks that no bytes are left over or decoded twice.
        EXPECT_EQ(DecodeAll(c.bytes), c.keys) << c.what;
    }
}

// Char holds the Unicode code point typed, even when no code-page-437 byte exists for it, as for
// U+20AC. Control keys, special keys and undecodable bytes carry 0.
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
        // Decoded as final, so each string is taken whole in one call.
        EXPECT_EQ(DecodeKey(c.bytes, true).key.Char, c.typed) << c.what;
    }
}

// Each start is a prefix of an escape sequence or of a UTF-8 character. Decoded as not final, it
// must use nothing so the reader waits for more; \x1b[1;5 begins the Ctrl-Up sequence and \xe2\x95
// the first two bytes of a three-byte character.
TEST(KeyDecoderTest, AnUnfinishedSequenceWaitsForMoreBytes) {
    for (std::string start :
         {"\x1b", "\x1b[", "\x1bO", "\x1b[2", "\x1b[[", "\x1b[1;5", "\xe2\x95"}) {
        DecodedKey key = DecodeKey(start, false);
        EXPECT_EQ(key.used, 0u) << "bytes " << start.size();
    }
}

}  // namespace
