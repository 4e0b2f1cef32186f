// A document's encoding, decided while its bytes are read: UTF-8 or code page 437.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/kit/cp437.h"

// Carried from one piece of the document to the next, so that a character split between two
// pieces is judged whole.
struct EncodingCheck {
    uint8_t continuationsLeft = 0;
    // Bounds of the next continuation byte, narrower after some lead bytes (no overlong forms,
    // no surrogates, nothing past U+10FFFF).
    uint8_t nextLow = 0x80;
    uint8_t nextHigh = 0xBF;
    bool valid = true;
    bool multiByte = false;
};

void CheckEncoding(EncodingCheck& check, std::string_view bytes);
// UTF-8 when every byte so far was valid UTF-8 with at least one multi-byte character and no
// character is left unfinished; code page 437 otherwise.
TextEncoding DecidedEncoding(const EncodingCheck& check);
