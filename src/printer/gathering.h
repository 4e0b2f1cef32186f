// Output gathered for one write, so that printing to a file or a command costs no system call
// per line; a terminating signal may write it out (see the printer's exit hooks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class OutputGathering {
  public:
    // Adds the bytes (and CR LF) to what is gathered, writing it to `fd` first when they would
    // not fit and after them when it is full or older than the age limit. False when a write
    // failed.
    bool Add(int fd, const char* data, std::size_t n, bool lineEnd);
    // Writes out what is gathered; false when the write failed.
    bool Flush(int fd);
    // From a signal handler: only system calls that are safe there. Nothing while a write of it
    // is half done (it is stuck, or its progress unknown): false then.
    bool FlushFromSignal(int fd);

  private:
    std::unique_ptr<char[]> pending_ = std::make_unique<char[]>(kLimit);
    std::size_t pendingBytes_ = 0;
    long long oldestPendingMs_ = 0;
    static constexpr std::size_t kLimit = 64 * 1024;
};

// Writes all bytes to `fd`, going on after an interruption; false on failure.
bool WriteAll(int fd, const char* data, std::size_t n);
// True while the main loop changes gathered output: a terminating signal then leaves the ending
// to EndOnDeferredSignal. Async-signal safe.
bool GatheringBusyFromSignal();
// Page breaks handed to the printer that a failed write never delivered: pages the print loop
// counted that did not reach the printer.
int64_t UnsentPageBreaks();
