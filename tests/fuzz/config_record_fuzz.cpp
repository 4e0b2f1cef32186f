// Fuzz target: a configuration record of any bytes, decoded, applied to the settings and
// encoded again, and a line (in either encoding) formed for the printer with what it set.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "print/printer_output.h"
#include "settings/config_file.h"
#include "settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < kConfigRecordSize + 1) return 0;
    std::array<uint8_t, kConfigRecordSize> bytes{};
    std::memcpy(bytes.data(), data, bytes.size());
    ConfigRecord record = DecodeConfigRecord(bytes);
    // Numbers and non-zero flags survive a round trip unchanged.
    ConfigRecord again = DecodeConfigRecord(EncodeConfigRecord(record));
    if (again.PageLength != record.PageLength || again.PrinterCps != record.PrinterCps ||
        again.LeftMargin != record.LeftMargin || again.PageWidth != record.PageWidth) {
        std::abort();
    }
    ApplyConfigRecord(record);
    TextEncoding encoding =
        (data[kConfigRecordSize] & 1) != 0 ? TextEncoding::Utf8 : TextEncoding::Cp437;
    std::string line(reinterpret_cast<const char*>(data) + kConfigRecordSize + 1,
                     size - kConfigRecordSize - 1);
    FormatPrinterLine(line, gSettings, encoding);
    return 0;
}
