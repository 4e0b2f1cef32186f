// The command dispatcher and its own commands, driven by scripted keys on the cell grid.
#include "spooler/command_keys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/text.h"
#include "platform/keyboard.h"
#include "platform/kit/cp437.h"
#include "printer/printer_port.h"
#include "queue/queue_view.h"
#include "screen/help.h"
#include "screen/info_windows.h"
#include "screen/screen_probe.h"
#include "settings/settings.h"

namespace {

// PrintingScreen draws the main screen and installs the photographing keys. keys is an alias for
// them, and job is the print job each command poll acts on.
class CommandKeysTest : public ::testing::Test {
  protected:
    PrintingScreen screen;
    PhotographingKeys& keys = screen.photoKeys;
    PrintJob job;
};

// Each prompt that waits for any key gets one extended key, a 0 followed by its scan code. It must
// take both codes, put the screen back and leave the three settings untouched. A second code left
// behind would reach the next poll as a character, as the Down-arrow test further on shows.
TEST_F(CommandKeysTest, AnyKeyPromptsTakeTheWholeExtendedKey) {
    screen.QueueDocuments(3);
    const struct {
        const char* name;
        std::function<void()> prompt;
    } prompts[] = {
        {"pause", PauseOutput},
        {"memory", ShowMemoryStatistics},
        {"settings", [this] { ShowUserSettings(job); }},
        {"help page", [] { ShowHelpPage(CharacterKey('A')); }},
        {"queue view", ShowQueueView},
    };
    const uint8_t scans[] = {59,        60,        68,        133,         134,
                             kScanHome, kScanUp,   kScanPgUp, kScanLeft,   kScanRight,
                             kScanEnd,  kScanDown, kScanPgDn, kScanInsert, kScanDelete};
    for (const auto& p : prompts) {
        for (uint8_t scan : scans) {
            SCOPED_TRACE(std::string(p.name) + " scan " + std::to_string(scan));
            ScreenShot before = ScreenShot::Take();
            // A copy of the settings taken before the prompt, for the comparisons after it.
            Settings settings = gSettings;
            keys.PushExtended(scan);
            p.prompt();
            // Nothing is left for the next command poll to act on.
            EXPECT_EQ(keys.Remaining(), 0u);
            EXPECT_FALSE(KeyPressed());
            EXPECT_EQ(ScreenShot::Take().cells, before.cells);
            EXPECT_EQ(gSettings.OutputToPrinter, settings.OutputToPrinter);
            EXPECT_EQ(gSettings.SensorOn, settings.SensorOn);
            EXPECT_EQ(gSettings.Copies, settings.Copies);
        }
    }
}

// With no key waiting the poll returns at once: no read, so no snapshot, no redraw and no bell.
TEST_F(CommandKeysTest, PollWithoutAKeyReturnsAtOnce) {
    ScreenShot before = ScreenShot::Take();
    PollCommandKey(job);
    EXPECT_TRUE(keys.shots.empty());
    EXPECT_EQ(ScreenShot::Take().cells, before.cells);
    EXPECT_EQ(screen.speaker.Bells, 0);
}

// Each case sets up its state, sends its codes, checks its fields and gives the bells expected:
// none for a command, one for a key that is none.
TEST_F(CommandKeysTest, SettingKeysChangeTheirFieldsAndOthersChirp) {
    const struct {
        const char* name;
        std::vector<uint8_t> codes;
        std::function<void()> prepare;
        std::function<void()> check;
        int bells;
    } cases[] = {
        {"+ from slow",
         {'+'},
         [] { gSettings.LineDelay = 50; },
         [] { EXPECT_EQ(gSettings.LineDelay, 0); },
         0},
        {"+ at normal",
         {'+'},
         [] { gSettings.LineDelay = 0; },
         [] { EXPECT_EQ(gSettings.LineDelay, 0); },
         0},
        {"- from normal",
         {'-'},
         [] { gSettings.LineDelay = 0; },
         [] { EXPECT_EQ(gSettings.LineDelay, 50); },
         0},
        {"- at slowest",
         {'-'},
         [] { gSettings.LineDelay = 100; },
         [] { EXPECT_EQ(gSettings.LineDelay, 100); },
         0},
        {"S switches the sensor off",
         {'S'},
         [] { gSettings.SensorOn = 1; },
         [] {
             EXPECT_EQ(gSettings.SensorOn, 0);
             EXPECT_EQ(ScreenText(5, 66, 3), "Off");
             EXPECT_EQ(ScreenShot::Take().Attr(5, 66), 14);
         },
         0},
        {"s switches it on",
         {'s'},
         [] { gSettings.SensorOn = 0; },
         [] {
             EXPECT_EQ(gSettings.SensorOn, 1);
             EXPECT_EQ(ScreenText(5, 66, 3), "On ");
         },
         0},
        {"Up adds a copy",
         {0, kScanUp},
         [] { gSettings.Copies = 1; },
         [] {
             EXPECT_EQ(gSettings.Copies, 2);
             EXPECT_EQ(ScreenText(5, 76, 2), "2 ");
         },
         0},
        {"Down to 0 keeps the field",
         {0, kScanDown},
         [] {
             gSettings.Copies = 1;
             ScreenWrite(5, 76, 15, "1 ");
         },
         [] {
             // Down may take Copies to 0 while the field on screen keeps its old "1 ".
             EXPECT_EQ(gSettings.Copies, 0);
             EXPECT_EQ(ScreenText(5, 76, 2), "1 ");
         },
         0},
        {"F1 switches the command bar",
         {0, kScanF1},
         [] {},
         [] { EXPECT_EQ(gRun.CommandBarNext, 0); },
         0},
        {"V with one waiting document", {'v'}, [] { gRun.QueueCount = 1; }, [] {}, 0},
        {"X is no command", {'x'}, [] {}, [] {}, 1},
        {"Left arrow is no command", {0, kScanLeft}, [] {}, [] {}, 1},
    };
    // The speaker and clock are reset for each case, and the window count is compared so that no
    // command leaves a window open.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        screen.speaker = FakeSpeaker{};
        screen.clock.SleptMs = 0;
        int windows = OpenWindowCount();
        for (uint8_t code : c.codes) keys.Push(code);
        PollCommandKey(job);
        c.check();
        EXPECT_EQ(screen.speaker.Bells, c.bells);
        EXPECT_EQ(keys.Remaining(), 0u);
        EXPECT_EQ(OpenWindowCount(), windows);
    }
}

// Lower-case letters are folded, so both cases of a command letter are skipped. Every other byte
// is sent as its UTF-8 text and must count as no command.
TEST_F(CommandKeysTest, NoTypedCharacterActsAsAKeyWithTheSameCode) {
    // Every code-page-437 character typed while a document prints, as the terminal sends it
    // (UTF-8). The letters and signs of the key table are their commands; every other character
    // is none: one chirp, and nothing changes. As one byte, ╚ was Up, ╗ F1, ╨ Down, ♥ Ctrl-C,
    // → Ctrl-Z.
    const std::string commands = "ADUMNOSHPQ+-V";
    screen.QueueDocuments(3);
    for (int byte = 0; byte < 256; ++byte) {
        char upper = static_cast<char>(byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte);
        if (byte != 0 && commands.find(upper) != std::string::npos) continue;
        const std::string typed = Cp437ToUtf8(static_cast<uint8_t>(byte));
        SCOPED_TRACE("byte " + std::to_string(byte) + " typed as " + typed);
        // Copies of 5 and a flipped bar flag mean that a stray Up, Down or F1 would show up as a
        // change.
        gSettings.Copies = 5;
        gRun.CommandBarNext = 1;
        Settings settings = gSettings;
        RunState run = gRun;
        uint8_t abortRequested = job.AbortRequested;
        screen.speaker = FakeSpeaker{};
        int windows = OpenWindowCount();
        ScreenShot before = ScreenShot::Take();
        // Sends the character's UTF-8 bytes, as a terminal does.
        keys.PushTyped(typed);

        PollCommandKey(job);

        EXPECT_EQ(screen.speaker.Bells, 1);
        EXPECT_EQ(keys.Remaining(), 0u);
        EXPECT_FALSE(KeyPressed());
        EXPECT_EQ(OpenWindowCount(), windows);
        EXPECT_EQ(ScreenShot::Take().cells, before.cells);
        EXPECT_EQ(gSettings.Copies, settings.Copies);
        EXPECT_EQ(gSettings.OutputToPrinter, settings.OutputToPrinter);
        EXPECT_EQ(gSettings.SensorOn, settings.SensorOn);
        EXPECT_EQ(gSettings.LineDelay, settings.LineDelay);
        EXPECT_EQ(gSettings.HeaderOverride, settings.HeaderOverride);
        EXPECT_EQ(gRun.CommandBarNext, run.CommandBarNext);
        EXPECT_EQ(job.AbortRequested, abortRequested);
        EXPECT_EQ(gRun.QueueCount, run.QueueCount);
    }
}

// ReadKey takes only the 0 of the Down arrow. Its 80 stays waiting and peeks as P, so the poll
// pauses. Snapshots are the ReadKey read, the poll reading 80, and the pause's wait, which is shot
// 2 and ends on the space.
TEST_F(CommandKeysTest, ASecondCodeLeftByAOneCodeReadIsTheCharacterOfThatCode) {
    // A read of one code, as a PC's "any key" wait makes, takes the Down arrow's 0; its second
    // code, 80, then reaches the next poll as the letter P, which pauses.
    keys.PushExtended(kScanDown);
    keys.Push(' ');
    ASSERT_EQ(ReadKey(), 0);
    ASSERT_TRUE(KeyPressed());
    EXPECT_EQ(PeekKey(), CharacterKey('P'));

    PollCommandKey(job);

    ASSERT_EQ(keys.shots.size(), 3u);
    EXPECT_EQ(keys.shots[2].Text(24, 12, 23), "Output has been paused.");
    EXPECT_EQ(keys.Remaining(), 0u);
}

// Reads are p, then the pause's wait, which takes both of the arrow's codes, 0 and 80, as one key.
// That leaves the space for the second poll, where it rings a bell.
TEST_F(CommandKeysTest, PauseWindowWaitsForOneKeyAndTakesAnArrowWhole) {
    ScreenShot before = ScreenShot::Take();
    keys.Push('p');
    keys.PushExtended(kScanDown);  // its second code is P, which must not pause again
    keys.Push(' ');

    // Each read photographs the screen: the command key, then the pause's wait, which the arrow's
    // two codes reach together.
    PollCommandKey(job);
    ASSERT_EQ(keys.shots.size(), 3u);
    EXPECT_EQ(keys.Remaining(), 1u);
    const ScreenShot& paused = keys.shots[1];
    EXPECT_EQ(paused.Text(23, 10, 1), "\xDA");
    EXPECT_EQ(paused.Text(25, 69, 1), "\xD9");
    EXPECT_EQ(paused.Attr(23, 10), 15);
    EXPECT_EQ(paused.Text(24, 12, 52), "Output has been paused. Press any key to continue...");
    EXPECT_EQ(paused.Attr(24, 12), 47);
    EXPECT_FALSE(paused.cursorVisible);
    EXPECT_EQ(ScreenShot::Take().cells, before.cells);

    PollCommandKey(job);  // the space: no command, a beep
    EXPECT_EQ(keys.Remaining(), 0u);
    EXPECT_EQ(screen.speaker.Bells, 1);
    EXPECT_EQ(ScreenShot::Take().cells, before.cells);
}

// Bytes go to the printer only when lines have been sent there, which needs both OutputLines above
// 0 and output to the printer. Shot 1 is the question, with the cursor after its 54 characters at
// column 66.
TEST_F(CommandKeysTest, AbortAsksAndCancelsWhatThePrinterHoldsOnlyWhenSomethingWasSent) {
    const struct {
        const char* name;
        const char* keys;
        int32_t outputLines;
        uint8_t toPrinter;
        uint8_t aborted;
        std::string printed;
    } cases[] = {
        {"yes after output", "xY", 5, 1, 1, "\x1B\x18"},
        {"yes at the first line", "y", 0, 1, 1, ""},
        {"yes with output to the screen", "y", 5, 0, 1, ""},
        {"no", "?n", 5, 1, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        job.AbortRequested = 0;
        job.OutputLines = c.outputLines;
        gSettings.OutputToPrinter = c.toPrinter;
        screen.printer.bytes.clear();
        keys.shots.clear();
        ScreenShot before = ScreenShot::Take();
        keys.Push('a');
        keys.PushText(c.keys);

        PollCommandKey(job);

        EXPECT_EQ(job.AbortRequested, c.aborted);
        EXPECT_EQ(screen.printer.bytes, c.printed);
        ASSERT_GE(keys.shots.size(), 2u);
        const ScreenShot& question = keys.shots[1];
        EXPECT_EQ(question.Text(17, 12, 54),
                  " Are you sure you want to abort this document ? (Y/N) ");
        EXPECT_EQ(question.Attr(17, 12), 79);
        EXPECT_EQ(question.Text(16, 69, 1), "\xBF");
        EXPECT_TRUE(question.cursorVisible);
        EXPECT_EQ(question.cursorCol, 12 + 54);
        EXPECT_EQ(ScreenShot::Take().cells, before.cells);
        EXPECT_EQ(keys.Remaining(), 0u) << "leftover keys";
    }
}

// Each bar is centred in its own width with 14 blanks on each side: the 43-character off text in
// 71 cells and the 42-character on text in 70 cells. The second bar scrolls the first up to row
// 20.
TEST_F(CommandKeysTest, OutputKeyTwiceLeavesTwoBarsInTheViewingWindow) {
    gSettings.OutputToPrinter = 1;
    gSettings.LineDelay = 50;
    const std::string off = "* * No longer outputing to the printer. * *";
    const std::string on = "* * Output re-directed to the printer. * *";

    keys.Push('o');
    PollCommandKey(job);
    EXPECT_EQ(gSettings.OutputToPrinter, 0);
    EXPECT_EQ(ScreenText(5, 4, 7), "Screen ");
    // The bar was written on row 22 and scrolled up with the window's inside.
    EXPECT_EQ(ScreenText(21, 4, 71), Centre(off, 71, ' '));
    EXPECT_EQ(ScreenShot::Take().Attr(21, 4), 31);
    EXPECT_EQ(ScreenShot::Take().Attr(21, 75), 17);
    EXPECT_EQ(ScreenText(22, 2, 78), std::string(78, ' '));

    keys.Push('O');
    PollCommandKey(job);
    EXPECT_EQ(gSettings.OutputToPrinter, 1);
    EXPECT_EQ(ScreenText(5, 4, 7), "Printer");
    EXPECT_EQ(ScreenText(20, 4, 71), Centre(off, 71, ' '));
    EXPECT_EQ(ScreenText(21, 4, 70), Centre(on, 70, ' '));
    EXPECT_EQ(ScreenShot::Take().Attr(21, 74), 17);
    // 100 ms is twice the LineDelay of 50 set above.
    EXPECT_EQ(screen.clock.SleptMs, 100);
}

// u and U both toggle HeaderOverride. The first call sleeps 1500 ms and the second 1000 more, and
// no cells change.
TEST_F(CommandKeysTest, HeaderKeyDisablesThenEnablesHeaders) {
    ScreenShot before = ScreenShot::Take();
    keys.Push('u');
    PollCommandKey(job);
    EXPECT_EQ(gSettings.HeaderOverride, 1);
    EXPECT_EQ(screen.clock.SleptMs, 1500);
    keys.Push('U');
    PollCommandKey(job);
    EXPECT_EQ(gSettings.HeaderOverride, 0);
    EXPECT_EQ(screen.clock.SleptMs, 2500);
    EXPECT_EQ(ScreenShot::Take().cells, before.cells);
}

// The reads are q, the x that the question ignores, and n. The screen, the window count and the
// printer stay as they were.
TEST_F(CommandKeysTest, QuitAnsweredNoGoesOnAsBefore) {
    job.OutputLines = 3;
    ScreenShot before = ScreenShot::Take();
    int windows = OpenWindowCount();
    keys.PushText("qxn");
    PollCommandKey(job);
    ASSERT_EQ(keys.shots.size(), 3u);
    EXPECT_EQ(keys.shots[1].Text(17, 12, 38), "Are you SURE you want to quit ? (Y/N) ");
    EXPECT_EQ(keys.shots[1].cursorCol, 12 + 38);
    EXPECT_EQ(ScreenShot::Take().cells, before.cells);
    EXPECT_EQ(OpenWindowCount(), windows);
    EXPECT_TRUE(screen.printer.bytes.empty());
}

// A printer port that keeps its bytes in a file, so that they outlive a process that exits.
class FilePrinter : public PrinterPort {
  public:
    // Opens the file again for each write and appends to it, so every byte is on disk before the
    // child process exits.
    explicit FilePrinter(std::string path) : path_(std::move(path)) {}
    uint8_t Status() override { return kPrinterReadyStatus; }
    bool Write(const char* data, std::size_t n) override {
        std::ofstream(path_, std::ios::binary | std::ios::app).write(data, static_cast<long>(n));
        return true;
    }
    bool Flush() override { return true; }
    int RuntimeErrorCode() const override { return 101; }
    const char* FailureReason() const override { return "Disk write error"; }
    const char* DeviceName() const override { return "test file"; }

  private:
    std::string path_;
};

// Returns the whole file, or empty text when it does not exist.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The quit ends the process, so each case runs in a death-test child, and its printer bytes are
// read back from the file afterwards. Bytes are expected only when lines have gone to the printer.
TEST_F(CommandKeysTest, QuitAnsweredYesCancelsThePrinterAndEndsWithCodeZero) {
    const struct {
        const char* name;
        int32_t outputLines;
        uint8_t toPrinter;
        std::string printed;
    } cases[] = {
        {"after output", 4, 1, "\x18\x0C\x0C\r\n"},
        {"before any output", 0, 1, ""},
        {"with output to the screen", 4, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = testing::TempDir() + "quit_printer_" + std::to_string(getpid());
        // Removes the last case's file, since FilePrinter appends.
        std::remove(path.c_str());
        EXPECT_EXIT(
            {
                FilePrinter printer(path);
                SetPrinterPort(&printer);
                job.OutputLines = c.outputLines;
                gSettings.OutputToPrinter = c.toPrinter;
                gSettings.SaveScreen = 0;
                gSettings.SensorOn = 0;
                keys.PushText("Qy");
                PollCommandKey(job);
                std::abort();  // never reached: the quit ends the program
            },
            ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(ReadWhole(path), c.printed);
        std::remove(path.c_str());
    }
}

}  // namespace
