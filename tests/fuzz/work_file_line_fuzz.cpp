// Fuzz target: one work-file line split into its words.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "spooler/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string_view line(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> words = WorkFileLineWords(line);
    // The words hold the line's bytes less the separating blanks and the quotes, in order.
    std::size_t bytes = 0;
    for (const std::string& word : words) bytes += word.size();
    if (bytes > size || words.size() > size) std::abort();
    return 0;
}
