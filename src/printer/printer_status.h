// The printer status byte: Linux printer-driver status mapped onto the PC's BIOS status byte.
#pragma once

#include <cstdint>
#include <string_view>

// BIOS bits: not busy 128, acknowledge 64, out of paper 32, selected 16, I/O error 8.
inline constexpr uint8_t kPrinterIoErrorStatus = 8;
inline constexpr uint8_t kPrinterNoStatus = 144;  // a port that cannot tell counts as ready

// `raw` as LPGETSTATUS answers it: a USB printer's port-status byte, or a parallel port's
// status register.
uint8_t BiosStatusFromLpStatus(int raw, bool usbPrinter);
// The first line of a simulated printer panel: a decimal byte; anything else reads as an
// I/O error.
uint8_t StatusFromPanelText(std::string_view text);
