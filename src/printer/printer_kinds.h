// The kinds of printer that QSPOOL_LPT1 can name, in the order they are tried. A new kind is one
// file with its opener and one entry in the table (printer_kinds.cpp).
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "printer/printer_port.h"

struct PrinterKind {
    // True when QSPOOL_LPT1's value names a printer of this kind; the first kind that does
    // opens it.
    bool (*names)(std::string_view value);
    // The port, never null, made but not necessarily opened (PrinterPort::Open): one that cannot
    // be opened keeps its reason, reads 8 and fails every write. `panel` is the simulated status
    // panel's file name, or empty.
    std::unique_ptr<PrinterPort> (*open)(std::string_view value, const std::string& panel);
};

std::span<const PrinterKind> PrinterKinds();

// The openers, one file each. An empty file name is LPT1.PRN in the current directory.
std::unique_ptr<PrinterPort> OpenFilePrinter(std::string_view name, const std::string& panel);
bool NamesPrinterDevice(std::string_view name);
std::unique_ptr<PrinterPort> OpenDevicePrinter(std::string_view name, const std::string& panel);
std::unique_ptr<PrinterPort> OpenCommandPrinter(std::string_view name, const std::string& panel);
