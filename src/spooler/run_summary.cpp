// The closing summary: one line on standard output saying what the run printed where.
#include "spooler/run_summary.h"

#include "platform/console.h"
#include "platform/session.h"
#include "printer/printer_port.h"
#include "settings/settings.h"

namespace {

// The port is closed by the time the line is written, so its name is taken at the start.
std::string gDevice;

std::string Count(int64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

void WriteSummary() {
    StdoutWriteLine(RunSummaryLine(gDevice, RefusedPrinterJobs(), LeftPrinterJobIds()));
}

}  // namespace

std::string RunSummaryLine(std::string_view device, int refused, std::string_view leftJobIds) {
    std::string line = "qspool: " + Count(gRun.DocumentsPrinted, "document", "documents");
    if (gRun.PagesPrinted == 0 && gSettings.OutputToPrinter == 0) {
        line += " shown on the screen only, nothing printed";
    } else {
        line += ", " + Count(gRun.PagesPrinted, "page", "pages") + " to " + std::string(device);
    }
    if (gRun.DocumentsAborted > 0)
        line += "; " + std::to_string(gRun.DocumentsAborted) + " aborted";
    if (gRun.DocumentsRemoved > 0) {
        line += "; " + std::to_string(gRun.DocumentsRemoved) + " removed from the queue";
    }
    // Named but never queued: each has had its warning on standard error.
    if (gRun.DocumentsSkipped > 0)
        line += "; " + std::to_string(gRun.DocumentsSkipped) + " skipped";
    int32_t notPrinted = gRun.QueueCount + gRun.DocumentUnfinished;
    if (notPrinted > 0) line += "; " + std::to_string(notPrinted) + " not printed";
    // Sent, but the printer would not take them: each is named on standard error.
    if (refused > 0) line += "; " + std::to_string(refused) + " refused by the printer";
    // Left to print at the user's word when quitting: still queued on the printer.
    if (!leftJobIds.empty()) {
        bool several = leftJobIds.find(',') != std::string_view::npos;
        line += std::string(several ? "; jobs " : "; job ") + std::string(leftJobIds) +
                (several ? " stay" : " stays") + " queued on the printer";
    }
    return line;
}

void ReportRunSummaryAtExit() {
    gDevice = PrinterDeviceName();
    SetClosingReport(WriteSummary);
}
