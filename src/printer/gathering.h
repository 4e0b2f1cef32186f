// Output gathered for one write, so that printing to a file or a command costs no system call
// per line; a terminating signal may write it out (see the printer's exit hooks). Writes never
// block: while the descriptor takes nothing more, the printer's wait handler keeps the keys
// answering (AwaitDescriptor).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// What a write does while its descriptor takes nothing more.
struct DescriptorWait {
    // Where the program waits, for the screen.
    const char* what = "Waiting for the printer to take its input";
    // Another descriptor served meanwhile (a command's standard error): `other` gives it (-1 for
    // none; asked each time, since it may close), `drain` reads what it has.
    int (*other)(void* context) = nullptr;
    void (*drain)(void* context) = nullptr;
    // For a wait on something other than the descriptor (a command's end): true once it is over.
    bool (*finished)(void* context) = nullptr;
    void* context = nullptr;
};

class OutputGathering {
  public:
    // Adds the bytes (and CR LF) to what is gathered, writing it to `fd` first when they would
    // not fit and after them when it is full or older than the age limit. False when a write
    // failed.
    bool Add(int fd, const char* data, std::size_t n, bool lineEnd);
    // Writes out what is gathered; false when the write failed. Inside a wait on the printer
    // (a command key run from it), or told by the wait handler to go on, it leaves what the
    // printer does not take at once gathered, except while the run ends.
    bool Flush(int fd);
    // From a signal handler: only system calls that are safe there, and only what the
    // descriptor takes at once; false without a descriptor.
    bool FlushFromSignal(int fd);
    void SetWait(const DescriptorWait& wait) { wait_ = wait; }
    bool Empty() const { return pendingBytes_ == sentBytes_; }
    const DescriptorWait& Wait() const { return wait_; }

  private:
    // Room for `total` more bytes, writing and waiting as needed; false when a write failed.
    bool MakeRoom(int fd, std::size_t total);

    // Grows past kLimit only while the run goes on without a printer that takes nothing (a few
    // control bytes, a form feed).
    std::vector<char> pending_ = std::vector<char>(kLimit);
    std::size_t pendingBytes_ = 0;
    // Of the pending bytes, those already written: a flush that waited on the printer may be
    // taken up again by another (a command key that writes), which goes on from here.
    std::size_t sentBytes_ = 0;
    long long oldestPendingMs_ = 0;
    DescriptorWait wait_;
    static constexpr std::size_t kLimit = 64 * 1024;
};

// Writes all bytes to `fd`, going on after an interruption and waiting (AwaitDescriptor) while it
// takes nothing; false on failure, with LastWriteErrno saying why.
// With `leftOver`, a wait the handler leaves (output switched to the screen) ends the write with
// true and the count of bytes not written there.
bool WriteAll(int fd, const char* data, std::size_t n, const DescriptorWait& wait = {},
              std::size_t* leftOver = nullptr);
// The errno of the last failed write; ECANCELED when a wait on the printer was given up.
int LastWriteErrno();
// How a wait on the printer ended.
enum class WaitEnd { Ready, Left, GivenUp };
// Waits until `fd` takes more output (or has failed: the next write tells), or until
// `wait.finished` says so with `fd` -1, polling it and the keyboard together and calling the
// printer's wait handler meanwhile. Left only with `mayLeave`, when the handler says to go on
// without the printer for now; GivenUp when the user stopped the wait, or the run is ending and
// the printer took nothing for the end's time limit.
WaitEnd AwaitDescriptor(int fd, const DescriptorWait& wait, bool mayLeave = false);
// While the run ends every wait on the printer is bounded (kEndWaitMs without progress).
void MarkPrinterEnding();
bool PrinterEnding();
// True once a wait was given up: later writes fail at once instead of waiting again.
bool PrinterWaitGivenUp();
// True while a wait on the printer runs.
bool PrinterWaitInProgress();
// Runs `flush` so that it writes what the printer takes at once and leaves the rest gathered: a
// pause or a key wait must not wait on the printer (nor its window's key go to a command). Nothing
// while a wait on the printer runs, which is at it already.
void FlushWhatPrinterTakes(bool (*flush)());
// True while the main loop changes gathered output: a terminating signal then leaves the ending
// to EndOnDeferredSignal. Async-signal safe.
bool GatheringBusyFromSignal();
// Marks a change of the printer's state (gathered output, a CUPS job under way); a terminating
// signal that came meanwhile ends the program once the outermost one is over.
struct PrinterBusy {
    PrinterBusy();
    ~PrinterBusy();
    PrinterBusy(const PrinterBusy&) = delete;
    PrinterBusy& operator=(const PrinterBusy&) = delete;
};

// How long the end of the run waits for a printer that takes nothing more, or a command that does
// not end.
inline constexpr int kEndWaitMs = 30000;

// Page breaks handed to the printer that a failed write never delivered: pages the print loop
// counted that did not reach the printer.
int64_t UnsentPageBreaks();

// A wait on the printer (a full pipe, a slow device, a command that has not ended), as the wait
// handler sees it.
struct PrinterWait {
    const char* what = "";  // where it waits, for the screen
    long long sinceMs = 0;  // MonotonicMs when it began
    bool ending = false;    // the run is ending: the wait is bounded and may be stopped
    int limitMs = 0;        // when ending: how long it lasts at most
    bool done = false;      // the wait is over: the handler takes away what it showed
};
// What the wait handler answers: wait on; leave the output gathered and go on for now (output
// switched to the screen, the document aborted); or stop (the write fails, a command is stopped).
enum class PrinterWaitAnswer { Wait, Later, Stop };
// Called when a wait on the printer begins, at least every 50 ms while it lasts and at once when
// a key is typed, and once more when it is over (its answer then not asked). Without a handler
// only the end of the run's limit ends a wait.
using PrinterWaitHandler = PrinterWaitAnswer (*)(const PrinterWait& wait);
void SetPrinterWaitHandler(PrinterWaitHandler handler);
// The run ends from now on (a confirmed quit): every wait on the printer is bounded.
void PrinterRunEnding();
