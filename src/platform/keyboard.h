// The keyboard: a queue of keys, read whole or, as a PC reads them, a code at a time.
#pragma once

#include <cstdint>

#include "platform/key.h"

// Where key codes come from in tests: a script read into the key queue a key at a time, as the
// terminal fills it when there is no script. A script gives PC codes: a special key as 0 then
// its scan code, any other code as KeyOfCode (key_decoder.h) takes it unless the script says what
// it types.
class KeySource {
  public:
    virtual ~KeySource() = default;
    virtual bool KeyWaiting() = 0;
    virtual uint8_t ReadCode() = 0;  // blocks until a code is there
    virtual bool InputEnded() { return false; }
    // As ReadCode, with the character the key types (0 when the script does not say: a bare
    // code); kNoPcCode for a typed character without a PC code.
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
// The key ReadKeyAndChar gives next, left in the queue; only after KeyPressed answered true.
Key PeekKey();
// One code as a PC reads it; flushes first (FlushBeforeWait) and waits without spinning. A
// special key gives 0 and leaves its scan code waiting, which the next read, of either kind,
// takes as the character of that code (the Down arrow's second code is the letter P).
// Typed characters without a PC code are passed over.
uint8_t ReadKey();
// One whole key with the character it types; flushes first and waits as ReadKey. A character
// without a PC code comes too, as Kind None with its Char.
TypedKey ReadKeyAndChar();
// True once the keys have run out for good (standard input ended with no terminal): a question
// that waits for a particular key must then take a fixed answer instead of asking again.
bool KeyInputEnded();
