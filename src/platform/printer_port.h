// The printer port (LPT1): QSPOOL_LPT1 names a device, a file (appended to) or "|command".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr uint8_t kPrinterReadyStatus = 144;

class PrinterPort {
  public:
    virtual ~PrinterPort() = default;
    virtual uint8_t Status() = 0;  // the BIOS status byte
    // Writes all bytes; false on failure (the caller ends the program).
    virtual bool Write(const char* data, std::size_t n) = 0;
    virtual bool Flush() = 0;
    virtual int RuntimeErrorCode() const = 0;       // 101 file, 160 device or command
    virtual const char* FailureReason() const = 0;  // text for the runtime-error line
    virtual const char* DeviceName() const = 0;
    // Document boundaries, for ports that send each document as a job of its own (a CUPS
    // queue). The bytes between them are all copies of one document.
    virtual void BeginDocument(const char* /*title*/) {}
    virtual void EndDocument() {}
    // Device and inode of the file that receives the output, when it is one on disk.
    virtual bool FileIdentity(uint64_t& /*device*/, uint64_t& /*inode*/) const { return false; }
};

// Opens the port named by QSPOOL_LPT1 (or LPT1.PRN in the current directory). A port that
// cannot be opened stays usable: its status reads 8 and every write fails.
void OpenPrinterPort();
void SetPrinterPort(PrinterPort* port);  // tests: a recording port; nullptr: the opened one
uint8_t PrinterStatusByte();
// A tested write: a failure ends the program with the run-time I/O error, terminal restored.
void PrinterWrite(std::string_view bytes);
void PrinterFlush();
// True, with its device and inode, when the port writes to a file on disk: that file must never
// be printed, or each line printed would be read back again.
bool PrinterFileIdentity(uint64_t& device, uint64_t& inode);
// Around the copies of one document (the main loop); EndDocument also runs on every way out.
void PrinterBeginDocument(const char* title);
void PrinterEndDocument();
void ClosePrinterPort();
