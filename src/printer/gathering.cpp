// Output gathered for one write.
#include "printer/gathering.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/clock.h"
#include "platform/session.h"
#include "printer/printer_port.h"

namespace {

constexpr long long kMaxAgeMs = 50;

// What a terminating signal may do with the gathered output.
volatile sig_atomic_t gChanging = 0;
volatile sig_atomic_t gWriting = 0;

int64_t gUnsentPageBreaks = 0;

// Output a failed write did not deliver: its page breaks were counted as pages. Always false.
bool CountUnsent(const char* data, std::size_t n) {
    gUnsentPageBreaks += std::count(data, data + n, '\f');
    return false;
}

// Marks a change of the gathered output; a signal that came meanwhile ends the program after it.
struct Change {
    Change() { gChanging = 1; }
    ~Change() {
        gChanging = 0;
        EndOnDeferredSignal();
    }
};

}  // namespace

bool WriteAll(int fd, const char* data, std::size_t n) {
    if (fd < 0) return CountUnsent(data, n);
    while (n > 0) {
        ssize_t done = write(fd, data, n);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return CountUnsent(data, n);
        data += done;
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

int64_t UnsentPageBreaks() {
    return gUnsentPageBreaks;
}

bool GatheringBusyFromSignal() {
    return gChanging != 0;
}

bool OutputGathering::Add(int fd, const char* data, std::size_t n, bool lineEnd) {
    std::size_t total = n + (lineEnd ? 2 : 0);
    if (pendingBytes_ + total > kLimit && !Flush(fd)) return CountUnsent(data, n);
    if (total > kLimit) {
        // More than the buffer holds: straight out (a line is never this long).
        return WriteAll(fd, data, n) && (!lineEnd || WriteAll(fd, "\r\n", 2));
    }
    // The print loop's clock reading of this line: writes take none of their own.
    long long now = LastMonotonicMs();
    if (pendingBytes_ == 0) oldestPendingMs_ = now;
    {
        Change change;
        std::memcpy(pending_.get() + pendingBytes_, data, n);
        pendingBytes_ += n;
        if (lineEnd) {
            pending_[pendingBytes_++] = '\r';
            pending_[pendingBytes_++] = '\n';
        }
    }
    if (pendingBytes_ >= kLimit || now - oldestPendingMs_ > kMaxAgeMs) return Flush(fd);
    return true;
}

bool OutputGathering::Flush(int fd) {
    if (pendingBytes_ == 0) return true;
    gWriting = 1;
    bool ok = WriteAll(fd, pending_.get(), pendingBytes_);
    {
        Change change;
        pendingBytes_ = 0;
        gWriting = 0;
    }
    return ok;
}

// The buffer is not changing (the caller checked GatheringBusyFromSignal).
bool OutputGathering::FlushFromSignal(int fd) {
    if (gWriting != 0 || fd < 0) return false;
    const char* data = pending_.get();
    std::size_t left = pendingBytes_;
    while (left > 0) {
        ssize_t done = write(fd, data, left);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) break;
        data += done;
        left -= static_cast<std::size_t>(done);
    }
    return true;
}
