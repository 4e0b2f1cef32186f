// Buffered line reader: whole blocks into the caller's buffer, lines cut out of them.
#include "common/line_reader.h"

#include <cstring>

#include "platform/files.h"

namespace {

constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
constexpr uint8_t kCtrlZ = 26;
// BlockNumber stops here: past it the figure no longer names the block in the buffer.
constexpr uint16_t kBlockUnknown = 65535;

// Reads the next block into the start of the buffer. On failure the record is unchanged.
uint16_t ReaderFill(LineReader& reader) {
    uint64_t left = reader.Limit > reader.FileOffset ? reader.Limit - reader.FileOffset : 0;
    if (left == 0) return kReaderEndOfFile;
    long n =
        FileRead(reader.Handle, reader.Buffer,
                 left < reader.BufferSize ? static_cast<std::size_t>(left) : reader.BufferSize);
    if (n < 0) return static_cast<uint16_t>(-n);
    if (n == 0) return kReaderEndOfFile;
    reader.FileOffset += static_cast<uint64_t>(n);
    reader.BufferBytes = static_cast<uint16_t>(n);
    if (reader.BlockNumber < kBlockUnknown) ++reader.BlockNumber;
    // A Ctrl-Z closing a short (last) block is the old end-of-text mark, not data.
    if (reader.BufferBytes < reader.BufferSize &&
        static_cast<uint8_t>(reader.Buffer[reader.BufferBytes - 1]) == kCtrlZ) {
        --reader.BufferBytes;
    }
    if (reader.BufferBytes == 0) return kReaderEndOfFile;
    reader.Position = 0;
    reader.Unread = reader.BufferBytes;
    // One search of the block for each kind spares a search of every line of it.
    uint8_t holds = 0;
    if (std::memchr(reader.Buffer, kCr, reader.BufferBytes) != nullptr) holds |= kHoldsCr;
    if (std::memchr(reader.Buffer, '\f', reader.BufferBytes) != nullptr) holds |= kHoldsFormFeed;
    if (std::memchr(reader.Buffer, '\t', reader.BufferBytes) != nullptr) holds |= kHoldsTab;
    if (std::memchr(reader.Buffer, '\b', reader.BufferBytes) != nullptr) holds |= kHoldsBackspace;
    reader.Holds = static_cast<uint8_t>(holds | reader.BlockHolds);
    reader.BlockHolds = holds;
    if (reader.Check != nullptr) {
        CheckEncoding(*reader.Check, std::string_view(reader.Buffer, reader.BufferBytes));
    }
    return kReaderDone;
}

void Consume(LineReader& reader, uint16_t n) {
    reader.Position = static_cast<uint16_t>(reader.Position + n);
    reader.Unread = static_cast<uint16_t>(reader.Unread - n);
}

// Offset of the first CR or LF in the n bytes at data, n when there is none.
std::size_t LineEndIn(const char* data, std::size_t n) {
    const void* lf = std::memchr(data, kLf, n);
    std::size_t end =
        lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : n;
    const void* cr = std::memchr(data, kCr, end);
    return cr != nullptr ? static_cast<std::size_t>(static_cast<const char*>(cr) - data) : end;
}

bool StartsCharacter(char c) {
    return (static_cast<uint8_t>(c) & 0xC0) != 0x80;
}

// Where a UTF-8 line already holding `chars` characters and `bytes` bytes must stop within the
// next n bytes: before its 256th character, or at its byte limit; n when neither comes.
std::size_t Utf8LineLimit(const char* data, std::size_t n, std::size_t& chars, std::size_t bytes) {
    std::size_t limit = kLineBytesMax - bytes < n ? kLineBytesMax - bytes : n;
    for (std::size_t i = 0; i < limit; ++i) {
        if (StartsCharacter(data[i]) && chars++ == kLineMax) {
            chars = kLineMax;
            return i;
        }
    }
    return limit;
}

// The common line, taken where it lies: whole in the block, at most kLineMax bytes (so at most
// kLineMax characters in either encoding), ended by a lone LF. Anything else (a CR, a line crossing
// the block's end, a long line) is left to the byte-exact path, and the reader is then untouched.
bool TakeWholeLine(LineReader& reader, std::string_view& line) {
    if (reader.Unread == 0 || reader.LfPending) return false;
    const char* data = reader.Buffer + reader.Position;
    std::size_t window = reader.Unread < kLineMax + 1 ? reader.Unread : kLineMax + 1;
    const void* lf = std::memchr(data, kLf, window);
    if (lf == nullptr) return false;
    auto end = static_cast<std::size_t>(static_cast<const char*>(lf) - data);
    if ((reader.Holds & kHoldsCr) != 0 && std::memchr(data, kCr, end) != nullptr) return false;
    line = std::string_view(data, end);
    Consume(reader, static_cast<uint16_t>(end + 1));
    reader.LineCut = false;
    return true;
}

}  // namespace

uint16_t ReaderOpen(LineReader& reader, std::string_view name, uint16_t bufferSize, char* buffer) {
    reader = LineReader{};
    if (bufferSize == 0) return 12;
    int fd = FileOpenRead(name);
    if (fd < 0) return static_cast<uint16_t>(-fd);
    reader.Handle = fd;
    reader.BufferSize = bufferSize;
    reader.Buffer = buffer;
    return kReaderDone;
}

uint16_t ReaderReadLine(LineReader& reader, std::string& line) {
    if (reader.BufferSize == 0) return kReaderEndOfFile;
    std::string_view whole;
    if (TakeWholeLine(reader, whole)) {
        line.assign(whole);
        return kReaderDone;
    }
    bool started = false;
    std::size_t chars = 0;  // characters in the line so far (UTF-8)
    for (;;) {
        if (reader.Unread == 0) {
            uint8_t held = reader.Holds;
            uint16_t code = ReaderFill(reader);
            if (code != kReaderDone) {
                if (!started) return code;
                reader.Unread = 0;
                reader.LineCut = false;
                return kReaderDone;  // the last line, without a line end
            }
            // A line longer than a block keeps what every block of it held.
            if (started) reader.Holds |= held;
        }
        const char* data = reader.Buffer + reader.Position;
        if (reader.LfPending) {
            reader.LfPending = false;
            if (static_cast<uint8_t>(data[0]) == kLf) {
                Consume(reader, 1);
                continue;
            }
        }
        if (!started) {
            line.clear();
            started = true;
            chars = 0;
        }
        if (reader.Encoding == TextEncoding::Utf8) {
            std::size_t window =
                reader.Unread < kLineBytesMax + 1 ? reader.Unread : kLineBytesMax + 1;
            std::size_t end = LineEndIn(data, window);
            std::size_t cut = Utf8LineLimit(data, end, chars, line.size());
            if (cut < end) {
                // A full line with more to come: the rest is the next line, nothing is dropped.
                line.append(data, cut);
                Consume(reader, static_cast<uint16_t>(cut));
                reader.LineCut = true;
                return kReaderDone;
            }
            line.append(data, end);
            if (end < reader.Unread) {
                reader.LfPending = static_cast<uint8_t>(data[end]) == kCr;
                Consume(reader, static_cast<uint16_t>(end + 1));
                reader.LineCut = false;
                return kReaderDone;
            }
            Consume(reader, static_cast<uint16_t>(end));
            continue;
        }
        // Only room + 1 bytes can matter: a line end among them, or a full line.
        std::size_t room = kLineMax - line.size();
        std::size_t window = reader.Unread < room + 1 ? reader.Unread : room + 1;
        const void* lf = std::memchr(data, kLf, window);
        std::size_t end =
            lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : window;
        const void* cr = std::memchr(data, kCr, end);
        if (cr != nullptr) end = static_cast<std::size_t>(static_cast<const char*>(cr) - data);
        if (end < window) {
            line.append(data, end);
            reader.LfPending = cr != nullptr;
            Consume(reader, static_cast<uint16_t>(end + 1));
            reader.LineCut = false;
            return kReaderDone;
        }
        if (window == room + 1) {
            // A full line with more to come: the rest is the next line, nothing is dropped.
            line.append(data, room);
            Consume(reader, static_cast<uint16_t>(room));
            reader.LineCut = true;
            return kReaderDone;
        }
        line.append(data, window);
        Consume(reader, static_cast<uint16_t>(window));
    }
}

uint16_t ReaderReadLineView(LineReader& reader, std::string_view& line, std::string& spill) {
    if (reader.BufferSize == 0) return kReaderEndOfFile;
    if (TakeWholeLine(reader, line)) return kReaderDone;
    uint16_t code = ReaderReadLine(reader, spill);
    if (code == kReaderDone) line = spill;
    return code;
}

uint16_t ReaderReadChar(LineReader& reader, uint8_t& ch) {
    if (reader.BufferSize == 0) return kReaderEndOfFile;
    if (reader.Unread == 0) {
        uint16_t code = ReaderFill(reader);
        if (code != kReaderDone) return code;
    }
    ch = static_cast<uint8_t>(reader.Buffer[reader.Position]);
    Consume(reader, 1);
    reader.LfPending = false;
    return kReaderDone;
}

void ReaderClose(LineReader& reader) {
    if (reader.BufferSize == 0) return;
    int handle = reader.Handle;
    reader.BufferSize = 0;
    reader.Unread = 0;
    reader.Handle = 0;
    reader.LfPending = false;
    // The standard handles belong to the process, never to a reader.
    if (handle > 2) FileClose(handle);
}
