// The kinds of printer that QSPOOL_LPT1 can name, in the order they are tried.
#include "printer/printer_kinds.h"

#include <array>

#include "printer/cups_printer.h"
#include "printer/page_drawing.h"
#include "printer/pdf_drawing.h"

namespace {

constexpr std::string_view kCupsPrefix = "cups:";
constexpr std::string_view kPdfPrefix = "pdf:";

const std::array kKinds{
    // cups:QUEUE[?format=...]: each document one job on a CUPS queue, drawn as PDF pages unless
    // the queue takes the document as it is.
    PrinterKind{[](std::string_view value) { return value.starts_with(kCupsPrefix); },
                [](std::string_view value, const std::string&) {
                    return MakeDrawingPort(MakePdfDrawing(false),
                                           std::unique_ptr<PrinterPort>(
                                               OpenCupsPrinter(value.substr(kCupsPrefix.size()))));
                }},
    // pdf:PATH[?media=...]: the run's pages as one PDF file.
    PrinterKind{[](std::string_view value) { return value.starts_with(kPdfPrefix); },
                [](std::string_view value, const std::string&) {
                    return OpenPdfFilePrinter(value.substr(kPdfPrefix.size()));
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
