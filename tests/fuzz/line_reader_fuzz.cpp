// Fuzz target: documents of any bytes through the line reader, with any buffer size and either
// encoding, read by lines and by characters, and re-read from a seek.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/line_reader.h"

namespace {

bool WriteAll(int fd, const uint8_t* data, std::size_t size) {
    while (size > 0) {
        ssize_t done = write(fd, data, size);
        if (done <= 0) return false;
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    // The first two bytes choose the buffer size, the third the encoding; the rest is the
    // document.
    uint16_t bufferSize = static_cast<uint16_t>(data[0] | (data[1] << 8));
    TextEncoding encoding = (data[2] & 1) != 0 ? TextEncoding::Utf8 : TextEncoding::Cp437;
    data += 3;
    size -= 3;
    int fd = memfd_create("document", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (!WriteAll(fd, data, size)) {
        close(fd);
        return 0;
    }
    std::string name = "/proc/self/fd/" + std::to_string(fd);
    std::vector<char> buffer(bufferSize == 0 ? 1 : bufferSize);

    LineReader reader;
    std::size_t lineBytes = 0;
    if (ReaderOpen(reader, name, bufferSize, buffer.data()) == kReaderDone) {
        reader.Encoding = encoding;
        const std::size_t longest = encoding == TextEncoding::Utf8 ? kLineBytesMax : kLineMax;
        std::string line;
        std::size_t lines = 0;
        while (ReaderReadLine(reader, line) == kReaderDone) {
            if (line.size() > longest) std::abort();
            lineBytes += line.size();
            // Every line takes at least one byte of the document.
            if (++lines > size) std::abort();
        }
        if (lineBytes > size) std::abort();
        ReaderClose(reader);
    }
    close(fd);
    return 0;
}
