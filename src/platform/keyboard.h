// The keyboard: a queue of PC key codes. An extended key is two codes, 0 then its scan code.
#pragma once

#include <cstdint>

#include "platform/key_codes.h"

// Where key codes come from in tests: a script read into the key queue a key at a time, as the
// terminal fills it when there is no script.
class KeySource {
  public:
    virtual ~KeySource() = default;
    virtual bool KeyWaiting() = 0;
    virtual uint8_t ReadCode() = 0;  // blocks until a code is there
    virtual bool InputEnded() { return false; }
    // As ReadCode, with the character the key types (0 when the script does not say);
    // kNoPcCode for a typed character without a PC code.
    virtual int ReadCodeAndChar(char32_t& ch) {
        ch = 0;
        return ReadCode();
    }
};

// The code of a typed character that code page 437 does not have.
inline constexpr int kNoPcCode = -1;
void SetKeySource(KeySource* source);  // nullptr: the terminal

// Key-waiting test: cheap enough to call once per printed line.
bool KeyPressed();
// The code ReadKey gives next, left in the queue; only after KeyPressed answered true.
uint8_t PeekKey();
// One code; flushes first (FlushBeforeWait) and waits without spinning.
// Typed characters without a PC code are passed over.
uint8_t ReadKey();
// True once the keys have run out for good (standard input ended with no terminal): a question
// that waits for a particular key must then take a fixed answer instead of asking again.
bool KeyInputEnded();
// As ReadKey, with the character the key types in `ch` (0 for control keys, Enter, Esc,
// Backspace and both codes of an extended key); a typed character without a PC code comes as
// kNoPcCode.
int ReadKeyAndChar(char32_t& ch);
