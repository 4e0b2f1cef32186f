// Key input for the windows: one key as one code, command keys and the Yes/No answer.
#include "common/key_input.h"

#include "platform/keyboard.h"

uint8_t ReadKeyCode() {
    uint8_t code = ReadKey();
    if (code == 0 && KeyPressed()) return static_cast<uint8_t>(128 + ReadKey());
    return code;
}

TypedKey ReadTypedKey() {
    TypedKey key;
    key.Code = ReadKeyAndChar(key.Char);
    if (key.Code == 0) {
        key.Char = 0;
        if (KeyPressed()) key.Code = 128 + ReadKey();
    }
    return key;
}

uint8_t ReadCommandKey() {
    uint8_t code = ReadKeyCode();
    if (code >= 'a' && code <= 'z') code = static_cast<uint8_t>(code - 'a' + 'A');
    return code;
}

char ReadYesNo() {
    for (;;) {
        uint8_t key = ReadCommandKey();
        if (key == 'Y' || key == 'N') return static_cast<char>(key);
        if (KeyInputEnded()) return 'N';  // no one left to answer: change nothing
    }
}
