// A file standing for the printer (LPT1.PRN by default): appended to, one line gathered after
// another.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "printer/descriptor_port.h"
#include "printer/printer_kinds.h"

namespace {

class FilePrinter : public DescriptorPort {
  public:
    using DescriptorPort::DescriptorPort;
    int RuntimeErrorCode() const override { return 101; }
    const char* FailureReason() const override { return "Disk write error"; }

  protected:
    void OpenDescriptor() override {
        // Non-blocking open, so that a FIFO without a reader fails instead of hanging start-up.
        do {
            fd_ = open(name_.c_str(),
                       O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
        } while (fd_ < 0 && errno == EINTR);
        if (fd_ >= 0) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    }
    bool CloseFailureMatters() const override { return true; }
};

}  // namespace

std::unique_ptr<PrinterPort> OpenFilePrinter(std::string_view name, const std::string& panel) {
    return std::make_unique<FilePrinter>(std::string(name.empty() ? "LPT1.PRN" : name), panel);
}
