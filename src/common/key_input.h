// Key input for the windows: one key whole, command keys and the Yes/No answer.
#pragma once

#include "platform/key.h"

// One key whole: a special key as one Key, not its two PC codes. Typed characters that code
// page 437 lacks are passed over.
Key ReadKeyCode();
// One key whole with the character it types; a typed character without a code-page-437 byte
// comes as Kind None with its Char.
TypedKey ReadTypedKey();
// A key as the command tables name it: the letters a-z upper-cased, every other key as it is.
Key CommandKey(Key key);
// ReadKeyCode with the letters a-z upper-cased.
Key ReadCommandKey();
// The answer to a (Y/N) question: keys are read until one is Y or N in either case; N once
// input has ended for good.
char ReadYesNo();
