// The simulated printer panel (QSPOOL_LPT1_STATUS).
#include "printer/status_panel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "printer/printer_status.h"

uint8_t ReadStatusPanel(const std::string& path) {
    // Non-blocking, so that a FIFO without a writer cannot hang the status read.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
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
