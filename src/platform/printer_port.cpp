// The printer port on Linux: a file, a printer device or a shell command standing for LPT1.
#include "platform/printer_port.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/cups_printer.h"
#include "platform/environment.h"
#include "platform/platform_private.h"
#include "platform/printer_status.h"
#include "platform/session.h"

namespace {

constexpr std::size_t kBufferLimit = 64 * 1024;
constexpr long long kMaxBufferAgeMs = 50;
// At the end a spooler usually confirms its last job within a second: only a longer wait gets
// a line of its own, and none lasts longer than this.
constexpr int kQuietJobWaitMs = 1500;
constexpr int kJobWaitMs = 30000;
// A status that can change (a device, a simulated panel) is asked at most this often; between
// two queries the last answer stands, so the sensor costs no system call per line.
constexpr long long kStatusReuseMs = 20;

enum class PortKind { File, Device, Command };

int64_t gUnsentPageBreaks = 0;

// Output a failed write did not deliver: its page breaks were counted as pages. Always false.
bool CountUnsent(const char* data, std::size_t n) {
    gUnsentPageBreaks += std::count(data, data + n, '\f');
    return false;
}

// What a terminating signal may do with the gathered output (see PrinterFlushFromSignal).
volatile sig_atomic_t gBufferChanging = 0;
volatile sig_atomic_t gWriting = 0;

// Marks a change of the gathered output; a signal that came meanwhile ends the program after it.
struct BufferChange {
    BufferChange() { gBufferChanging = 1; }
    ~BufferChange() {
        gBufferChanging = 0;
        EndOnDeferredSignal();
    }
};

// One port for all three kinds. Files and commands gather writes so that printing does not
// cost a system call per line; a device writes through, so its status stays meaningful.
class SystemPort : public PrinterPort {
  public:
    // `panel`: the simulated printer panel's file name, or empty.
    SystemPort(PortKind kind, std::string name, std::string panel)
        : kind_(kind), name_(std::move(name)), panel_(std::move(panel)) {}

    void Open();
    uint8_t Status() override;
    bool Write(const char* data, std::size_t n) override;
    bool WriteLine(std::string_view line) override;
    bool Flush() override;
    int RuntimeErrorCode() const override { return kind_ == PortKind::File ? 101 : 160; }
    const char* FailureReason() const override {
        return kind_ == PortKind::File ? "Disk write error" : "Device write fault";
    }
    const char* DeviceName() const override { return name_.c_str(); }
    bool FileIdentity(uint64_t& device, uint64_t& inode) const override;
    // Flushes, closes and, for a command, waits for it: a command that fails counts as a
    // failed write, since its output may not have reached the printer.
    bool Close();
    void FlushFromSignal();
    bool IsOpen() const { return fd_ >= 0; }
    std::string FailureDetail() override;
    bool TryLock() override;
    void Unlock() override;
    // Why the last open failed ("reason (name)"), empty when it is open.
    std::string OpenFailure() const;

  private:
    bool WriteOut(const char* data, std::size_t n);
    void OpenDevice();
    void OpenFile();
    void StartCommand();
    uint8_t QueryStatus();

    PortKind kind_;
    std::string name_;
    std::string panel_;
    uint8_t status_ = 0;
    bool statusValid_ = false;
    long long statusAtMs_ = 0;
    int fd_ = -1;
    pid_t child_ = -1;
    bool usbPrinter_ = false;
    bool Gather(const char* data, std::size_t n, bool lineEnd);

    // Output gathered for one write: at most kBufferLimit bytes.
    std::unique_ptr<char[]> pending_ = std::make_unique<char[]>(kBufferLimit);
    std::size_t pendingBytes_ = 0;
    long long oldestPendingMs_ = 0;
    int openErrno_ = 0;
    // A command's standard error (its last bytes) and how it ended.
    int errFd_ = -1;
    std::string errText_;
    int waitStatus_ = -1;
    bool locked_ = false;
    void ReadErrors(int waitMs);
    void WaitForCommand(int limitMs);
};

// Keeps the end of what the command wrote to its standard error, reading what is there (and
// waiting up to waitMs for its end).
void SystemPort::ReadErrors(int waitMs) {
    constexpr std::size_t kKeep = 4096;
    long long until = MonotonicMs() + waitMs;
    while (errFd_ >= 0) {
        char chunk[1024];
        ssize_t got = read(errFd_, chunk, sizeof chunk);
        if (got > 0) {
            errText_.append(chunk, static_cast<std::size_t>(got));
            if (errText_.size() > kKeep) errText_.erase(0, errText_.size() - kKeep);
            continue;
        }
        if (got == 0) {
            close(errFd_);
            errFd_ = -1;
            break;
        }
        if (errno == EINTR) continue;
        long long left = until - MonotonicMs();
        if (errno != EAGAIN || left <= 0) break;
        pollfd p{errFd_, POLLIN, 0};
        poll(&p, 1, static_cast<int>(left));
    }
}

// Reaps the command if it ends within limitMs (a negative limit waits for ever).
void SystemPort::WaitForCommand(int limitMs) {
    if (child_ <= 0) return;
    long long until = MonotonicMs() + limitMs;
    for (;;) {
        int status = 0;
        pid_t done = waitpid(child_, &status, limitMs < 0 ? 0 : WNOHANG);
        if (done == child_) {
            waitStatus_ = status;
            child_ = -1;
            return;
        }
        if (done < 0 && errno != EINTR) {
            child_ = -1;
            return;
        }
        if (limitMs >= 0 && MonotonicMs() >= until) return;
        if (done == 0) poll(nullptr, 0, 10);
    }
}

std::string SystemPort::FailureDetail() {
    if (kind_ != PortKind::Command) return {};
    if (fd_ >= 0) {
        close(fd_);  // the command sees the end of its input
        fd_ = -1;
    }
    WaitForCommand(2000);
    ReadErrors(200);
    std::string detail;
    if (waitStatus_ >= 0 && WIFEXITED(waitStatus_)) {
        detail = ": exit status " + std::to_string(WEXITSTATUS(waitStatus_));
    } else if (waitStatus_ >= 0 && WIFSIGNALED(waitStatus_)) {
        detail = ": ended by signal " + std::to_string(WTERMSIG(waitStatus_));
    }
    std::string text = errText_;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::size_t lineStart = text.find_last_of('\n');
    if (lineStart != std::string::npos) text.erase(0, lineStart + 1);
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    }
    if (!text.empty()) detail += ": " + text;
    return detail;
}

std::string SystemPort::OpenFailure() const {
    if (fd_ >= 0) return {};
    const char* shown = kind_ == PortKind::Command ? name_.c_str() + 1 : name_.c_str();
    return std::string(std::strerror(openErrno_ != 0 ? openErrno_ : EIO)) + " (" + shown + ")";
}

bool SystemPort::TryLock() {
    // A command's destination is unknown to us; it queues what it gets itself.
    if (locked_ || fd_ < 0 || kind_ == PortKind::Command) return true;
    int rc;
    do {
        rc = flock(fd_, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        locked_ = true;
        return true;
    }
    // Only another holder is a reason to wait; a file system without locks prints as before.
    return errno != EWOULDBLOCK;
}

void SystemPort::Unlock() {
    if (!locked_) return;
    locked_ = false;
    if (fd_ >= 0) flock(fd_, LOCK_UN);
}

void SystemPort::Open() {
    openErrno_ = 0;
    locked_ = false;
    switch (kind_) {
        case PortKind::Device:
            OpenDevice();
            break;
        case PortKind::File:
            OpenFile();
            break;
        case PortKind::Command:
            StartCommand();
            break;
    }
    if (fd_ < 0 && openErrno_ == 0) openErrno_ = errno;
}

void SystemPort::OpenDevice() {
    do {
        fd_ = open(name_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd_ < 0 && errno == EINTR);
    std::string real = name_;
    if (char* resolved = realpath(name_.c_str(), nullptr)) {
        real = resolved;
        std::free(resolved);
    }
    usbPrinter_ = real.starts_with("/dev/usb/") || name_.starts_with("/dev/usb/");
}

void SystemPort::OpenFile() {
    // Non-blocking open, so that a FIFO without a reader fails instead of hanging start-up.
    do {
        fd_ = open(name_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                   0644);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ >= 0) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
}

void SystemPort::StartCommand() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    // The command's complaints belong in the run-time error line, not on the spooler's screen.
    int errors[2];
    if (pipe2(errors, O_CLOEXEC) != 0) {
        close(ends[0]);
        close(ends[1]);
        return;
    }
    pid_t pid = fork();
    if (pid < 0) {
        close(ends[0]);
        close(ends[1]);
        close(errors[0]);
        close(errors[1]);
        return;
    }
    if (pid == 0) {
        // Ignored signals stay ignored across exec; the command gets ordinary ones.
        signal(SIGPIPE, SIG_DFL);
        signal(SIGINT, SIG_DFL);
        signal(SIGQUIT, SIG_DFL);
        signal(SIGXFSZ, SIG_DFL);
        dup2(ends[0], STDIN_FILENO);
        // Chatter such as a queue's job number would land on the spooler's screen.
        int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) dup2(devNull, STDOUT_FILENO);
        dup2(errors[1], STDERR_FILENO);
        execl("/bin/sh", "sh", "-c", name_.c_str() + 1, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[0]);
    close(errors[1]);
    fcntl(errors[0], F_SETFL, fcntl(errors[0], F_GETFL) | O_NONBLOCK);
    errFd_ = errors[0];
    fd_ = ends[1];
    child_ = pid;
}

bool SystemPort::FileIdentity(uint64_t& device, uint64_t& inode) const {
    if (kind_ == PortKind::Command) return false;
    struct stat st;
    if (fd_ >= 0 ? fstat(fd_, &st) != 0 : stat(name_.c_str(), &st) != 0) return false;
    device = static_cast<uint64_t>(st.st_dev);
    inode = static_cast<uint64_t>(st.st_ino);
    return true;
}

uint8_t SystemPort::Status() {
    // A file or a command always reads ready: nothing to ask, nothing to flush.
    if (panel_.empty() && fd_ >= 0 && kind_ != PortKind::Device) return kPrinterNoStatus;
    long long now = MonotonicMs();
    if (statusValid_ && now - statusAtMs_ < kStatusReuseMs) return status_;
    status_ = QueryStatus();
    statusValid_ = true;
    statusAtMs_ = now;
    return status_;
}

uint8_t SystemPort::QueryStatus() {
    if (!panel_.empty()) {
        // Non-blocking, so that a FIFO without a writer cannot hang the status read; anything
        // but a regular file counts as a missing panel.
        int fd = open(panel_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) return kPrinterIoErrorStatus;
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(fd);
            return kPrinterIoErrorStatus;
        }
        char text[64];
        ssize_t got;
        do {
            got = read(fd, text, sizeof text);
        } while (got < 0 && errno == EINTR);
        close(fd);
        if (got < 0) return kPrinterIoErrorStatus;
        return StatusFromPanelText(std::string_view(text, static_cast<std::size_t>(got)));
    }
    if (fd_ < 0) return kPrinterIoErrorStatus;
    // The device's answer is only meaningful once everything sent so far has reached it.
    if (!Flush()) return kPrinterIoErrorStatus;
    int raw = 0;
    if (ioctl(fd_, LPGETSTATUS, &raw) != 0) return kPrinterNoStatus;
    return BiosStatusFromLpStatus(raw, usbPrinter_);
}

bool SystemPort::WriteOut(const char* data, std::size_t n) {
    if (fd_ < 0) return CountUnsent(data, n);
    while (n > 0) {
        ssize_t done = write(fd_, data, n);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return CountUnsent(data, n);
        data += done;
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

// Adds the bytes (and CR LF) to the gathered output, sending it first when they would not fit
// and after them when it is full or older than kMaxBufferAgeMs.
bool SystemPort::Gather(const char* data, std::size_t n, bool lineEnd) {
    std::size_t total = n + (lineEnd ? 2 : 0);
    if (pendingBytes_ + total > kBufferLimit && !Flush()) return CountUnsent(data, n);
    if (total > kBufferLimit) {
        // More than the buffer holds: straight out (a line is never this long).
        return WriteOut(data, n) && (!lineEnd || WriteOut("\r\n", 2));
    }
    // The print loop's clock reading of this line: writes take none of their own.
    long long now = LastMonotonicMs();
    if (pendingBytes_ == 0) oldestPendingMs_ = now;
    {
        BufferChange change;
        std::memcpy(pending_.get() + pendingBytes_, data, n);
        pendingBytes_ += n;
        if (lineEnd) {
            pending_[pendingBytes_++] = '\r';
            pending_[pendingBytes_++] = '\n';
        }
    }
    if (pendingBytes_ >= kBufferLimit || now - oldestPendingMs_ > kMaxBufferAgeMs) return Flush();
    return true;
}

bool SystemPort::Write(const char* data, std::size_t n) {
    if (fd_ < 0) return false;
    if (kind_ == PortKind::Device) return WriteOut(data, n);
    return Gather(data, n, false);
}

bool SystemPort::WriteLine(std::string_view line) {
    if (fd_ < 0) return false;
    if (kind_ == PortKind::Device) return PrinterPort::WriteLine(line);
    // Gathered straight from the caller's line: no copy of its own on the way.
    return Gather(line.data(), line.size(), true);
}

bool SystemPort::Flush() {
    // A command that writes much to its standard error must not block on it.
    if (errFd_ >= 0) ReadErrors(0);
    if (pendingBytes_ == 0) return true;
    gWriting = 1;
    bool ok = WriteOut(pending_.get(), pendingBytes_);
    {
        BufferChange change;
        pendingBytes_ = 0;
        gWriting = 0;
    }
    return ok;
}

// Only system calls that are safe in a signal handler: the buffer is not changing (checked by
// the caller) and no write of it is half done.
void SystemPort::FlushFromSignal() {
    if (gWriting != 0 || fd_ < 0) return;
    const char* data = pending_.get();
    std::size_t left = pendingBytes_;
    while (left > 0) {
        ssize_t done = write(fd_, data, left);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) break;
        data += done;
        left -= static_cast<std::size_t>(done);
    }
    // A command sees the end of its input and finishes the printout on its own.
    if (kind_ == PortKind::Command) close(fd_);
}

bool SystemPort::Close() {
    bool ok = Flush();
    if (fd_ >= 0) {
        if (close(fd_) != 0 && kind_ == PortKind::File) ok = false;
        fd_ = -1;
        locked_ = false;
    }
    if (child_ > 0) {
        WaitForCommand(-1);
        if (waitStatus_ < 0 || !WIFEXITED(waitStatus_) || WEXITSTATUS(waitStatus_) != 0) ok = false;
    }
    return ok;
}

PrinterPort* gOpened = nullptr;              // never destroyed by exit(): no flush may run after it
SystemPort* volatile gSignalPort = nullptr;  // gOpened when it is a SystemPort

PrinterPort* gOverride = nullptr;
bool gInDocument = false;

PrinterPort& ActivePort() {
    if (gOverride != nullptr) return *gOverride;
    if (gOpened == nullptr) gOpened = new SystemPort(PortKind::File, "LPT1", "");  // never opened
    return *gOpened;
}

// The opened port's last flush; a file, device or command is also closed and waited for.
bool FinishOpenedPort() {
    gSignalPort = nullptr;
    if (auto* system = dynamic_cast<SystemPort*>(gOpened)) return system->Close();
    gOpened->EndDocument();  // stray bytes outside a document make their own job
    return gOpened->Flush();
}

[[noreturn]] void FailPrinter(PrinterPort& port) {
    std::string reason = port.FailureReason();
    reason += " (";
    reason += port.DeviceName();
    reason += ")";
    reason += port.FailureDetail();
    RuntimeError(port.RuntimeErrorCode(), reason);
}

}  // namespace

bool PrinterPort::WriteLine(std::string_view line) {
    static std::string out;  // kept so that a line allocates nothing
    out.assign(line);
    out += "\r\n";
    return Write(out.data(), out.size());
}

void OpenPrinterPort() {
    if (gOpened != nullptr) {
        FinishOpenedPort();
        delete gOpened;
        gOpened = nullptr;
    }
    std::string name = EnvironmentValue("QSPOOL_LPT1");
    if (name.starts_with("cups:")) {
        gOpened = OpenCupsPrinter(std::string_view(name).substr(5));
        return;
    }
    PortKind kind = PortKind::File;
    if (name.empty()) {
        name = "LPT1.PRN";
    } else if (name[0] == '|') {
        kind = PortKind::Command;
    } else {
        struct stat st;
        if (stat(name.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) kind = PortKind::Device;
    }
    auto* port = new SystemPort(kind, name, EnvironmentValue("QSPOOL_LPT1_STATUS"));
    port->Open();
    gOpened = port;
    gSignalPort = port;
}

void SetPrinterPort(PrinterPort* port) {
    gOverride = port;
}

uint8_t PrinterStatusByte() {
    // Each port flushes before a query whose answer depends on what was sent.
    return ActivePort().Status();
}

void PrinterWrite(std::string_view bytes) {
    PrinterPort& port = ActivePort();
    if (!port.Write(bytes.data(), bytes.size())) FailPrinter(port);
}

void PrinterWriteControl(std::string_view bytes) {
    PrinterPort& port = ActivePort();
    if (!port.WriteControl(bytes.data(), bytes.size())) FailPrinter(port);
}

void PrinterDocumentLayout(const DocumentLayout& layout) {
    ActivePort().SetDocumentLayout(layout);
}

void PrinterWriteLine(std::string_view line) {
    PrinterPort& port = ActivePort();
    if (!port.WriteLine(line)) FailPrinter(port);
}

void PrinterFlush() {
    PrinterPort& port = ActivePort();
    if (!port.Flush()) FailPrinter(port);
}

bool PrinterFileIdentity(uint64_t& device, uint64_t& inode) {
    return ActivePort().FileIdentity(device, inode);
}

std::string PrinterOpenFailure() {
    if (gOverride != nullptr) return {};
    auto* system = dynamic_cast<SystemPort*>(gOpened);
    return system != nullptr ? system->OpenFailure() : std::string();
}

void RetryPrinterOpen() {
    if (gOverride != nullptr) return;
    auto* system = dynamic_cast<SystemPort*>(gOpened);
    if (system != nullptr && !system->IsOpen()) system->Open();
}

void FailPrinterWrite() {
    FailPrinter(ActivePort());
}

void PrinterBeginDocument(const char* title) {
    gInDocument = true;
    ActivePort().BeginDocument(title);
}

void PrinterEndDocument() {
    if (!gInDocument) return;
    gInDocument = false;
    PrinterPort& port = ActivePort();
    port.EndDocument();
    if (!port.Flush()) FailPrinter(port);
    port.Unlock();
}

bool TryLockPrinter() {
    return ActivePort().TryLock();
}

std::string PrinterDeviceName() {
    return ActivePort().DeviceName();
}

void ClosePrinterPort() {
    PrinterEndDocument();
    if (gOpened == nullptr) return;
    if (!FinishOpenedPort()) FailPrinter(*gOpened);
}

namespace {
int gRefusedJobs = 0;
}  // namespace

int64_t UnsentPageBreaks() {
    return gUnsentPageBreaks;
}

int RefusedPrinterJobs() {
    return gRefusedJobs;
}

bool ConfirmPrinterJobs() {
    if (gOpened == nullptr) return true;
    PrinterPort& port = *gOpened;
    std::vector<std::string> refused;
    port.AwaitJobs(kQuietJobWaitMs, refused);
    auto jobs = [](int n) { return std::to_string(n) + (n == 1 ? " job" : " jobs"); };
    if (int left = port.UnconfirmedJobs(); left > 0) {
        std::string line = "qspool: waiting up to " + std::to_string(kJobWaitMs / 1000) +
                           " seconds for " + port.DeviceName() + " to take " + jobs(left) + "\n";
        WriteStderr(line.data(), line.size());
        port.AwaitJobs(kJobWaitMs, refused);
        if ((left = port.UnconfirmedJobs()) > 0) {
            line = std::string("qspool: ") + port.DeviceName() + " has not yet printed " +
                   jobs(left) + (left == 1 ? "; it stays" : "; they stay") + " queued there\n";
            WriteStderr(line.data(), line.size());
        }
    }
    for (const std::string& text : refused) {
        std::string line = "qspool: " + text + "\n";
        WriteStderr(line.data(), line.size());
    }
    gRefusedJobs = static_cast<int>(refused.size());
    delete gOpened;
    gOpened = nullptr;
    return refused.empty();
}

bool PrinterFlushQuietly() {
    if (gOverride == nullptr && gOpened == nullptr) return true;
    PrinterPort& port = ActivePort();
    if (gInDocument) {
        gInDocument = false;
        port.EndDocument();
    }
    return port.Flush();
}

bool PrinterBusyFromSignal() {
    return gBufferChanging != 0;
}

void PrinterFlushFromSignal() {
    SystemPort* port = gSignalPort;
    if (port != nullptr) port->FlushFromSignal();
}
