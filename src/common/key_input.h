// Key input for the windows: one key as one code, command keys and the Yes/No answer.
#pragma once

#include <cstdint>

// An extended key as one code: 128 + its scan code.
inline constexpr uint8_t kCommandF1 = 128 + 59;
inline constexpr uint8_t kCommandUp = 128 + 72;
inline constexpr uint8_t kCommandPgUp = 128 + 73;
inline constexpr uint8_t kCommandDown = 128 + 80;
inline constexpr uint8_t kCommandPgDn = 128 + 81;
// Ctrl-C and Ctrl-Z as they arrive from a raw terminal.
inline constexpr uint8_t kCommandCtrlC = 3;
inline constexpr uint8_t kCommandCtrlZ = 26;

// One key as one code, as typed: an extended key as 128 + its scan code.
uint8_t ReadKeyCode();
// One key with the character it types: an extended key as 128 + its scan code and no
// character; a typed character without a code-page-437 byte as kNoPcCode.
struct TypedKey {
    int Code = 0;
    char32_t Char = 0;  // 0 when the key types none (control keys, Enter, arrows, F-keys)
};
TypedKey ReadTypedKey();
// ReadKeyCode with the letters a-z upper-cased.
uint8_t ReadCommandKey();
// The answer to a (Y/N) question: keys are read until one is Y or N in either case; N once
// input has ended for good.
char ReadYesNo();
