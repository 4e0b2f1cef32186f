// Fuzz target: command-line words (NUL-separated in the input) normalised, and the value of
// each switch read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "spooler/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> words;
    for (std::size_t start = 0; start <= input.size();) {
        std::size_t end = input.find('\0', start);
        if (end == std::string_view::npos) end = input.size();
        words.emplace_back(input.substr(start, end - start));
        start = end + 1;
    }
    std::vector<std::string> ordered = NormalizeCommandLine(words);
    // Nothing is lost or added, and the switches come first.
    if (ordered.size() != words.size()) std::abort();
    bool documentSeen = false;
    for (const std::string& word : ordered) {
        if (IsSwitchWord(word)) {
            if (documentSeen) std::abort();
            (void)SwitchValue(word);
        } else {
            documentSeen = true;
        }
    }
    return 0;
}
