// Output gathered for one write, and the write that waits on the printer without blocking the
// keys.
#include "printer/gathering.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/clock.h"
#include "platform/deferred_end.h"
#include "platform/keyboard.h"
#include "platform/session.h"

namespace {

constexpr long long kMaxAgeMs = 50;
// The handler is asked at least this often while the printer takes nothing, so that the wait's
// time shows and keys still queued inside the terminal library are seen.
constexpr int kWaitSliceMs = 50;

// What a terminating signal may do with the gathered output.
volatile sig_atomic_t gChanging = 0;

int64_t gUnsentPageBreaks = 0;
int gLastWriteErrno = 0;

PrinterWaitHandler gWaitHandler = nullptr;
bool gEnding = false;
bool gGivenUp = false;
int gWaitDepth = 0;
bool gTakeOnly = false;

// Output a failed write did not deliver: its page breaks were counted as pages. Always false.
bool CountUnsent(const char* data, std::size_t n, int error) {
    gLastWriteErrno = error;
    gUnsentPageBreaks += std::count(data, data + n, '\f');
    return false;
}

using Change = PrinterBusy;

PrinterWaitAnswer CallHandler(PrinterWait& wait) {
    return gWaitHandler == nullptr ? PrinterWaitAnswer::Wait : gWaitHandler(wait);
}

}  // namespace

PrinterBusy::PrinterBusy() {
    gChanging = gChanging + 1;
}

PrinterBusy::~PrinterBusy() {
    gChanging = gChanging - 1;
    if (gChanging == 0) EndOnDeferredSignal();
}

void SetPrinterWaitHandler(PrinterWaitHandler handler) {
    gWaitHandler = handler;
}

void MarkPrinterEnding() {
    gEnding = true;
}

void PrinterRunEnding() {
    MarkPrinterEnding();
}

bool PrinterEnding() {
    return gEnding;
}

bool PrinterWaitGivenUp() {
    return gGivenUp;
}

void FlushWhatPrinterTakes(bool (*flush)()) {
    if (gWaitDepth > 0) return;  // that wait is already at it
    gTakeOnly = true;
    flush();
    gTakeOnly = false;
}

bool PrinterWaitInProgress() {
    return gWaitDepth > 0;
}

int LastWriteErrno() {
    return gLastWriteErrno;
}

WaitEnd AwaitDescriptor(int fd, const DescriptorWait& how, bool mayLeave) {
    if (gGivenUp) return WaitEnd::GivenUp;
    ++gWaitDepth;
    PrinterWait wait;
    wait.what = how.what;
    wait.sinceMs = MonotonicMs();
    wait.limitMs = kEndWaitMs;
    WaitEnd end = WaitEnd::Ready;
    for (;;) {
        wait.ending = gEnding;
        PrinterWaitAnswer answer = CallHandler(wait);
        if (answer == PrinterWaitAnswer::Stop) {
            end = WaitEnd::GivenUp;
            break;
        }
        if (answer == PrinterWaitAnswer::Later && mayLeave && !gEnding) {
            end = WaitEnd::Left;
            break;
        }
        // Without a handler at the end of the run, nobody can stop the wait but the clock.
        if (wait.ending && MonotonicMs() - wait.sinceMs >= wait.limitMs) {
            end = WaitEnd::GivenUp;
            break;
        }
        if (how.finished != nullptr && how.finished(how.context)) break;
        pollfd fds[3];
        int count = 0;
        fds[count++] = {fd, POLLOUT, 0};  // a negative descriptor is passed over
        int other = how.other != nullptr && how.drain != nullptr ? how.other(how.context) : -1;
        int otherAt = -1;
        if (other >= 0) {
            otherAt = count;
            fds[count++] = {other, POLLIN, 0};
        }
        // A key ends the slice at once, so that the handler answers it without delay; one already
        // queued waits for the handler, and polling for more would only spin.
        if (int keys = KeyWaitDescriptor(); keys >= 0 && !KeyPressed()) {
            fds[count++] = {keys, POLLIN, 0};
        }
        int ready = poll(fds, static_cast<nfds_t>(count), kWaitSliceMs);
        if (ready < 0 && errno != EINTR) break;  // the write that follows tells what failed
        if (otherAt >= 0 && fds[otherAt].revents != 0) how.drain(how.context);
        if (fd >= 0 && fds[0].revents != 0) break;  // writable, or failed: the write tells which
    }
    wait.done = true;
    CallHandler(wait);
    --gWaitDepth;
    if (end == WaitEnd::GivenUp) gGivenUp = true;
    return end;
}

bool WriteAll(int fd, const char* data, std::size_t n, const DescriptorWait& wait,
              std::size_t* leftOver) {
    if (leftOver != nullptr) *leftOver = 0;
    if (fd < 0) return CountUnsent(data, n, EBADF);
    while (n > 0) {
        ssize_t done = write(fd, data, n);
        if (done < 0 && errno == EINTR) continue;
        if (done < 0 && errno == EAGAIN) {
            WaitEnd end = AwaitDescriptor(fd, wait, leftOver != nullptr);
            if (end == WaitEnd::GivenUp) return CountUnsent(data, n, ECANCELED);
            if (end == WaitEnd::Left) {
                *leftOver = n;
                return true;
            }
            continue;
        }
        if (done <= 0) return CountUnsent(data, n, done < 0 ? errno : EIO);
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

bool OutputGathering::MakeRoom(int fd, std::size_t total) {
    while (pendingBytes_ + total > kLimit) {
        if (!Flush(fd)) return false;
        if (sentBytes_ > 0) {
            // What was written goes; the rest moves to the front (a flush that waits reads the
            // counts again after its wait).
            Change change;
            std::memmove(pending_.data(), pending_.data() + sentBytes_, pendingBytes_ - sentBytes_);
            pendingBytes_ -= sentBytes_;
            sentBytes_ = 0;
        }
        if (pendingBytes_ + total <= kLimit) break;
        // The flush left it gathered (inside another wait): wait here for room, unless the run
        // goes on without the printer for now.
        WaitEnd end = AwaitDescriptor(fd, wait_, true);
        if (end == WaitEnd::GivenUp) {
            gLastWriteErrno = ECANCELED;
            return false;
        }
        if (end == WaitEnd::Left) {
            Change change;
            pending_.resize(pendingBytes_ + total);
            break;
        }
    }
    return true;
}

bool OutputGathering::Add(int fd, const char* data, std::size_t n, bool lineEnd) {
    std::size_t total = n + (lineEnd ? 2 : 0);
    if (total > kLimit) {
        // More than the buffer holds (a line is never this long): gathered piece by piece.
        constexpr std::size_t kPiece = kLimit / 2;
        for (; n > kPiece; data += kPiece, n -= kPiece) {
            if (!Add(fd, data, kPiece, false))
                return CountUnsent(data + kPiece, n - kPiece, gLastWriteErrno);
        }
        return Add(fd, data, n, lineEnd);
    }
    if (!MakeRoom(fd, total)) return CountUnsent(data, n, gLastWriteErrno);
    // The print loop's clock reading of this line: writes take none of their own.
    long long now = LastMonotonicMs();
    if (pendingBytes_ == 0) oldestPendingMs_ = now;
    {
        Change change;
        std::memcpy(pending_.data() + pendingBytes_, data, n);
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
    if (fd < 0 && pendingBytes_ > sentBytes_) {
        bool ok = CountUnsent(pending_.data() + sentBytes_, pendingBytes_ - sentBytes_, EBADF);
        Change change;
        pendingBytes_ = sentBytes_ = 0;
        return ok;
    }
    // The counts are read again after every wait: a command key run meanwhile may have written
    // some of it, or all.
    while (sentBytes_ < pendingBytes_) {
        ssize_t done;
        int error;
        {
            // A terminating signal waits until the count tells what the write took.
            Change change;
            done = write(fd, pending_.data() + sentBytes_, pendingBytes_ - sentBytes_);
            error = errno;
            if (done > 0) sentBytes_ += static_cast<std::size_t>(done);
        }
        if (done > 0 || (done < 0 && error == EINTR)) continue;
        if (done < 0 && error == EAGAIN) {
            // The rest stays gathered: a pause must not wait on the printer, and a wait on it
            // already runs further out (except at the end, when that one never resumes).
            if (gTakeOnly || (gWaitDepth > 0 && !gEnding)) return true;
            WaitEnd end = AwaitDescriptor(fd, wait_, true);
            if (end == WaitEnd::Ready) continue;
            if (end == WaitEnd::Left) return true;
            error = ECANCELED;
        }
        bool ok = CountUnsent(pending_.data() + sentBytes_, pendingBytes_ - sentBytes_,
                              done < 0 ? error : EIO);
        Change change;
        pendingBytes_ = sentBytes_ = 0;
        return ok;
    }
    Change change;
    pendingBytes_ = sentBytes_ = 0;
    return true;
}

// The buffer is not changing (the caller checked GatheringBusyFromSignal).
bool OutputGathering::FlushFromSignal(int fd) {
    if (fd < 0) return false;
    const char* data = pending_.data() + sentBytes_;
    std::size_t left = pendingBytes_ - sentBytes_;
    while (left > 0) {
        ssize_t done = write(fd, data, left);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) break;  // a full pipe included: the ending must not wait on it
        data += done;
        left -= static_cast<std::size_t>(done);
    }
    return true;
}
