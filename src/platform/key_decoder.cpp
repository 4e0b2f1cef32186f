// Terminal input bytes to keys: escape sequences, UTF-8 characters and control keys.
#include "platform/key_decoder.h"

#include "platform/kit/cp437.h"

namespace {

constexpr uint8_t kScanF11 = 133;
constexpr uint8_t kScanF12 = 134;

// Terminals and multiplexers differ in what they send for these keys, whatever terminfo says
// (cursor keys in normal or application mode, vt220, rxvt or Linux console function keys).
// Accept them all.
struct Sequence {
    std::string_view text;
    uint8_t scan;  // 0: the key Enter
};
constexpr Sequence kSequences[] = {
    {"\x1b[A", kScanUp},
    {"\x1b[B", kScanDown},
    {"\x1b[C", kScanRight},
    {"\x1b[D", kScanLeft},
    {"\x1bOA", kScanUp},
    {"\x1bOB", kScanDown},
    {"\x1bOC", kScanRight},
    {"\x1bOD", kScanLeft},
    {"\x1b[H", kScanHome},
    {"\x1b[F", kScanEnd},
    {"\x1bOH", kScanHome},
    {"\x1bOF", kScanEnd},
    {"\x1b[1~", kScanHome},
    {"\x1b[4~", kScanEnd},
    {"\x1b[7~", kScanHome},
    {"\x1b[8~", kScanEnd},
    {"\x1b[2~", kScanInsert},
    {"\x1b[3~", kScanDelete},
    {"\x1b[5~", kScanPgUp},
    {"\x1b[6~", kScanPgDn},
    {"\x1bOP", kScanF1},
    {"\x1bOQ", kScanF1 + 1},
    {"\x1bOR", kScanF1 + 2},
    {"\x1bOS", kScanF1 + 3},
    {"\x1b[11~", kScanF1},
    {"\x1b[12~", kScanF1 + 1},
    {"\x1b[13~", kScanF1 + 2},
    {"\x1b[14~", kScanF1 + 3},
    {"\x1b[15~", kScanF1 + 4},
    {"\x1b[17~", kScanF1 + 5},
    {"\x1b[18~", kScanF1 + 6},
    {"\x1b[19~", kScanF1 + 7},
    {"\x1b[20~", kScanF1 + 8},
    {"\x1b[21~", kScanF1 + 9},
    {"\x1b[23~", kScanF11},
    {"\x1b[24~", kScanF12},
    {"\x1b[[A", kScanF1},
    {"\x1b[[B", kScanF1 + 1},
    {"\x1b[[C", kScanF1 + 2},
    {"\x1b[[D", kScanF1 + 3},
    {"\x1b[[E", kScanF1 + 4},
    {"\x1bOM", 0},
    // The keypad's corner keys in application mode: 7 Home, 9 PgUp, 1 End, 3 PgDn.
    {"\x1bOw", kScanHome},
    {"\x1bOy", kScanPgUp},
    {"\x1bOq", kScanEnd},
    {"\x1bOs", kScanPgDn},
};

DecodedKey Decoded(std::size_t used, TypedKey key) {
    DecodedKey decoded;
    decoded.used = used;
    decoded.key = key;
    return decoded;
}

// A key that types no character: a control or special key.
DecodedKey Untyped(std::size_t used, Key key) {
    return Decoded(used, TypedKey{key, 0});
}

// Bytes taken that give no key.
DecodedKey Nothing(std::size_t used) {
    return Decoded(used, TypedKey{});
}

// The length of the escape sequence at the front, 0 while it is unfinished, or -1 when the
// bytes after ESC start no sequence (Alt with a key, or ESC typed before another key).
int EscapeLength(std::string_view bytes) {
    if (bytes.size() < 2) return 0;
    char kind = bytes[1];
    if (kind == 'O') return bytes.size() < 3 ? 0 : 3;
    if (kind != '[') return -1;
    std::size_t at = 2;
    if (at < bytes.size() && bytes[at] == '[') {  // Linux console F1-F5: ESC [ [ letter
        return bytes.size() < 4 ? 0 : 4;
    }
    // Parameters and intermediates, then one final byte from '@' to '~'.
    for (; at < bytes.size(); ++at) {
        unsigned char c = static_cast<unsigned char>(bytes[at]);
        if (c >= 0x40 && c <= 0x7E) return static_cast<int>(at + 1);
        if (c < 0x20 || c > 0x3F) return static_cast<int>(at);  // broken: stop before it
    }
    return 0;
}

DecodedKey DecodeEscape(std::string_view bytes, bool final) {
    int length = EscapeLength(bytes);
    if (length < 0) return Untyped(1, kKeyEsc);
    if (length == 0) return final ? Untyped(1, kKeyEsc) : DecodedKey{};
    std::string_view sequence = bytes.substr(0, static_cast<std::size_t>(length));
    for (const Sequence& s : kSequences) {
        if (s.text != sequence) continue;
        return Untyped(sequence.size(), s.scan == 0 ? kKeyEnter : SpecialKey(s.scan));
    }
    return Nothing(sequence.size());  // a sequence with no PC key (Shift-F1, Ctrl-Up, ...)
}

DecodedKey DecodeUtf8(std::string_view bytes, bool final) {
    auto lead = static_cast<unsigned char>(bytes[0]);
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    char32_t cp = lead & (lead >= 0xF0 ? 0x07 : lead >= 0xE0 ? 0x0F : 0x1F);
    if (lead < 0xC2 || lead > 0xF4) return Nothing(1);  // not a lead byte
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= bytes.size()) return final ? Nothing(1) : DecodedKey{};
        auto c = static_cast<unsigned char>(bytes[i]);
        if ((c & 0xC0) != 0x80) return Nothing(i);  // cut short: drop what came
        cp = (cp << 6) | (c & 0x3F);
    }
    // An overlong form (E0 80 80 for NUL), a surrogate or a code point past Unicode types nothing.
    char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (cp < least || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return Nothing(length);
    // A character, whatever its byte: the glyphs of code page 437's control codes (♥ is 3,
    // ← is 27) are typed, and never taken for Ctrl-C or Esc.
    int code = UnicodeToCp437(cp);
    Key key = code < 0 ? Key{} : CharacterKey(static_cast<uint8_t>(code));
    return Decoded(length, TypedKey{key, cp});
}

}  // namespace

DecodedKey DecodeKey(std::string_view bytes, bool final) {
    if (bytes.empty()) return {};
    auto first = static_cast<unsigned char>(bytes[0]);
    if (first == kKeyEsc.Code) return DecodeEscape(bytes, final);
    // Raw mode without nl: Enter sends CR, and Ctrl-J stays 10.
    if (first == '\r') return Untyped(1, kKeyEnter);
    if (first == 127 || first == 8) return Untyped(1, kKeyBackspace);
    if (first >= 0x80) return DecodeUtf8(bytes, final);
    if (first == 0) return Nothing(1);  // Ctrl-space: no PC key
    return Decoded(1, KeyOfCode(first));
}

TypedKey KeyOfCode(uint8_t code) {
    if (code < 0x20 || code == 0x7F) return TypedKey{ControlKey(code), 0};
    return TypedKey{CharacterKey(code), kCp437ToUnicode[code]};
}
