// A document's encoding, decided while its bytes are read: UTF-8 or code page 437.
#include "common/encoding_check.h"

#include <cstring>

void CheckEncoding(EncodingCheck& check, std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size() && check.valid; ++i) {
        // Between characters, ASCII goes eight bytes at a time: the scan reads every byte of
        // documents of any size.
        if (check.continuationsLeft == 0) {
            uint64_t eight;
            while (i + 8 <= bytes.size() && (std::memcpy(&eight, bytes.data() + i, 8),
                                             (eight & 0x8080808080808080ull) == 0)) {
                i += 8;
            }
            if (i == bytes.size()) break;
        }
        auto b = static_cast<uint8_t>(bytes[i]);
        if (check.continuationsLeft > 0) {
            if (b < check.nextLow || b > check.nextHigh) {
                check.valid = false;
                break;
            }
            --check.continuationsLeft;
            check.nextLow = 0x80;
            check.nextHigh = 0xBF;
            continue;
        }
        if (b < 0x80) continue;
        check.multiByte = true;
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
            check.valid = false;
        }
    }
}

TextEncoding DecidedEncoding(const EncodingCheck& check) {
    bool utf8 = check.valid && check.multiByte && check.continuationsLeft == 0;
    return utf8 ? TextEncoding::Utf8 : TextEncoding::Cp437;
}
