// The kinds of printer that QSPOOL_LPT1 can name, in the order they are tried.
#include "printer/printer_kinds.h"

#include <array>

#include "printer/cups_printer.h"

namespace {

constexpr std::string_view kCupsPrefix = "cups:";

const std::array kKinds{
    // cups:QUEUE[?format=...]: each document one job on a CUPS queue.
    PrinterKind{[](std::string_view value) { return value.starts_with(kCupsPrefix); },
                [](std::string_view value, const std::string&) {
                    return std::unique_ptr<PrinterPort>(
                        OpenCupsPrinter(value.substr(kCupsPrefix.size())));
                }},
    // |command: a shell command reading the printout.
    PrinterKind{[](std::string_view value) { return value.starts_with('|'); }, OpenCommandPrinter},
    PrinterKind{NamesPrinterDevice, OpenDevicePrinter},
    // Anything else is a file, appended to.
    PrinterKind{[](std::string_view) { return true; }, OpenFilePrinter},
};

}  // namespace

std::span<const PrinterKind> PrinterKinds() {
    return kKinds;
}
