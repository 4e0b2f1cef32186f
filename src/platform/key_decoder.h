// Terminal input bytes to PC key codes: escape sequences, UTF-8 characters and control keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// One key decoded from the front of a byte string.
struct DecodedKey {
    // Bytes taken; 0 when the bytes begin a longer sequence that is not complete yet.
    std::size_t used = 0;
    // The key's PC codes: 1, or 2 for an extended key (0 then its scan code); 0 for a key a PC
    // keyboard does not send, whose bytes are dropped.
    int count = 0;
    uint8_t codes[2] = {};
    // The character the key types, 0 for none (control keys, Enter, extended keys). A character
    // code page 437 lacks has no code (count 0) but is still typed.
    char32_t typed = 0;
};

// The first key of `bytes`. With `final` no more bytes are coming (the escape delay has passed):
// a lone ESC is the Esc key, and an unfinished sequence gives up its first byte alone.
DecodedKey DecodeKey(std::string_view bytes, bool final);
