// A document's encoding, decided while its bytes are read: UTF-8, code page 437 or Latin-1.
#include "common/encoding_check.h"

#include <cstring>
#include <string>

namespace {

constexpr uint64_t kValidPerInvalid = 4;

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// True when none of the n bytes at data has its top bit set; n a multiple of 8.
bool AllAscii(const char* data, std::size_t n) {
    uint64_t top = 0;
    for (std::size_t i = 0; i < n; i += 8) {
        uint64_t eight;
        std::memcpy(&eight, data + i, 8);
        top |= eight;
    }
    return (top & 0x8080808080808080ull) == 0;
}

}  // namespace

bool ParseEncodingChoice(std::string_view text, EncodingChoice& choice) {
    std::string name = LowerAscii(text);
    if (name == "auto") {
        choice = EncodingChoice::Auto;
    } else if (name == "utf-8" || name == "utf8") {
        choice = EncodingChoice::Utf8;
    } else if (name == "cp437") {
        choice = EncodingChoice::Cp437;
    } else if (name == "latin1" || name == "iso-8859-1") {
        choice = EncodingChoice::Latin1;
    } else {
        return false;
    }
    return true;
}

void CheckEncoding(EncodingCheck& check, std::string_view bytes) {
    // A NUL byte can be no part of a character: one search finds it wherever it lies.
    if (!check.nul && !bytes.empty() && std::memchr(bytes.data(), 0, bytes.size()) != nullptr)
        check.nul = true;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Between characters, ASCII goes 32 bytes at a time, then 8: the scan reads every byte
        // of documents of any size.
        if (check.continuationsLeft == 0) {
            while (i + 32 <= bytes.size() && AllAscii(bytes.data() + i, 32)) i += 32;
            uint64_t eight;
            while (i + 8 <= bytes.size() && (std::memcpy(&eight, bytes.data() + i, 8),
                                             (eight & 0x8080808080808080ull) == 0)) {
                i += 8;
            }
            if (i == bytes.size()) break;
        }
        auto b = static_cast<uint8_t>(bytes[i]);
        if (check.continuationsLeft > 0) {
            if (b >= check.nextLow && b <= check.nextHigh) {
                ++check.sequenceBytes;
                check.nextLow = 0x80;
                check.nextHigh = 0xBF;
                if (--check.continuationsLeft == 0) {
                    ++check.validChars;
                    check.sequenceBytes = 0;
                }
                continue;
            }
            // The character breaks off: its bytes so far are invalid, and this byte starts anew.
            check.invalidBytes += check.sequenceBytes;
            check.continuationsLeft = 0;
            check.sequenceBytes = 0;
            check.nextLow = 0x80;
            check.nextHigh = 0xBF;
        }
        if (b < 0x80) continue;
        if (b >= 0xC2 && b <= 0xDF) {
            check.continuationsLeft = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            check.continuationsLeft = 2;
            if (b == 0xE0) check.nextLow = 0xA0;
            if (b == 0xED) check.nextHigh = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            check.continuationsLeft = 3;
            if (b == 0xF0) check.nextLow = 0x90;
            if (b == 0xF4) check.nextHigh = 0x8F;
        } else {
            ++check.invalidBytes;
            continue;
        }
        check.sequenceBytes = 1;
    }
}

TextEncoding DecidedEncoding(const EncodingCheck& check) {
    uint64_t invalid = check.invalidBytes + check.sequenceBytes;
    bool utf8 = check.validChars > 0 &&
                (invalid == 0 || (!check.nul && check.validChars >= kValidPerInvalid * invalid));
    return utf8 ? TextEncoding::Utf8 : TextEncoding::Cp437;
}

TextEncoding ChosenEncoding(EncodingChoice choice, const EncodingCheck& check) {
    switch (choice) {
        case EncodingChoice::Utf8:
            return TextEncoding::Utf8;
        case EncodingChoice::Cp437:
            return TextEncoding::Cp437;
        case EncodingChoice::Latin1:
            return TextEncoding::Latin1;
        case EncodingChoice::Auto:
            break;
    }
    return DecidedEncoding(check);
}
