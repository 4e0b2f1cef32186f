// A document's encoding, decided while its bytes are read: UTF-8, code page 437 or Latin-1.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/kit/cp437.h"

// Carried from one piece of the document to the next, so that a character split between two
// pieces is judged whole.
struct EncodingCheck {
    uint8_t continuationsLeft = 0;
    uint8_t sequenceBytes = 0;  // bytes of the unfinished character so far
    // Bounds of the next continuation byte, narrower after some lead bytes (no overlong forms,
    // no surrogates, nothing past U+10FFFF).
    uint8_t nextLow = 0x80;
    uint8_t nextHigh = 0xBF;
    bool nul = false;
    uint64_t validChars = 0;    // well-formed multi-byte characters
    uint64_t invalidBytes = 0;  // bytes that are no part of one: each shows as U+FFFD
};

// How documents are read (QSPOOL_ENCODING): decided for each document, or one encoding for all.
enum class EncodingChoice : uint8_t { Auto, Utf8, Cp437, Latin1 };

// "auto", "utf-8", "cp437" or "latin1", in any case ("utf8" and "iso-8859-1" too); false for
// anything else.
bool ParseEncodingChoice(std::string_view text, EncodingChoice& choice);

void CheckEncoding(EncodingCheck& check, std::string_view bytes);
// UTF-8 when the valid multi-byte characters clearly outnumber the invalid bytes (at least four
// for each; an unfinished character at the end is invalid) and, if any byte is invalid, there is
// no NUL byte (a sign of binary data or UTF-16); code page 437 otherwise.
TextEncoding DecidedEncoding(const EncodingCheck& check);
// The chosen encoding, or for Auto the decided one.
TextEncoding ChosenEncoding(EncodingChoice choice, const EncodingCheck& check);
