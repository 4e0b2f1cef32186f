// The printer on the program's ways out and before its waits: what it gathered is sent first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/session.h"
#include "platform/waits.h"
#include "printer/printer_port.h"
#include "support/scratch_dir.h"

// Every wait (a pause or a key read) first sends the printer what it holds: a printer file
// read at the moment the wait starts already has the line.
TEST(Waits, PausesAndKeyReadsSendThePrinterItsLinesFirst) {
    ScratchDir dir;
    setenv("QSPOOL_LPT1", (dir / "out.prn").c_str(), 1);
    OpenPrinterPort();
    struct PrinterAtPause : Clock {
        const ScratchDir* dir = nullptr;
        std::vector<std::string> seen;
        LocalDateTime Now() override { return {}; }
        void Sleep(int) override { seen.push_back(dir->Read("out.prn")); }
    } clock;
    clock.dir = &dir;
    struct PrinterAtKeyRead : KeySource {
        const ScratchDir* dir = nullptr;
        std::vector<std::string> seen;
        bool KeyWaiting() override { return false; }
        uint8_t ReadCode() override {
            seen.push_back(dir->Read("out.prn"));
            return 'k';
        }
    } keys;
    keys.dir = &dir;
    SetClock(&clock);
    SetKeySource(&keys);

    PrinterWrite("one\r\n");
    Delay(0);  // no pause, so nothing to wait for
    Delay(20);
    PrinterWrite("two\r\n");
    EXPECT_EQ(ReadKey(), 'k');

    SetClock(nullptr);
    SetKeySource(nullptr);
    EXPECT_EQ(clock.seen, std::vector<std::string>{"one\r\n"});
    EXPECT_EQ(keys.seen, std::vector<std::string>{"one\r\ntwo\r\n"});
    ClosePrinterPort();
    unsetenv("QSPOOL_LPT1");
}

TEST(WaysOut, ExitSendsEverythingGatheredForThePrinter) {
    ScratchDir dir;
    setenv("QSPOOL_LPT1", (dir / "out.prn").c_str(), 1);
    EXPECT_EXIT(
        {
            OpenPrinterPort();
            PrinterWrite("last line\r\n");
            ExitProgram(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(dir.Read("out.prn"), "last line\r\n");

    // A failure found on the way out is the run-time error, not a clean end.
    setenv("QSPOOL_LPT1", "|exit 4", 1);
    EXPECT_EXIT(
        {
            OpenPrinterPort();
            ExitProgram(0);
        },
        ::testing::ExitedWithCode(160), "Runtime error 160: Device write fault \\(\\|exit 4\\)");
    unsetenv("QSPOOL_LPT1");
}

TEST(WaysOut, RuntimeErrorSendsWhatThePrinterHeldBeforeItEnds) {
    ScratchDir dir;
    setenv("QSPOOL_LPT1", (dir / "out.prn").c_str(), 1);
    EXPECT_EXIT(
        {
            OpenPrinterPort();
            PrinterWrite("held line\r\n");
            RuntimeError(203, "Heap overflow error");
        },
        ::testing::ExitedWithCode(203), "Runtime error 203");
    EXPECT_EQ(dir.Read("out.prn"), "held line\r\n");
    unsetenv("QSPOOL_LPT1");
}
