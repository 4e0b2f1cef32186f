// Standard input as a document: copied to a private temporary file that every way out removes.
#include "platform/standard_input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/platform_private.h"
#include "platform/session.h"

namespace {

// Fixed buffers, so that a signal handler can remove the copy without touching the heap.
char gDir[4096];
char gFile[4096];
pid_t gOwner = 0;  // a forked child must not remove its parent's copy

// The copy stops short of filling its file system: an endless input must not leave the rest of
// the machine without room. The reserve is 5 % of the file system, at most 100 MB.
constexpr int64_t kMaxReserveBytes = 100 * 1000 * 1000;
constexpr int64_t kReservePercent = 5;
// Free space is asked again after this much has been written, or sooner near the reserve.
constexpr int64_t kSpaceCheckBytes = 1 << 20;
// A copy that takes longer than this shows how far it has got, every progress interval.
constexpr long long kProgressDelayMs = 500;
constexpr long long kProgressIntervalMs = 250;

volatile sig_atomic_t gCopyInterrupted = 0;

void StopCopy(int) {
    gCopyInterrupted = 1;
}

std::string MegabytesText(int64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

// The free space of the copy's file system, and what must stay free there. False when the file
// system does not say.
bool FreeSpace(int fd, int64_t& free, int64_t& reserve) {
    struct statvfs fs;
    if (fstatvfs(fd, &fs) != 0 || fs.f_blocks == 0) return false;
    int64_t unit = static_cast<int64_t>(fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize);
    free = static_cast<int64_t>(fs.f_bavail) * unit;
    int64_t size = static_cast<int64_t>(fs.f_blocks) * unit;
    reserve = std::min(kMaxReserveBytes, size / 100 * kReservePercent);
    return true;
}

// "qspool: reading standard input: 12.3 MB" on a terminal's standard error, one line rewritten
// in place, as long copies show their progress.
class CopyProgress {
  public:
    CopyProgress() : shown_(isatty(STDERR_FILENO) != 0), start_(MonotonicMs()) {}
    void Update(int64_t size) {
        if (!shown_) return;
        long long now = MonotonicMs();
        if (now - start_ < kProgressDelayMs || now - last_ < kProgressIntervalMs) return;
        last_ = now;
        Write(size);
    }
    // The last figure stays on its own line, so that what follows starts on a new one.
    void Finish(int64_t size) {
        if (last_ < 0) return;
        Write(size);
        WriteStderr("\n", 1);
    }

  private:
    void Write(int64_t size) {
        std::string line = std::string("\r") + program_invocation_short_name +
                           ": reading standard input: " + MegabytesText(size) + "   ";
        WriteStderr(line.data(), line.size());
    }
    bool shown_;
    long long start_;
    long long last_ = -1;
};

// Waits until input can be read, Ctrl-C let through only while it waits: one that comes just
// before the wait still ends it at once. waitMask nullptr: Ctrl-C does not stop the copy.
void WaitForInput(int fd, const sigset_t* waitMask) {
    if (waitMask == nullptr) return;
    pollfd ready{fd, POLLIN, 0};
    ppoll(&ready, 1, nullptr, waitMask);
}

bool CopyAll(int from, int to, const sigset_t* waitMask, SpooledInput& result) {
    static char block[65536];
    constexpr auto kBlockBytes = static_cast<int64_t>(sizeof block);
    CopyProgress progress;
    // What may still be written before free space is asked again.
    int64_t allowance = 0;
    for (;;) {
        if (gCopyInterrupted != 0) {
            progress.Finish(result.Size);
            result.Interrupted = true;
            return true;
        }
        if (allowance < kBlockBytes) {
            int64_t free = 0;
            int64_t reserve = 0;
            if (FreeSpace(to, free, reserve)) {
                allowance = std::min(free - reserve, kSpaceCheckBytes);
                if (allowance < kBlockBytes) {
                    progress.Finish(result.Size);
                    // The private directory goes with the copy: name the one it was made in.
                    std::string base(gDir, std::strrchr(gDir, '/') - gDir);
                    result.Error = "stopped after " + MegabytesText(result.Size) + ": " + base +
                                   " is nearly full (" + MegabytesText(free) + " free)";
                    return false;
                }
            } else {
                allowance = kSpaceCheckBytes;
            }
        }
        WaitForInput(from, waitMask);
        if (gCopyInterrupted != 0) continue;
        ssize_t got = read(from, block, sizeof block);
        if (got == 0) {
            // The writer may have ended from the same Ctrl-C.
            result.Interrupted = gCopyInterrupted != 0;
            progress.Finish(result.Size);
            return true;
        }
        if (got < 0) {
            if (errno == EINTR) continue;
            progress.Finish(result.Size);
            result.Error = std::string("reading standard input: ") + std::strerror(errno);
            return false;
        }
        for (ssize_t done = 0; done < got;) {
            ssize_t put = write(to, block + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                progress.Finish(result.Size);
                result.Error = std::string("writing ") + gFile + ": " +
                               std::strerror(put < 0 ? errno : ENOSPC);
                return false;
            }
            done += put;
        }
        result.Size += got;
        allowance -= got;
        progress.Update(result.Size);
    }
}

// Ctrl-C or Ctrl-Backslash while a long input is read (or before the run makes them harmless) ends
// the program as usual, without leaving the copy behind.
void RemoveAndEnd(int sig) {
    RemoveSpooledInput();
    signal(sig, SIG_DFL);
    raise(sig);
}

void RemoveOnBreak(int sig) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    if (old.sa_handler != SIG_DFL) return;  // ignored, or handled by the program
    struct sigaction action {};
    action.sa_handler = RemoveAndEnd;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
}

// Keys now come from the user's terminal; without one, a key wait ends at once.
void ReopenInputOnTerminal() {
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    dup2(fd, STDIN_FILENO);  // dup2 clears close-on-exec for the copy
    close(fd);
}

}  // namespace

bool StandardInputIsDocumentSource() {
    struct stat st;
    if (fstat(STDIN_FILENO, &st) != 0) return false;
    return S_ISFIFO(st.st_mode) || S_ISREG(st.st_mode);
}

SpooledInput SpoolStandardInput() {
    SpooledInput result;
    // Named twice, it is the same document twice.
    if (gFile[0] != '\0') {
        struct stat st;
        result.Path = gFile;
        result.Size = stat(gFile, &st) == 0 ? st.st_size : 0;
        return result;
    }
    const char* tmp = std::getenv("TMPDIR");
    if (tmp == nullptr || tmp[0] != '/') tmp = "/tmp";
    int n = std::snprintf(gDir, sizeof gDir, "%s/qspool.XXXXXX", tmp);
    if (n < 0 || static_cast<size_t>(n) >= sizeof gDir || mkdtemp(gDir) == nullptr) {
        result.Error = std::string("cannot make a temporary directory in ") + tmp + ": " +
                       std::strerror(errno);
        gDir[0] = '\0';
        return result;
    }
    gOwner = getpid();
    std::atexit(RemoveSpooledInput);
    RemoveOnBreak(SIGQUIT);
    n = std::snprintf(gFile, sizeof gFile, "%s/%s", gDir, kStandardInputName);
    int fd = n < 0 || static_cast<size_t>(n) >= sizeof gFile
                 ? -1
                 : open(gFile, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        result.Error = std::string("creating ") + gFile + ": " + std::strerror(errno);
        RemoveSpooledInput();
        return result;
    }
    // Ctrl-C stops the copy, and the program asks what to do with what was read; where the
    // break is ignored (a background job) it stays so.
    struct sigaction oldInt {};
    sigaction(SIGINT, nullptr, &oldInt);
    bool stoppable = oldInt.sa_handler == SIG_DFL;
    sigset_t oldMask;
    sigset_t waitMask;
    if (stoppable) {
        struct sigaction stop {};
        stop.sa_handler = StopCopy;
        sigemptyset(&stop.sa_mask);
        sigaction(SIGINT, &stop, nullptr);
        sigset_t interrupt;
        sigemptyset(&interrupt);
        sigaddset(&interrupt, SIGINT);
        sigprocmask(SIG_BLOCK, &interrupt, &oldMask);
        waitMask = oldMask;
        sigdelset(&waitMask, SIGINT);
    }
    bool copied = CopyAll(STDIN_FILENO, fd, stoppable ? &waitMask : nullptr, result);
    if (stoppable) {
        // A second Ctrl-C still held ends the program once let through, without the copy.
        signal(SIGINT, SIG_DFL);
        RemoveOnBreak(SIGINT);
        sigprocmask(SIG_SETMASK, &oldMask, nullptr);
    }
    if (close(fd) != 0 && copied) {
        result.Error = std::string("writing ") + gFile + ": " + std::strerror(errno);
        copied = false;
    }
    ReopenInputOnTerminal();
    if (!copied) {
        RemoveSpooledInput();
        return result;
    }
    result.Path = gFile;
    return result;
}

void RemoveSpooledInput() {
    if (gOwner != getpid()) return;
    if (gFile[0] != '\0') unlink(gFile);
    if (gDir[0] != '\0') rmdir(gDir);
    gFile[0] = '\0';
    gDir[0] = '\0';
}
