// Fuzz target: what a CUPS server says of a queue (its state, whether it takes jobs, its state
// reasons) mapped to the status byte, and a destination as QSPOOL_LPT1 names it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "printer/cups_printer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    CupsDestination destination;
    std::string error;
    if (!ParseCupsDestination(input, destination, error) && error.empty()) std::abort();

    if (size < 2) return 0;
    CupsQueueState state;
    state.reachable = (data[0] & 1) != 0;
    state.acceptingJobs = (data[0] & 2) != 0;
    state.printerState = static_cast<int8_t>(data[1]);
    input.remove_prefix(2);
    // The reasons, one per line.
    while (!input.empty()) {
        std::size_t end = input.find('\n');
        if (end == std::string_view::npos) end = input.size();
        state.reasons.emplace_back(input.substr(0, end));
        input.remove_prefix(end == input.size() ? end : end + 1);
    }
    (void)CupsStatusByte(state);
    return 0;
}
