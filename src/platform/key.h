// Keys as the windows take them: characters typed, control keys and special keys, kept apart.
#pragma once

#include <cstdint>

// Scan codes: a special key's code, the second of the two a PC gives for it (0 first).
inline constexpr uint8_t kScanF1 = 59;
inline constexpr uint8_t kScanHome = 71;
inline constexpr uint8_t kScanUp = 72;
inline constexpr uint8_t kScanPgUp = 73;
inline constexpr uint8_t kScanLeft = 75;
inline constexpr uint8_t kScanRight = 77;
inline constexpr uint8_t kScanEnd = 79;
inline constexpr uint8_t kScanDown = 80;
inline constexpr uint8_t kScanPgDn = 81;
inline constexpr uint8_t kScanInsert = 82;
inline constexpr uint8_t kScanDelete = 83;

// What a key is. As PC byte codes the three overlap (Up read as one byte, 128 + 72, is the
// character ╚; Ctrl-C is 3, and so is the character ♥); a Key keeps them apart, so that no
// character typed passes for a command key.
enum class KeyKind : uint8_t {
    None,       // no PC key: a character code page 437 lacks (see TypedKey), or nothing
    Character,  // a character typed: Code is its code-page-437 byte
    Control,    // Enter, Esc, Backspace, Tab and the Ctrl keys: Code is the control code
    Special,    // an arrow, an F-key, PgUp, Home, ...: Code is its scan code
};

struct Key {
    KeyKind Kind = KeyKind::None;
    uint8_t Code = 0;
    constexpr bool operator==(const Key&) const = default;
};

constexpr Key CharacterKey(uint8_t code) {
    return Key{KeyKind::Character, code};
}
constexpr Key ControlKey(uint8_t code) {
    return Key{KeyKind::Control, code};
}
constexpr Key SpecialKey(uint8_t scan) {
    return Key{KeyKind::Special, scan};
}

inline constexpr Key kKeyEnter = ControlKey(13);
inline constexpr Key kKeyEsc = ControlKey(27);
inline constexpr Key kKeyBackspace = ControlKey(8);
inline constexpr Key kKeyCtrlC = ControlKey(3);
inline constexpr Key kKeyCtrlZ = ControlKey(26);
inline constexpr Key kKeyF1 = SpecialKey(kScanF1);
inline constexpr Key kKeyUp = SpecialKey(kScanUp);
inline constexpr Key kKeyDown = SpecialKey(kScanDown);
inline constexpr Key kKeyPgUp = SpecialKey(kScanPgUp);
inline constexpr Key kKeyPgDn = SpecialKey(kScanPgDn);

// A key with the character it types: 0 for none (control and special keys). A character that
// code page 437 lacks has no PC key (Kind None) but is still typed.
struct TypedKey {
    Key Code;
    char32_t Char = 0;
};
