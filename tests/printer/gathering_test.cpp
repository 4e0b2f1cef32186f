// Gathered printer output: a write made while a flush waits on the printer (a command key's
// control bytes) goes after what was already gathered, and nothing is written twice.
#include "printer/gathering.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "printer/printer_port.h"

namespace {

struct WaitScene {
    int readFd = -1;
    int writeFd = -1;
    OutputGathering* gathering = nullptr;
    std::string received;
    int waits = 0;
    bool nestedWritten = false;
};
WaitScene gScene;

void Drain() {
    char chunk[4096];
    ssize_t got;
    while ((got = read(gScene.readFd, chunk, sizeof chunk)) > 0) {
        gScene.received.append(chunk, static_cast<std::size_t>(got));
    }
}

// The printer's reader: on the first wait a command key writes, then the printer takes a little.
PrinterWaitAnswer TakeSome(const PrinterWait& wait) {
    if (wait.done) return PrinterWaitAnswer::Wait;
    ++gScene.waits;
    if (!gScene.nestedWritten) {
        gScene.nestedWritten = true;
        EXPECT_TRUE(gScene.gathering->Add(gScene.writeFd, "\x18", 1, false));
        EXPECT_TRUE(gScene.gathering->Add(gScene.writeFd, "QUIT", 4, true));
    }
    Drain();
    return PrinterWaitAnswer::Wait;
}

TEST(GatheringTest, AWriteMadeWhileAFlushWaitsGoesAfterWhatWasGathered) {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0);
    fcntl(ends[1], F_SETPIPE_SZ, 4096);
    OutputGathering gathering;
    gScene = WaitScene{};
    gScene.readFd = ends[0];
    gScene.writeFd = ends[1];
    gScene.gathering = &gathering;
    SetPrinterWaitHandler(TakeSome);

    std::string lines;
    for (int i = 0; lines.size() < 40000; ++i) lines += "line " + std::to_string(i) + "\r\n";
    ASSERT_TRUE(gathering.Add(ends[1], lines.data(), lines.size(), false));
    ASSERT_TRUE(gathering.Flush(ends[1]));
    Drain();
    SetPrinterWaitHandler(nullptr);
    close(ends[0]);
    close(ends[1]);

    EXPECT_GT(gScene.waits, 0) << "the pipe never filled: the test shows nothing";
    EXPECT_EQ(gScene.received, lines + "\x18QUIT\r\n");
}

}  // namespace
