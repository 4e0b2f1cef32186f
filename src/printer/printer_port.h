// The printer port (LPT1): QSPOOL_LPT1 names a CUPS queue ("cups:QUEUE"), a command
// ("|command"), a device or a file (appended to); each kind is a PrinterPort (printer_kinds.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/cp437.h"

inline constexpr uint8_t kPrinterReadyStatus = 144;

// What a port that lays out the text itself (a CUPS text queue) needs to know of a document.
struct DocumentLayout {
    TextEncoding encoding = TextEncoding::Cp437;
    int pageLength = 0;  // lines per page; 0: no page breaks
    int lineWidth = 0;   // the widest line in characters, margin included
};

// A document's job as its printer reports it, for a port that follows its jobs on the printer.
struct PrinterJobProgress {
    int jobId = 0;
    bool ended = false;
    bool completed = false;  // every sheet came out
    double sheets = 0;       // out by now, between reports at the printer's measured pace
    int sheetsReported = 0;
    int totalSheets = 0;    // 0 when unknown
    double msPerSheet = 0;  // 0 until measured
    std::string alarm;      // what the printer needs a person for; empty while it can go on
    std::string message;    // the server's own words with the alarm
};

// What the print loop, the printer-error window, the sensor test and the run's end ask of a
// printer, whatever its kind.
class PrinterPort {
  public:
    virtual ~PrinterPort() = default;
    virtual uint8_t Status() = 0;  // the BIOS status byte
    // Writes all bytes; false on failure (the caller ends the program).
    virtual bool Write(const char* data, std::size_t n) = 0;
    // The line and CR LF as one write.
    virtual bool WriteLine(std::string_view line);
    // A form feed between pages: FF CR LF.
    virtual bool WritePageBreak() { return Write("\f\r\n", 3); }
    virtual bool Flush() = 0;
    virtual int RuntimeErrorCode() const = 0;       // 101 file, 160 device or command
    virtual const char* FailureReason() const = 0;  // text for the runtime-error line
    virtual const char* DeviceName() const = 0;
    // More about a failure for the run-time error line (a command's exit status and last line
    // of standard error), starting with ": "; empty when there is nothing more to say.
    virtual std::string FailureDetail() { return {}; }
    // Document boundaries, for ports that send each document as a job of its own (a CUPS
    // queue). The bytes between them are all copies of one document.
    virtual void BeginDocument(const char* /*title*/) {}
    virtual void EndDocument() {}
    // Device and inode of the file that receives the output, when it is one on disk.
    virtual bool FileIdentity(uint64_t& /*device*/, uint64_t& /*inode*/) const { return false; }
    // Applies to the bytes written from now on.
    virtual void SetDocumentLayout(const DocumentLayout& /*layout*/) {}
    // Bytes that steer the printer itself (cancel its buffer) rather than print: a port whose
    // text goes through a text filter leaves them out, since the filter would print them.
    virtual bool WriteControl(const char* data, std::size_t n) { return Write(data, n); }
    // Documents handed to a spooler that may still refuse them: waits up to `waitMs` until
    // each is taken or refused, and adds a line naming each refused one to `refused`.
    virtual void AwaitJobs(int /*waitMs*/, std::vector<std::string>& /*refused*/) {}
    virtual int UnconfirmedJobs() { return 0; }
    // Following the last document's job on the printer: FollowsJobs when the port can;
    // JobProgress asks the server when a round is due and false when there is no job;
    // CancelJob cancels it on the server; LeaveJobs leaves every job sent to the printer and
    // the end of the run no longer waits for them, naming each instead.
    virtual bool FollowsJobs() const { return false; }
    virtual bool JobProgress(PrinterJobProgress& /*progress*/) { return false; }
    virtual bool CancelJob() { return false; }
    virtual void LeaveJobs() {}
    struct LeftJob {
        int id = 0;
        std::string text;  // the document, the printer and the job, for standard error
    };
    virtual std::vector<LeftJob> LeftJobs() const { return {}; }
    // Holds the printer for this program alone; false while another program holds it.
    virtual bool TryLock() { return true; }
    virtual void Unlock() {}
    // Why the port could not be opened (the system's reason and the name), empty when it is
    // open; and a new try at opening it (the printer-error window's ESC).
    virtual std::string OpenFailure() const { return {}; }
    // A port is made before it is opened: until the first document opens it, it answers for its
    // name, its file and its status without creating the file or starting the command.
    virtual void Open() {}
    virtual void RetryOpen() {}
    // The last flush, the end of any job, and the port closed; false when output was lost.
    virtual bool Close() {
        EndDocument();  // stray bytes outside a document make their own job
        return Flush();
    }
    // From a terminating signal handler, with only async-signal-safe calls: writes what the
    // port gathered (a command then sees the end of its input).
    virtual void FlushFromSignal() {}
};

// Opens the port named by QSPOOL_LPT1 (or LPT1.PRN in the current directory). A port that
// cannot be opened stays usable: its status reads 8 and every write fails.
void OpenPrinterPort();
void SetPrinterPort(PrinterPort* port);  // tests: a recording port; nullptr: the opened one
// The BIOS status byte. A device or a simulated panel is asked at most every 20 ms (a device
// after a flush); a file or a command reads ready without a query or a flush.
uint8_t PrinterStatusByte();
// A tested write: a failure ends the program with the run-time I/O error, terminal restored.
void PrinterWrite(std::string_view bytes);
void PrinterWriteControl(std::string_view bytes);
// At the start of each document's copies, before any of its bytes.
void PrinterDocumentLayout(const DocumentLayout& layout);
// The same for a line: its bytes and CR LF in one write.
void PrinterWriteLine(std::string_view line);
// A form feed that ends a page.
void PrinterWritePageBreak();
void PrinterFlush();
// True, with its device and inode, when the port writes to a file on disk: that file must never
// be printed, or each line printed would be read back again.
bool PrinterFileIdentity(uint64_t& device, uint64_t& inode);
// Why the printer port could not be opened (the system's reason and the name), empty when it
// is open; and a new try at opening it.
std::string PrinterOpenFailure();
void RetryPrinterOpen();
// Ends the program with the port's run-time I/O error, terminal restored.
[[noreturn]] void FailPrinterWrite();
// Around the copies of one document (the main loop); EndDocument also runs on every way out.
void PrinterBeginDocument(const char* title);
// The end of the document also lets other programs have the printer again.
void PrinterEndDocument();
// Keeps another program's lines out of ours: a file or device port is held with an advisory
// lock (flock) from a document's first byte to its end. True when this program holds it or the
// port needs no lock (a command or a CUPS queue receives each document apart from any other
// program's; a port that is not open); false while another program holds it.
bool TryLockPrinter();
// The last flush; a failure ends the program with the run-time I/O error.
void ClosePrinterPort();
// What stands for LPT1, as the user named it (LPT1.PRN, a device, |command, cups:queue).
std::string PrinterDeviceName();
// The jobs the printer refused, known once the end of the run has followed them.
int RefusedPrinterJobs();
// The ids of the jobs left to print at the user's word ("12, 13"), known at the same time.
std::string LeftPrinterJobIds();
// The last document's job on a printer that reports it (PrinterPort::JobProgress and the rest).
bool PrinterFollowsJobs();
bool PrinterJobProgressNow(PrinterJobProgress& progress);
bool CancelPrinterJob();
void LeavePrinterJobs();
// Page breaks handed to the printer that a failed write never delivered: pages the print loop
// counted that did not reach the printer.
int64_t UnsentPageBreaks();
