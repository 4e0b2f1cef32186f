// The printer port (LPT1): QSPOOL_LPT1 names a CUPS queue ("cups:QUEUE"), a command
// ("|command"), a device or a file (appended to); each kind is a PrinterPort (printer_kinds.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "printer/gathering.h"
#include "printer/printer_interface.h"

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
// The printer command had not finished when the run ended, and was stopped.
bool PrinterCommandStopped();
// The ids of the jobs left to print at the user's word ("12, 13"), known at the same time.
std::string LeftPrinterJobIds();
// The jobs of the documents handed over, on a printer that reports them (PrinterPort::SentJobId,
// JobProgress and the rest).
bool PrinterFollowsJobs();
int PrinterSentJobId();
bool PrinterJobProgressNow(int jobId, PrinterJobProgress& progress);
bool CancelPrinterJob(int jobId);
void CancelPrinterJobs();
void LeavePrinterJobs();
