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
        if (key.used == 0 || key.used > bytes.size()) std::abort();
        // Only a character types one; a control or special key never does.
        const TypedKey& typed = key.key;
        bool character = typed.Code.Kind == KeyKind::Character || typed.Code.Kind == KeyKind::None;
        if (typed.Char != 0 && !character) std::abort();
        if (typed.Code.Kind == KeyKind::Character && typed.Char == 0) std::abort();
        bytes.remove_prefix(key.used);
    }
    return 0;
}
