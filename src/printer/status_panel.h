// The simulated printer panel (QSPOOL_LPT1_STATUS): a file whose first line is the status byte,
// for trying the printer's error paths without a printer.
#pragma once

#include <cstdint>
#include <string>

// The status byte the panel shows now; a missing or unreadable panel, or anything but a regular
// file, reads as an I/O error.
uint8_t ReadStatusPanel(const std::string& path);
