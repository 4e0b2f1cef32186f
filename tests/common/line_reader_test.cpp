// Line reader: line ends across block boundaries, Ctrl-Z, long lines, seeks and errors.
#include "common/line_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "support/scratch_dir.h"

namespace {

class LineReaderTest : public ::testing::Test {
  protected:
    void TearDown() override { ReaderClose(reader_); }

    std::string Write(const std::string& bytes, const std::string& name = "doc.txt") {
        return scratch_.Write(name, bytes);
    }

    // Every line until the reader stops, and the code it stopped with.
    std::vector<std::string> ReadAll(const std::string& bytes, uint16_t bufferSize,
                                     uint16_t* endCode = nullptr) {
        buffer_.assign(bufferSize, '\0');
        EXPECT_EQ(ReaderOpen(reader_, Write(bytes), bufferSize, buffer_.data()), kReaderDone);
        reader_.Encoding = encoding_;
        std::vector<std::string> lines;
        std::string line;
        uint16_t code;
        while ((code = ReaderReadLine(reader_, line)) == kReaderDone) {
            lines.push_back(line);
            if (lines.size() > 1000) break;
        }
        if (endCode != nullptr) *endCode = code;
        // Past the end every further read answers end of file again, leaving the line alone.
        line = "kept";
        EXPECT_EQ(ReaderReadLine(reader_, line), kReaderEndOfFile);
        EXPECT_EQ(line, "kept");
        ReaderClose(reader_);
        // The same lines and end code as views, however each was taken.
        EXPECT_EQ(ReaderOpen(reader_, dir_ + "/doc.txt", bufferSize, buffer_.data()), kReaderDone);
        reader_.Encoding = encoding_;
        std::vector<std::string> viewed;
        std::string_view view;
        std::string spill;
        uint16_t viewCode;
        while ((viewCode = ReaderReadLineView(reader_, view, spill)) == kReaderDone) {
            viewed.emplace_back(view);
            if (viewed.size() > 1000) break;
        }
        EXPECT_EQ(viewed, lines) << "block " << bufferSize;
        EXPECT_EQ(viewCode, code) << "block " << bufferSize;
        ReaderClose(reader_);
        return lines;
    }

    ScratchDir scratch_;
    const std::string& dir_ = scratch_.path();
    std::vector<char> buffer_;
    LineReader reader_{};
    TextEncoding encoding_ = TextEncoding::Cp437;
};

using Lines = std::vector<std::string>;

TEST_F(LineReaderTest, SplitsLinesAtEveryBlockSize) {
    struct Case {
        const char* name;
        std::string bytes;
        Lines expected;
    };
    const std::string z(1, '\x1a');
    const Case cases[] = {
        {"CR LF", "A\r\nB\r\n", {"A", "B"}},
        {"empty line, no final end", "A\r\n\r\nB", {"A", "", "B"}},
        {"LF only", "one\ntwo\n\nthree\n", {"one", "two", "", "three"}},
        {"lone CR", "one\rtwo\r\rthree", {"one", "two", "", "three"}},
        {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
        {"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"empty file", "", {}},
        {"only line ends", "\r\n\n", {"", ""}},
        {"Ctrl-Z inside is data", "A" + z + "B\r\n", {"A" + z + "B"}},
        {"no final line end", "last words", {"last words"}},
        {"CR LF and LF lines side by side", "ab\ncd\r\nef\ngh", {"ab", "cd", "ef", "gh"}},
        {"form feeds are data", "\fa\nb\f\n\f\n", {"\fa", "b\f", "\f"}},
    };
    for (const Case& c : cases) {
        for (uint16_t size : {1, 2, 3, 4, 5, 5120}) {
            uint16_t code = 0;
            EXPECT_EQ(ReadAll(c.bytes, size, &code), c.expected) << c.name << ", block " << size;
            EXPECT_EQ(code, kReaderEndOfFile) << c.name << ", block " << size;
        }
    }
}

TEST_F(LineReaderTest, CrLfSplitAcrossBlocksIsOneLineEnd) {
    // With 4-byte blocks the CR closes the first block and the LF opens the second.
    EXPECT_EQ(ReadAll("abc\r\ndef\r\n", 4), (Lines{"abc", "def"}));
    // A LF opening a block in the middle of a line is a line end of its own.
    EXPECT_EQ(ReadAll("abcd\nef", 4), (Lines{"abcd", "ef"}));
}

TEST_F(LineReaderTest, CtrlZIsDroppedOnlyAtTheEndOfAShortLastBlock) {
    const std::string z(1, '\x1a');
    uint16_t code = 0;
    EXPECT_EQ(ReadAll(z, 8, &code), Lines{});
    EXPECT_EQ(code, kReaderEndOfFile);
    EXPECT_EQ(ReadAll("A\r\n" + z, 3), (Lines{"A"}));
    EXPECT_EQ(ReadAll("A\r\n" + z, 8), (Lines{"A"}));
    // Ending a full block it is ordinary data.
    EXPECT_EQ(ReadAll("A\r\n" + z, 4), (Lines{"A", z}));
    EXPECT_EQ(ReadAll("abc" + z, 4), (Lines{"abc" + z}));
    EXPECT_EQ(ReadAll("abc" + z, 8), (Lines{"abc"}));
}

TEST_F(LineReaderTest, LongLinesContinueOnTheNextLine) {
    std::string longLine;
    for (int i = 0; i < 600; ++i) longLine.push_back(static_cast<char>('a' + i % 26));
    const std::string exact(255, 'x');
    for (uint16_t size : {5, 256, 5120}) {
        EXPECT_EQ(ReadAll(longLine + "\r\nnext\r\n", size),
                  (Lines{longLine.substr(0, 255), longLine.substr(255, 255), longLine.substr(510),
                         "next"}))
            << size;
        // A line of exactly 255 bytes takes its own line end: no empty line follows.
        EXPECT_EQ(ReadAll(exact + "\r\nnext", size), (Lines{exact, "next"})) << size;
        EXPECT_EQ(ReadAll(exact + "\nnext", size), (Lines{exact, "next"})) << size;
        EXPECT_EQ(ReadAll(exact + "y", size), (Lines{exact, "y"})) << size;
    }
}

TEST_F(LineReaderTest, Utf8LinesHold255CharactersAndNeverSplitOne) {
    encoding_ = TextEncoding::Utf8;
    std::string accented;  // 300 characters, 600 bytes
    for (int i = 0; i < 300; ++i) accented += "\xC3\xA9";
    std::string wide;  // 256 three-byte characters
    for (int i = 0; i < 256; ++i) wide += "\xE6\xBC\xA2";
    std::string mixed = "a" + accented.substr(0, 2 * 254);  // exactly 255 characters
    // Block sizes that put a boundary inside a character, and the document's own.
    for (uint16_t size : {5, 7, 256, 5120}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(ReadAll(accented + "\r\nnext\n", size),
                  (Lines{accented.substr(0, 510), accented.substr(510), "next"}));
        EXPECT_EQ(ReadAll(wide + "\n", size), (Lines{wide.substr(0, 765), wide.substr(765)}));
        EXPECT_EQ(ReadAll(mixed + "\r\n\xC3\xA9", size), (Lines{mixed, "\xC3\xA9"}));
    }
    // Bytes that continue no character count for none; the line still stops at 1020 bytes.
    std::string stray(1100, '\x80');
    EXPECT_EQ(ReadAll(stray, 5120), (Lines{stray.substr(0, 1020), stray.substr(1020)}));
    // The same bytes read as code page 437 are 255-byte lines, as always.
    encoding_ = TextEncoding::Cp437;
    EXPECT_EQ(ReadAll(accented, 5120),
              (Lines{accented.substr(0, 255), accented.substr(255, 255), accented.substr(510)}));
}

TEST_F(LineReaderTest, ReadsCharactersWithoutSpecialMeaning) {
    buffer_.assign(4, '\0');
    ASSERT_EQ(ReaderOpen(reader_, Write("A\r\nBC"), 4, buffer_.data()), kReaderDone);
    std::string line;
    ASSERT_EQ(ReaderReadLine(reader_, line), kReaderDone);
    EXPECT_EQ(line, "A");
    uint8_t ch = 0;
    std::string got;
    while (ReaderReadChar(reader_, ch) == kReaderDone) got.push_back(static_cast<char>(ch));
    EXPECT_EQ(got, "\nBC");
    EXPECT_EQ(ReaderReadChar(reader_, ch), kReaderEndOfFile);
    EXPECT_EQ(ch, 'C');
}

TEST_F(LineReaderTest, OpenAndCloseErrors) {
    char buffer[8];
    EXPECT_EQ(ReaderOpen(reader_, Write("x"), 0, buffer), 12);
    EXPECT_EQ(reader_.BufferSize, 0);
    EXPECT_EQ(ReaderOpen(reader_, dir_ + "/missing.txt", 8, buffer), 2);
    EXPECT_EQ(reader_.BufferSize, 0);
    EXPECT_EQ(ReaderOpen(reader_, dir_ + "/nodir/missing.txt", 8, buffer), 3);
    ReaderClose(reader_);  // closing a reader that failed to open does nothing
    std::string line = "kept";
    EXPECT_EQ(ReaderReadLine(reader_, line), kReaderEndOfFile);
    EXPECT_EQ(line, "kept");
}

TEST_F(LineReaderTest, CloseReleasesTheDescriptorButNeverAStandardOne) {
    char buffer[8];
    ASSERT_EQ(ReaderOpen(reader_, Write("x"), 8, buffer), kReaderDone);
    int fd = reader_.Handle;
    EXPECT_GT(fd, 2);
    ReaderClose(reader_);
    EXPECT_EQ(reader_.BufferSize, 0);
    EXPECT_EQ(reader_.Handle, 0);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);

    // A reader holding a standard handle leaves it open.
    bool stdinOpen = fcntl(0, F_GETFD) != -1;
    LineReader onStdin{};
    onStdin.Handle = 0;
    onStdin.BufferSize = 8;
    onStdin.Buffer = buffer;
    ReaderClose(onStdin);
    EXPECT_EQ(fcntl(0, F_GETFD) != -1, stdinOpen);
}

// A line is searched for a CR, a form feed or a tab only when the reader found one in the blocks
// it lies in: every line that holds one must come with its bit, wherever the block ends fall.
TEST_F(LineReaderTest, WhatABlockHoldsCoversEveryLineOfIt) {
    const struct {
        char byte;
        uint8_t bit;
    } kinds[] = {
        {'\r', kHoldsCr}, {'\f', kHoldsFormFeed}, {'\t', kHoldsTab}, {'\b', kHoldsBackspace}};
    std::string text;
    for (int i = 0; i < 60; ++i) {
        std::string line = "line " + std::to_string(i) + " of some words";
        if (i % 7 == 3) line.insert(line.size() / 2, 1, kinds[i % 3].byte);
        text += line + "\n";
    }
    for (uint16_t size : {7, 16, 33, 64, 4096}) {
        SCOPED_TRACE(testing::Message() << "block " << size);
        buffer_.assign(size, '\0');
        ASSERT_EQ(ReaderOpen(reader_, Write(text), size, buffer_.data()), kReaderDone);
        std::string line;
        int flagged = 0;
        while (ReaderReadLine(reader_, line) == kReaderDone) {
            for (const auto& kind : kinds) {
                if (line.find(kind.byte) == std::string::npos) continue;
                ++flagged;
                EXPECT_NE(reader_.Holds & kind.bit, 0) << line;
            }
        }
        // Three form feeds and three tabs; a CR ends its line, so no line holds one.
        EXPECT_EQ(flagged, 6);
        ReaderClose(reader_);
    }
}

}  // namespace
