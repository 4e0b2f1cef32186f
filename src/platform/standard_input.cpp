// Standard input as a document: copied to a private temporary file that every way out removes.
#include "platform/standard_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Fixed buffers, so that a signal handler can remove the copy without touching the heap.
char gDir[4096];
char gFile[4096];
pid_t gOwner = 0;  // a forked child must not remove its parent's copy

bool CopyAll(int from, int to, int64_t& size, std::string& error) {
    char block[65536];
    for (;;) {
        ssize_t got = read(from, block, sizeof block);
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            error = std::string("reading standard input: ") + std::strerror(errno);
            return false;
        }
        for (ssize_t done = 0; done < got;) {
            ssize_t put = write(to, block + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                error = std::string("writing ") + gFile + ": " +
                        std::strerror(put < 0 ? errno : ENOSPC);
                return false;
            }
            done += put;
        }
        size += got;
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
    RemoveOnBreak(SIGINT);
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
    bool copied = CopyAll(STDIN_FILENO, fd, result.Size, result.Error);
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
