// Fuzz target: the text of a simulated printer panel read as a status byte.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "printer/printer_status.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    (void)StatusFromPanelText(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
