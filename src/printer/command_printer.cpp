// A shell command standing for the printer ("|command"): it reads the printout on its standard
// input; its complaints and how it ended go into the run-time error line.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "printer/descriptor_port.h"
#include "printer/printer_kinds.h"

namespace {

class CommandPrinter : public DescriptorPort {
  public:
    using DescriptorPort::DescriptorPort;
    int RuntimeErrorCode() const override { return 160; }
    const char* FailureReason() const override { return "Device write fault"; }
    std::string FailureDetail() override;
    bool Flush() override {
        // A command that writes much to its standard error must not block on it.
        if (errFd_ >= 0) ReadErrors(0);
        return DescriptorPort::Flush();
    }
    // Its destination is unknown to us; it queues what it gets itself.
    bool TryLock() override { return true; }
    bool CouldOpen() const override { return true; }
    bool FileIdentity(uint64_t& /*device*/, uint64_t& /*inode*/) const override { return false; }
    // A command that fails counts as a failed write, since its output may not have reached
    // the printer.
    bool Close() override {
        bool ok = DescriptorPort::Close();
        if (child_ > 0) {
            WaitForCommand(-1);
            if (waitStatus_ < 0 || !WIFEXITED(waitStatus_) || WEXITSTATUS(waitStatus_) != 0) {
                ok = false;
            }
        }
        return ok;
    }
    void FlushFromSignal() override {
        // The command sees the end of its input and finishes the printout on its own.
        if (gathering_.FlushFromSignal(fd_)) close(fd_);
    }

  protected:
    void OpenDescriptor() override;
    std::string ShownName() const override { return name_.substr(1); }

  private:
    void ReadErrors(int waitMs);
    void WaitForCommand(int limitMs);

    pid_t child_ = -1;
    // The command's standard error (its last bytes) and how it ended.
    int errFd_ = -1;
    std::string errText_;
    int waitStatus_ = -1;
};

void CommandPrinter::OpenDescriptor() {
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

// Keeps the end of what the command wrote to its standard error, reading what is there (and
// waiting up to waitMs for its end).
void CommandPrinter::ReadErrors(int waitMs) {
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
void CommandPrinter::WaitForCommand(int limitMs) {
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

std::string CommandPrinter::FailureDetail() {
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

}  // namespace

std::unique_ptr<PrinterPort> OpenCommandPrinter(std::string_view name, const std::string& panel) {
    return std::make_unique<CommandPrinter>(std::string(name), panel);
}
