// The printer port: files, devices and commands standing for LPT1, and its status byte.
#include "printer/printer_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "printer/printer_status.h"
#include "support/fakes.h"
#include "support/scratch_dir.h"

namespace {

// Each test names its own printer; the environment and the opened port are put back after.
class PrinterPortTest : public ::testing::Test {
  protected:
    void SetUp() override {
        unsetenv("QSPOOL_LPT1");
        unsetenv("QSPOOL_LPT1_STATUS");
    }
    void TearDown() override {
        // Replacing the port drops the old one without judging it; a failing one was tested.
        Use("/dev/null");
        ClosePrinterPort();
        unsetenv("QSPOOL_LPT1");
        unsetenv("QSPOOL_LPT1_STATUS");
    }
    void Use(const std::string& printer) {
        setenv("QSPOOL_LPT1", printer.c_str(), 1);
        OpenPrinterPort();
    }
    ScratchDir dir;
};

}  // namespace

TEST(PrinterStatusMapping, DriverStatusToBiosByte) {
    struct Case {
        int raw;
        bool usb;
        int expected;
    } cases[] = {
        {0xD8, false, 144},  // parallel: ready
        {0x58, false, 16},   // busy
        {0xD0, false, 152},  // error line active
        {0xF8, false, 176},  // paper out
        {0x18, true, 144},   // USB: selected, no error
        {0x38, true, 176},   // paper empty
        {0x10, true, 152},   // error
        {0x08, true, 128},   // not selected
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BiosStatusFromLpStatus(c.raw, c.usb), c.expected)
            << "raw " << c.raw << (c.usb ? " usb" : " parallel");
    }
}

TEST(PrinterStatusMapping, PanelText) {
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"144\n", 144}, {" 208 \r\n", 208}, {"152\nignored", 152}, {"0", 0}, {"", 8}, {"ready", 8},
        {"300", 8},     {"-1", 8},
    };
    for (const Case& c : cases) EXPECT_EQ(StatusFromPanelText(c.text), c.expected) << c.text;
}

TEST_F(PrinterPortTest, DefaultIsLpt1PrnAppendedInTheCurrentDirectory) {
    WorkingDirectory here(dir.path());
    dir.Write("LPT1.PRN", "earlier\r\n");
    OpenPrinterPort();
    PrinterWrite("line one\r\n");
    PrinterWrite("line two\r\n");
    EXPECT_EQ(PrinterStatusByte(), kPrinterReadyStatus);
    ClosePrinterPort();
    EXPECT_EQ(dir.Read("LPT1.PRN"), "earlier\r\nline one\r\nline two\r\n");
}

TEST_F(PrinterPortTest, FileGathersUntilFlushedAndItsStatusQueryDoesNotFlush) {
    Use(dir / "out.prn");
    PrinterWrite("A\r\n");
    EXPECT_EQ(PrinterStatusByte(), kPrinterReadyStatus);
    EXPECT_EQ(dir.Read("out.prn"), "");
    PrinterWrite("B\r\n");
    PrinterFlush();
    EXPECT_EQ(dir.Read("out.prn"), "A\r\nB\r\n");
}

// The panel's file is read at most every 20 ms: a change shows within a deadline.
static uint8_t StatusOnceSettled(uint8_t expected) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    uint8_t status = PrinterStatusByte();
    while (status != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        status = PrinterStatusByte();
    }
    return status;
}

TEST_F(PrinterPortTest, SimulatedPanelIsNamedAtOpenAndFollowedWhileItChanges) {
    setenv("QSPOOL_LPT1_STATUS", (dir / "panel").c_str(), 1);
    Use(dir / "out.prn");
    // Looked up once, when the port opens: a later change of the variable has no effect.
    unsetenv("QSPOOL_LPT1_STATUS");
    EXPECT_EQ(PrinterStatusByte(), 8);  // no panel file yet
    dir.Write("panel", "152\n");
    EXPECT_EQ(StatusOnceSettled(152), 152);
    dir.Write("panel", "144\n");
    EXPECT_EQ(StatusOnceSettled(144), 144);
    // A FIFO without a writer would block the query for ever; like a folder, it is no panel.
    std::filesystem::remove(dir / "panel");
    ASSERT_EQ(mkfifo((dir / "panel").c_str(), 0600), 0);
    EXPECT_EQ(StatusOnceSettled(8), 8);
    std::filesystem::remove(dir / "panel");
    dir.Write("panel", "144\n");
    ASSERT_EQ(StatusOnceSettled(144), 144);
    std::filesystem::remove(dir / "panel");
    std::filesystem::create_directory(dir / "panel");
    EXPECT_EQ(StatusOnceSettled(8), 8);
}

// Between two queries 20 ms apart the last answer stands: the sensor costs no read a line.
TEST_F(PrinterPortTest, PanelIsAskedAtMostEvery20Milliseconds) {
    FakeClock clock;
    clock.Frozen = true;
    SetClock(&clock);
    dir.Write("panel", "144\n");
    setenv("QSPOOL_LPT1_STATUS", (dir / "panel").c_str(), 1);
    Use(dir / "out.prn");
    EXPECT_EQ(PrinterStatusByte(), 144);
    dir.Write("panel", "152\n");
    clock.Advance(19);
    EXPECT_EQ(PrinterStatusByte(), 144) << "asked again within 20 ms";
    clock.Advance(1);
    EXPECT_EQ(PrinterStatusByte(), 152);
    SetClock(nullptr);
}

TEST_F(PrinterPortTest, FileIdentityIsThatOfTheOutputFile) {
    uint64_t device = 0, inode = 0;
    Use(dir / "out.prn");
    ASSERT_TRUE(PrinterFileIdentity(device, inode));
    struct stat st;
    ASSERT_EQ(stat((dir / "out.prn").c_str(), &st), 0);
    EXPECT_EQ(device, static_cast<uint64_t>(st.st_dev));
    EXPECT_EQ(inode, static_cast<uint64_t>(st.st_ino));
    Use("|cat > /dev/null");
    EXPECT_FALSE(PrinterFileIdentity(device, inode));
}

TEST_F(PrinterPortTest, CommandReceivesTheOutput) {
    Use("|cat > '" + (dir / "piped") + "'");
    std::string big(100000, 'x');  // more than one gathering buffer
    PrinterWrite(big);
    PrinterWrite("end\r\n");
    ClosePrinterPort();  // waits for the command
    EXPECT_EQ(dir.Read("piped"), big + "end\r\n");
}

TEST_F(PrinterPortTest, DeviceWithoutStatusReadsReady) {
    Use("/dev/null");
    EXPECT_EQ(PrinterStatusByte(), kPrinterReadyStatus);
    PrinterWrite("discarded\r\n");
}

TEST_F(PrinterPortTest, PortThatCannotOpenIsNotReadyAndFailsOnWrite) {
    Use(dir / "nodir/out.prn");
    EXPECT_EQ(PrinterStatusByte(), 8);
    const std::string expected =
        "Runtime error 101: Disk write error \\(" + (dir / "nodir/out.prn");
    EXPECT_EXIT(PrinterWrite("x\r\n"), ::testing::ExitedWithCode(101), expected);
}

TEST_F(PrinterPortTest, FailedWritesEndWithTheRuntimeError) {
    Use("/dev/full");
    EXPECT_EXIT(PrinterWrite("x\r\n"), ::testing::ExitedWithCode(160),
                "Runtime error 160: Device write fault \\(/dev/full\\)");

    // A command that ends at once: the writes after its end fail with a broken pipe.
    Use("|true");
    EXPECT_EXIT(
        {
            signal(SIGPIPE, SIG_IGN);  // as the session does at start
            for (;;) {
                PrinterWrite(std::string(4096, 'x'));
                PrinterFlush();
            }
        },
        ::testing::ExitedWithCode(160), "Runtime error 160: Device write fault \\(\\|true\\)");
}

TEST_F(PrinterPortTest, CommandThatFailsIsReportedWhenThePortCloses) {
    Use("|cat > /dev/null; exit 3");
    PrinterWrite("x\r\n");
    EXPECT_EXIT(ClosePrinterPort(), ::testing::ExitedWithCode(160), "Runtime error 160");
}

// Another open of the same file or device stands for another program: flock conflicts between
// opens. A pseudo-terminal is the character device every machine has.
TEST_F(PrinterPortTest, FileAndDevicePortsAreHeldFromTheirFirstTryToTheEndOfTheDocument) {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::array<std::string, 2> printers{dir.File("out.prn"), ptsname(master)};
    for (const std::string& printer : printers) {
        SCOPED_TRACE(printer);
        int other = open(printer.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
        ASSERT_GE(other, 0);
        ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
        Use(printer);
        PrinterBeginDocument("DOC");
        EXPECT_FALSE(TryLockPrinter());
        flock(other, LOCK_UN);
        EXPECT_TRUE(TryLockPrinter());
        EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0) << "held while the document prints";
        EXPECT_TRUE(TryLockPrinter()) << "a second try keeps it";
        PrinterEndDocument();
        EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0) << "free after the document";
        close(other);
        Use("/dev/null");
    }
    close(master);
}

TEST_F(PrinterPortTest, CommandAndUnopenedPortsNeedNoLock) {
    Use("|cat >/dev/null");
    EXPECT_TRUE(TryLockPrinter());
    Use(dir.File("missing/out.prn"));
    EXPECT_TRUE(TryLockPrinter());
}
