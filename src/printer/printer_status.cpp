// The printer status byte: Linux printer-driver status mapped onto the PC's BIOS status byte.
#include "printer/printer_status.h"

namespace {

// Accepts only one to three ASCII digits, with no sign or spaces, so the largest value it can
// return is 999 and the caller checks the 255 limit; an empty text or a fourth digit is refused.
bool ParseDecimal(std::string_view text, int& value) {
    if (text.empty() || text.size() > 3) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

}  // namespace

uint8_t BiosStatusFromLpStatus(int raw, bool usbPrinter) {
    // The top bit is always set, bits 0x30 pass through, and bit 0x08 is inverted, e.g. raw 0x18
    // gives 128 | 0x10 | 0 = 144, a ready printer.
    if (usbPrinter) return static_cast<uint8_t>(128 | (raw & 0x30) | ((raw & 0x08) ^ 0x08));
    // Bits 0x40 and 0x08 are inverted and the low three bits are dropped, e.g. raw 0xD8 ^ 0x48 =
    // 0x90, masked to 0x90 = 144.
    return static_cast<uint8_t>((raw ^ 0x48) & 0xF8);
}

uint8_t StatusFromPanelText(std::string_view text) {
    std::size_t end = text.find_first_of("\r\n");
    if (end != std::string_view::npos) text = text.substr(0, end);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    int value = 0;
    // Example: "  144\r\n" trims to "144" and reads 144, while "256", "-1", "1000" and a blank
    // line all read as the I/O error byte 8.
    if (!ParseDecimal(text, value) || value > 255) return kPrinterIoErrorStatus;
    return static_cast<uint8_t>(value);
}
