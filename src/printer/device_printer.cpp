// A printer device (a character device such as /dev/usb/lp0): written through, so that its
// status byte tells of what was sent.
#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

#include "printer/descriptor_port.h"
#include "printer/printer_kinds.h"
#include "printer/printer_status.h"

namespace {

class DevicePrinter : public DescriptorPort {
  public:
    using DescriptorPort::DescriptorPort;
    int RuntimeErrorCode() const override { return 160; }
    const char* FailureReason() const override { return "Device write fault"; }

  protected:
    void OpenDescriptor() override {
        do {
            // Non-blocking: a slow printer is waited on with the keys answering.
            fd_ = open(name_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        } while (fd_ < 0 && errno == EINTR);
        std::string real = name_;
        if (char* resolved = realpath(name_.c_str(), nullptr)) {
            real = resolved;
            std::free(resolved);
        }
        usbPrinter_ = real.starts_with("/dev/usb/") || name_.starts_with("/dev/usb/");
    }
    bool LiveStatus() const override { return true; }
    bool WritesThrough() const override { return true; }
    uint8_t QueryDeviceStatus() override {
        // The device's answer is only meaningful once everything sent so far has reached it.
        if (!Flush()) return kPrinterIoErrorStatus;
        int raw = 0;
        if (ioctl(fd_, LPGETSTATUS, &raw) != 0) return kPrinterNoStatus;
        return BiosStatusFromLpStatus(raw, usbPrinter_);
    }

  private:
    bool usbPrinter_ = false;
};

}  // namespace

bool NamesPrinterDevice(std::string_view name) {
    struct stat st;
    return !name.empty() && stat(std::string(name).c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

std::unique_ptr<PrinterPort> OpenDevicePrinter(std::string_view name, const std::string& panel) {
    auto port = std::make_unique<DevicePrinter>(std::string(name), panel);
    port->Open();
    return port;
}
