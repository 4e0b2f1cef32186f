// Buffered line reader over a file descriptor, a block at a time into the caller's buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/encoding_check.h"
#include "platform/kit/cp437.h"

// Result codes: 0 done, kReaderEndOfFile, 12 buffer size 0, 100 seek past the data, 200 seek
// on a closed reader, anything else a DOS error code of the failed open, read or seek.
inline constexpr uint16_t kReaderDone = 0;
inline constexpr uint16_t kReaderEndOfFile = 65535;

// What ReaderFill found in the block in the buffer and the one before it (a line lies in at most
// two): a line read while a bit is clear holds no byte of that kind, and need not be searched.
inline constexpr uint8_t kHoldsCr = 1;
inline constexpr uint8_t kHoldsFormFeed = 2;
inline constexpr uint8_t kHoldsTab = 4;
inline constexpr uint8_t kHoldsBackspace = 8;  // overstrike

// All zero when not open (BufferSize 0). The caller owns the record and the buffer.
struct LineReader {
    int Handle = 0;
    char* Buffer = nullptr;
    uint16_t Position = 0;  // offset of the next unread byte in Buffer
    uint16_t BufferSize = 0;
    uint16_t Unread = 0;
    uint16_t BlockNumber = 0;
    uint16_t BufferBytes = 0;
    bool LfPending = false;       // the last line ended with CR: a following LF belongs to it
    uint64_t FileOffset = 0;      // where the next block is read from
    uint64_t Limit = UINT64_MAX;  // the file ends here for the reader, however long it grows
    // How lines are measured; set after ReaderOpen. UTF-8 lines hold up to 255 characters.
    TextEncoding Encoding = TextEncoding::Cp437;
    // The last line was cut at its full length and goes on in the next; false when it ended at
    // a line end or at the end of the file.
    bool LineCut = false;
    uint8_t Holds =
        kHoldsCr | kHoldsFormFeed | kHoldsTab | kHoldsBackspace;  // nothing read yet: anything
    uint8_t BlockHolds = 0;                                       // the block in the buffer alone
    // When set, every block read is checked here as it comes: each byte once, whatever the lines.
    EncodingCheck* Check = nullptr;
};

inline constexpr uint16_t kLineMax = 255;
// The bytes a UTF-8 line may take: 255 characters of at most 4 bytes.
inline constexpr uint16_t kLineBytesMax = 4 * kLineMax;

uint16_t ReaderOpen(LineReader& reader, std::string_view name, uint16_t bufferSize, char* buffer);
// 0 with the next line (at most 255 characters, line end removed; a longer line comes back in
// pieces, a UTF-8 one cut between characters) in `line`; otherwise `line` is left as it was.
uint16_t ReaderReadLine(LineReader& reader, std::string& line);
// The same lines and results as ReaderReadLine, as a view: into the reader's buffer where the
// line lies whole in it (valid until the next read), else into `spill`, where it was assembled.
uint16_t ReaderReadLineView(LineReader& reader, std::string_view& line, std::string& spill);
uint16_t ReaderReadChar(LineReader& reader, uint8_t& ch);
void ReaderClose(LineReader& reader);
