// What every kind of printer implements (printer_kinds.h): the interface behind the opened
// port's operations (printer_port.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/cp437.h"
#include "printer/pdf_pages.h"

inline constexpr uint8_t kPrinterReadyStatus = 144;

// What a port that lays out the text itself (a CUPS text queue) needs to know of a document.
struct DocumentLayout {
    TextEncoding encoding = TextEncoding::Cp437;
    int pageLength = 0;  // lines per page; 0: no page breaks
    int lineWidth = 0;   // the widest line in characters, margin included
    // For drawn pages: the rows one page holds (its lines and furniture) and the widest line as
    // drawn, in grid columns, margin included.
    int pageRows = 0;
    int widestColumns = 0;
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
    // Why the jobs not yet confirmed cannot be followed any more (the server is gone); empty
    // while they are simply on their way.
    virtual std::string UnconfirmedReason() { return {}; }
    // Following the jobs of the documents handed over on the printer: FollowsJobs when the
    // port can; SentJobId names the job of the document last handed over (0 when it made none);
    // JobProgress asks the server about job `jobId` when its round is due, false when the port
    // does not follow that job; CancelJob cancels that job on the server, or with 0 the document
    // being handed over; CancelJobs cancels every job of the run still on the server; LeaveJobs
    // leaves every job sent to the printer and the end of the run no longer waits for them,
    // naming each instead.
    virtual bool FollowsJobs() const { return false; }
    virtual int SentJobId() const { return 0; }
    virtual bool JobProgress(int /*jobId*/, PrinterJobProgress& /*progress*/) { return false; }
    virtual bool CancelJob(int /*jobId*/) { return false; }
    virtual void CancelJobs() {}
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
    // open; and a new try at opening it (the printer-error window's ESC). Every kind says what
    // these mean for it, so that a new one cannot leave the error window without them unawares.
    virtual std::string OpenFailure() const = 0;
    // A port is made before it is opened: until the first document opens it, it answers for its
    // name, its file and its status without creating the file or starting the command.
    virtual void Open() {}
    virtual void RetryOpen() = 0;
    // The last flush, the end of any job, and the port closed; false when output was lost.
    virtual bool Close() {
        EndDocument();  // stray bytes outside a document make their own job
        return Flush();
    }
    // From a terminating signal handler, with only async-signal-safe calls: writes what the
    // port gathered (a command then sees the end of its input). Every kind says what it does.
    virtual void FlushFromSignal() = 0;
    // Asked at each document's start by a drawing over this port: false when the document's
    // bytes go as they are (a raw or a text queue); else true, with the sheet it knows filled in.
    virtual bool CarriesDrawnPages(PdfPageOptions& /*options*/) { return true; }
    // What the run has to say once it has ended (characters no font has), one line each.
    virtual void TakeNotes(std::vector<std::string>& /*notes*/) {}
    // Whether the output is only sound once it is finished in order (a PDF written whole): a
    // terminating signal then ends the program from the main flow rather than its handler.
    virtual bool EndsInOrder() const { return false; }
};
