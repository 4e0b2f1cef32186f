// The closing summary: one line on standard output saying what the run printed where.
#include "spooler/run_summary.h"

#include <algorithm>

#include "platform/console.h"
#include "platform/session.h"
#include "print/print_loop.h"
#include "print/printer_job_view.h"
#include "printer/gathering.h"
#include "printer/printer_port.h"
#include "settings/settings.h"

namespace {

// The port is closed by the time the line is written, so its name is taken at the start.
std::string gDevice;
// The program's document record, which lives until the program ends.
const PrintJob* gJob = nullptr;

std::string Count(int64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

void WriteSummary() {
    StdoutWriteLine(RunSummaryLine(
        gDevice, *gJob,
        {RefusedPrinterJobs(), UnsentPageBreaks(), EndingRuntimeError(), PrinterCommandStopped(),
         LeftPrinterJobIds(), DocumentSentAhead() ? 1 : 0}));
}

}  // namespace

std::string RunSummaryLine(std::string_view device, const PrintJob& job, const RunEnding& ending) {
    // What reached the printer counts whatever ended the run: a document taken and not done
    // has its pages counted and is cut short, or, with nothing of it sent, not printed.
    int64_t pages = gRun.PagesPrinted;
    int32_t cutShort = 0;
    // A document sent ahead whose turn never came was not printed by this run either (its job
    // is canceled, or named as left on the printer).
    int32_t notPrinted = gRun.QueueCount + ending.SentAhead;
    if (gRun.DocumentUnfinished) {
        int64_t documentPages = job.PagesPrinted + CopyPagesSent(job, gSettings);
        // Only the document in progress can have output still gathered when a write failed.
        documentPages -= std::min(ending.UnsentPageBreaks, documentPages);
        pages += documentPages;
        ++(documentPages > 0 ? cutShort : notPrinted);
    }
    std::string line = "qspool: ";
    if (cutShort == 0) {
        line += Count(gRun.DocumentsPrinted, "document", "documents");
    } else if (gRun.DocumentsPrinted == 0) {
        line += Count(cutShort, "document", "documents") + " cut short";
    } else {
        line += Count(gRun.DocumentsPrinted, "document", "documents") + " and " +
                std::to_string(cutShort) + " cut short";
    }
    if (pages == 0 && gSettings.OutputToPrinter == 0) {
        line += " shown on the screen only, nothing printed";
    } else {
        line += ", " + Count(pages, "page", "pages") + " to " + std::string(device);
    }
    if (gRun.DocumentsAborted > 0)
        line += "; " + std::to_string(gRun.DocumentsAborted) + " aborted";
    if (gRun.DocumentsRemoved > 0) {
        line += "; " + std::to_string(gRun.DocumentsRemoved) + " removed from the queue";
    }
    // Named but never queued: each has had its warning on standard error.
    if (gRun.DocumentsSkipped > 0)
        line += "; " + std::to_string(gRun.DocumentsSkipped) + " skipped";
    if (notPrinted > 0) line += "; " + std::to_string(notPrinted) + " not printed";
    // Sent, but the printer would not take them: each is named on standard error.
    if (ending.Refused > 0)
        line += "; " + std::to_string(ending.Refused) + " refused by the printer";
    // What it was given may not have been printed.
    if (ending.CommandStopped) line += "; the printer command did not finish and was stopped";
    // The error line above says what failed; this one must not read as a run that went well.
    if (ending.RuntimeError != 0)
        line += "; ended by runtime error " + std::to_string(ending.RuntimeError);
    // Left to print at the user's word when quitting: still queued on the printer.
    if (!ending.LeftJobIds.empty()) {
        bool several = ending.LeftJobIds.find(',') != std::string::npos;
        line += std::string(several ? "; jobs " : "; job ") + ending.LeftJobIds +
                (several ? " stay" : " stays") + " queued on the printer";
    }
    return line;
}

void ReportRunSummaryAtExit(const PrintJob& job) {
    gJob = &job;
    gDevice = PrinterDeviceName();
    SetClosingReport(WriteSummary);
}
