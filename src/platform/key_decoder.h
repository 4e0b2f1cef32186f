// Terminal input bytes to keys: escape sequences, UTF-8 characters and control keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/key.h"

// One key decoded from the front of a byte string.
struct DecodedKey {
    // Bytes taken; 0 when the bytes begin a longer sequence that is not complete yet.
    std::size_t used = 0;
    // The key and the character it types. Kind None without a character: bytes of a key that a
    // PC keyboard does not have, dropped.
    TypedKey key;
};

// The first key of `bytes`. With `final` no more bytes are coming (the escape delay has passed):
// a lone ESC is the Esc key, and an unfinished sequence gives up its first byte alone.
DecodedKey DecodeKey(std::string_view bytes, bool final);

// The key a PC gives as the bare code `code`: a control key below 32 and at 127, else the
// code-page-437 character.
TypedKey KeyOfCode(uint8_t code);
