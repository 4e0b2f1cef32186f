// Fuzz target: terminal input bytes decoded into keys, as the key queue takes them: complete
// keys first, then with the escape delay passed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    while (!bytes.empty()) {
        DecodedKey key = DecodeKey(bytes, false);
        // An unfinished sequence must give way once no more bytes are coming.
        if (key.used == 0) key = DecodeKey(bytes, true);
        if (key.used == 0 || key.used > bytes.size() || key.count < 0 || key.count > 2) {
            std::abort();
        }
        if (key.count == 2 && key.codes[0] != 0) std::abort();
        bytes.remove_prefix(key.used);
    }
    return 0;
}
