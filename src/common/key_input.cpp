// Key input for the windows: one key whole, command keys and the Yes/No answer.
#include "common/key_input.h"

#include "platform/keyboard.h"

Key ReadKeyCode() {
    for (;;) {
        Key key = ReadKeyAndChar().Code;
        if (key.Kind != KeyKind::None) return key;
    }
}

TypedKey ReadTypedKey() {
    return ReadKeyAndChar();
}

Key CommandKey(Key key) {
    if (key.Kind == KeyKind::Character && key.Code >= 'a' && key.Code <= 'z') {
        key.Code = static_cast<uint8_t>(key.Code - 'a' + 'A');
    }
    return key;
}

Key ReadCommandKey() {
    return CommandKey(ReadKeyCode());
}

char ReadYesNo() {
    for (;;) {
        Key key = ReadCommandKey();
        if (key == CharacterKey('Y')) return 'Y';
        if (key == CharacterKey('N')) return 'N';
        if (KeyInputEnded()) return 'N';  // no one left to answer: change nothing
    }
}
