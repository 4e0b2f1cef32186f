// The printer port: the opened kind, the tested writes, the run's end, and the hooks that the
// session and the waits call.
#include "printer/printer_port.h"

#include <csignal>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/deferred_end.h"
#include "platform/environment.h"
#include "platform/session.h"
#include "platform/waits.h"
#include "printer/gathering.h"
#include "printer/printer_kinds.h"
#include "printer/printer_status.h"

namespace {

// At the end a spooler usually confirms its last job within a second: only a longer wait gets
// a line of its own, and none lasts longer than this.
constexpr int kQuietJobWaitMs = 1500;
constexpr int kJobWaitMs = 30000;

// What the printer needs on each way out of the program (the last flush, the jobs followed to
// the printer, the gathered output from a terminating signal) and before each wait, registered
// with the session once, as soon as there is a port.
void RegisterPrinterHooks();

PrinterPort* gOpened = nullptr;  // never destroyed by exit(): no flush may run after it
// gOpened, for a terminating signal's handler: null while it is being replaced or closed.
PrinterPort* volatile gSignalPort = nullptr;

// Whether the opened port must be finished in order on a terminating signal.
volatile sig_atomic_t gEndsInOrder = 0;

PrinterPort* gOverride = nullptr;
bool gInDocument = false;

// The port QSPOOL_LPT1 names (LPT1.PRN unset), made but not opened.
PrinterPort* NewPrinterPort() {
    std::string name = EnvironmentValue("QSPOOL_LPT1");
    std::string panel = EnvironmentValue("QSPOOL_LPT1_STATUS");
    for (const PrinterKind& kind : PrinterKinds()) {
        if (kind.names(name)) return kind.open(name, panel).release();
    }
    return nullptr;  // the last kind names everything
}

// Before OpenPrinterPort the named port answers for its name, its file and its status, with no
// file created and no command started.
PrinterPort& ActivePort() {
    if (gOverride != nullptr) return *gOverride;
    if (gOpened == nullptr) {
        RegisterPrinterHooks();
        gOpened = NewPrinterPort();
    }
    return *gOpened;
}

// The opened port's last flush; a file, device or command is also closed and waited for.
bool FinishOpenedPort() {
    gSignalPort = nullptr;
    gEndsInOrder = 0;
    return gOpened->Close();
}

[[noreturn]] void FailPrinter(PrinterPort& port) {
    MarkPrinterEnding();  // a command's end is waited for only so long
    std::string reason = port.FailureReason();
    reason += " (";
    reason += port.DeviceName();
    reason += ")";
    reason += port.FailureDetail();
    RuntimeError(port.RuntimeErrorCode(), reason);
}

}  // namespace

void OpenPrinterPort() {
    RegisterPrinterHooks();
    if (gOpened != nullptr) {
        FinishOpenedPort();
        delete gOpened;
        gOpened = nullptr;
    }
    gOpened = NewPrinterPort();
    gOpened->Open();
    gSignalPort = gOpened;
    gEndsInOrder = gOpened->EndsInOrder() ? 1 : 0;
}

void SetPrinterPort(PrinterPort* port) {
    RegisterPrinterHooks();
    gOverride = port;
}

uint8_t PrinterStatusByte() {
    // Each port flushes before a query whose answer depends on what was sent.
    return ActivePort().Status();
}

void PrinterWrite(std::string_view bytes) {
    PrinterPort& port = ActivePort();
    if (!port.Write(bytes.data(), bytes.size())) FailPrinter(port);
}

void PrinterWriteControl(std::string_view bytes) {
    PrinterPort& port = ActivePort();
    if (!port.WriteControl(bytes.data(), bytes.size())) FailPrinter(port);
}

void PrinterDocumentLayout(const DocumentLayout& layout) {
    ActivePort().SetDocumentLayout(layout);
}

void PrinterWriteLine(std::string_view line) {
    PrinterPort& port = ActivePort();
    if (!port.WriteLine(line)) FailPrinter(port);
    // Between lines the output is whole: a signal that waits for an ending in order ends here.
    EndOnDeferredSignal();
}

void PrinterWritePageBreak() {
    PrinterPort& port = ActivePort();
    if (!port.WritePageBreak()) FailPrinter(port);
    EndOnDeferredSignal();
}

void PrinterFlush() {
    PrinterPort& port = ActivePort();
    if (!port.Flush()) FailPrinter(port);
}

bool PrinterFileIdentity(uint64_t& device, uint64_t& inode) {
    return ActivePort().FileIdentity(device, inode);
}

std::string PrinterOpenFailure() {
    return ActivePort().OpenFailure();
}

void RetryPrinterOpen() {
    ActivePort().RetryOpen();
}

void FailPrinterWrite() {
    FailPrinter(ActivePort());
}

void PrinterBeginDocument(const char* title) {
    gInDocument = true;
    ActivePort().BeginDocument(title);
}

void PrinterEndDocument() {
    if (!gInDocument) return;
    gInDocument = false;
    PrinterPort& port = ActivePort();
    port.EndDocument();
    if (!port.Flush()) FailPrinter(port);
    port.Unlock();
}

bool TryLockPrinter() {
    return ActivePort().TryLock();
}

std::string PrinterDeviceName() {
    return ActivePort().DeviceName();
}

void ClosePrinterPort() {
    MarkPrinterEnding();
    PrinterEndDocument();
    if (gOpened == nullptr) return;
    if (!FinishOpenedPort()) FailPrinter(*gOpened);
}

namespace {

int gRefusedJobs = 0;
std::string gLeftJobIds;

// After the terminal is restored: waits a bounded time for the printer's jobs to be taken,
// reports each refused one on standard error, and releases the port. False when any was
// refused, or the server could not be asked about them.
bool ConfirmPrinterJobs() {
    if (gOpened == nullptr) return true;
    PrinterPort& port = *gOpened;
    std::vector<std::string> refused;
    bool unconfirmed = false;
    port.AwaitJobs(kQuietJobWaitMs, refused);
    auto jobs = [](int n) { return std::to_string(n) + (n == 1 ? " job" : " jobs"); };
    // A server that cannot be asked any more is not waited for: nothing will come of it.
    if (int left = port.UnconfirmedJobs(); left > 0 && port.UnconfirmedReason().empty()) {
        std::string line = "qspool: waiting up to " + std::to_string(kJobWaitMs / 1000) +
                           " seconds for " + port.DeviceName() + " to take " + jobs(left) + "\n";
        WriteStderr(line.data(), line.size());
        port.AwaitJobs(kJobWaitMs, refused);
    }
    if (int left = port.UnconfirmedJobs(); left > 0) {
        std::string line;
        std::string lost = port.UnconfirmedReason();
        if (lost.empty()) {
            line = std::string("qspool: ") + port.DeviceName() + " has not yet printed " +
                   jobs(left) + (left == 1 ? "; it stays" : "; they stay") + " queued there\n";
        } else {
            // Nothing tells whether they print: the run cannot count as done.
            line = std::string("qspool: ") + port.DeviceName() +
                   " cannot be asked whether it printed " + jobs(left) + ": " + lost + "\n";
            unconfirmed = true;
        }
        WriteStderr(line.data(), line.size());
    }
    for (const std::string& text : refused) {
        std::string line = "qspool: " + text + "\n";
        WriteStderr(line.data(), line.size());
    }
    std::vector<std::string> notes;
    port.TakeNotes(notes);
    for (const std::string& text : notes) {
        std::string line = "qspool: " + text + "\n";
        WriteStderr(line.data(), line.size());
    }
    for (const PrinterPort::LeftJob& job : port.LeftJobs()) {
        std::string line = "qspool: " + job.text + "\n";
        WriteStderr(line.data(), line.size());
        if (!gLeftJobIds.empty()) gLeftJobIds += ", ";
        gLeftJobIds += std::to_string(job.id);
    }
    gRefusedJobs = static_cast<int>(refused.size());
    delete gOpened;
    gOpened = nullptr;
    return refused.empty() && !unconfirmed;
}

// Ends a document in progress and flushes the printer without ending the program.
void PrinterFlushQuietly() {
    if (gOverride == nullptr && gOpened == nullptr) return;
    MarkPrinterEnding();
    PrinterPort& port = ActivePort();
    if (gInDocument) {
        gInDocument = false;
        port.EndDocument();
    }
    port.Flush();
    // Output sound only once finished (a PDF) is finished on this way out too.
    if (gEndsInOrder != 0 && gOverride == nullptr) FinishOpenedPort();
}

void PrinterFlushFromSignal() {
    PrinterPort* port = gSignalPort;
    if (port != nullptr) port->FlushFromSignal();
}

void RegisterPrinterHooks() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    ExitHooks hooks;
    hooks.finish = ClosePrinterPort;
    hooks.confirm = ConfirmPrinterJobs;
    hooks.flushQuietly = PrinterFlushQuietly;
    hooks.busyFromSignal = GatheringBusyFromSignal;
    hooks.flushFromSignal = PrinterFlushFromSignal;
    hooks.endsInOrder = [] { return gEndsInOrder != 0; };
    AddExitHooks(hooks);
    AddWaitFlush([] {
        FlushWhatPrinterTakes([] {
            PrinterPort& port = ActivePort();
            if (!port.Flush()) FailPrinter(port);
            return true;
        });
    });
}

}  // namespace

int RefusedPrinterJobs() {
    return gRefusedJobs;
}

std::string LeftPrinterJobIds() {
    return gLeftJobIds;
}

bool PrinterFollowsJobs() {
    return ActivePort().FollowsJobs();
}

int PrinterSentJobId() {
    return ActivePort().SentJobId();
}

bool PrinterJobProgressNow(int jobId, PrinterJobProgress& progress) {
    return ActivePort().JobProgress(jobId, progress);
}

bool CancelPrinterJob(int jobId) {
    return ActivePort().CancelJob(jobId);
}

void CancelPrinterJobs() {
    ActivePort().CancelJobs();
}

void LeavePrinterJobs() {
    ActivePort().LeaveJobs();
}
