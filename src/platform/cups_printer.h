// A CUPS queue standing for LPT1: each document is one raw job, the status byte is asked live.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer_port.h"

// IPP printer-state values.
inline constexpr int kIppPrinterIdle = 3;
inline constexpr int kIppPrinterProcessing = 4;
inline constexpr int kIppPrinterStopped = 5;

// What the server says about a queue; `reachable` is false when it could not be asked.
struct CupsQueueState {
    bool reachable = false;
    int printerState = kIppPrinterIdle;
    bool acceptingJobs = true;
    std::vector<std::string> reasons;  // printer-state-reasons keywords
};

// The BIOS status byte for a queue: 144 when it takes and prints jobs; out of paper (32) for
// media-empty or media-needed; not selected (16 clear) for a stopped or rejecting queue or an
// offline printer; I/O error (8) for a printer fault, and 8 alone when the server is unreachable.
uint8_t CupsStatusByte(const CupsQueueState& state);

// `destination` is the queue name, empty for the default destination. The port connects to the
// server of the usual client settings (CUPS_SERVER, client.conf). Never null; the caller owns
// it. A queue that cannot be reached reads 8, and writing to it fails with the server's reason.
PrinterPort* OpenCupsPrinter(std::string_view destination);
