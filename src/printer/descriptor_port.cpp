// What the kinds that write to a file descriptor share.
#include "printer/descriptor_port.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/clock.h"
#include "printer/printer_lock.h"
#include "printer/printer_status.h"
#include "printer/status_panel.h"

namespace {

// A status that can change (a device, a simulated panel) is asked at most this often; between
// two queries the last answer stands, so the sensor costs no system call per line.
constexpr long long kStatusReuseMs = 20;

}  // namespace

// Each open starts over: openTried_ lets Status tell a port that was never opened from one whose
// open failed, and locked_ is cleared because a new descriptor starts out unlocked.
void DescriptorPort::Open() {
    openTried_ = true;
    openErrno_ = 0;
    locked_ = false;
    OpenDescriptor();
    // A kind may set openErrno_ itself; otherwise the errno of its failed call is kept here before
    // later calls can overwrite it.
    if (fd_ < 0 && openErrno_ == 0) openErrno_ = errno;
}

std::string DescriptorPort::OpenFailure() const {
    if (fd_ >= 0) return {};
    // With no reason recorded, EIO's text stands in, so a failed open always gives a message
    // naming the port.
    return std::string(std::strerror(openErrno_ != 0 ? openErrno_ : EIO)) + " (" + ShownName() +
           ")";
}

bool DescriptorPort::TryLock() {
    return TryLockDescriptor(fd_, locked_);
}

void DescriptorPort::Unlock() {
    UnlockDescriptor(fd_, locked_);
}

bool DescriptorPort::FileIdentity(uint64_t& device, uint64_t& inode) const {
    struct stat st;
    // An open descriptor is asked directly, so the identity is that of the file actually written,
    // even if the name has since been moved or replaced.
    if (fd_ >= 0 ? fstat(fd_, &st) != 0 : stat(name_.c_str(), &st) != 0) return false;
    device = static_cast<uint64_t>(st.st_dev);
    inode = static_cast<uint64_t>(st.st_ino);
    return true;
}

bool DescriptorPort::CouldOpen() const {
    struct stat st;
    if (stat(name_.c_str(), &st) == 0)
        return !S_ISDIR(st.st_mode) && access(name_.c_str(), W_OK) == 0;
    // A missing file can still be created where its directory is writable; any other stat failure,
    // such as a permission error, means it cannot be opened.
    if (errno != ENOENT) return false;
    std::size_t slash = name_.rfind('/');
    // For example "LPT1.PRN" gives ".", "/x" gives "/", and "a/b/c" gives "a/b".
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : name_.substr(0, slash);
    return access(dir.c_str(), W_OK | X_OK) == 0;
}

uint8_t DescriptorPort::Status() {
    // Without a panel or a live status, an open port reads ready with no system call, and one
    // never opened answers from CouldOpen. One whose open failed falls through to QueryStatus and
    // reads an I/O error.
    if (panel_.empty() && fd_ >= 0 && !LiveStatus()) return kPrinterNoStatus;
    if (panel_.empty() && !openTried_ && !LiveStatus()) {
        return CouldOpen() ? kPrinterNoStatus : kPrinterIoErrorStatus;
    }
    long long now = MonotonicMs();
    // Answers are reused while under 20 ms old: after a query at 100 ms, a call at 115 gets the
    // same byte and one at 120 asks again.
    if (statusValid_ && now - statusAtMs_ < kStatusReuseMs) return status_;
    status_ = QueryStatus();
    statusValid_ = true;
    statusAtMs_ = now;
    return status_;
}

uint8_t DescriptorPort::QueryStatus() {
    // The simulated panel, when named, takes precedence over the descriptor and the device.
    if (!panel_.empty()) return ReadStatusPanel(panel_);
    if (fd_ < 0) return kPrinterIoErrorStatus;
    return QueryDeviceStatus();
}

uint8_t DescriptorPort::QueryDeviceStatus() {
    return kPrinterNoStatus;
}

bool DescriptorPort::Write(const char* data, std::size_t n) {
    if (fd_ < 0) return false;
    if (WritesThrough()) return WriteAll(fd_, data, n);
    return gathering_.Add(fd_, data, n, false);
}

bool DescriptorPort::WriteLine(std::string_view line) {
    if (fd_ < 0) return false;
    if (WritesThrough()) return PrinterPort::WriteLine(line);
    // Gathered straight from the caller's line: no copy of its own on the way.
    return gathering_.Add(fd_, line.data(), line.size(), true);
}

bool DescriptorPort::Flush() {
    return gathering_.Flush(fd_);
}

bool DescriptorPort::Close() {
    // Gathered bytes must reach the descriptor before it is closed. A close error then counts only
    // for kinds whose CloseFailureMatters, and fd_ is reset so that later writes fail and
    // RetryOpen can open again.
    bool ok = Flush();
    if (fd_ >= 0) {
        if (close(fd_) != 0 && CloseFailureMatters()) ok = false;
        fd_ = -1;
        locked_ = false;
    }
    return ok;
}
