// The memory and user-settings windows on the cell grid.
#include "screen/info_windows.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/keyboard.h"
#include "screen/screen_probe.h"
#include "settings/settings.h"
#include "spooler/command_keys.h"

namespace {

// Checks the memory statistics and user settings windows that command keys open through
// PollCommandKey. Each test pushes the command key and a closing key, inspects the shot taken
// while the window waits, and checks the grid is restored afterwards. YesNoText, which formats the
// settings window's flags, is also tested on its own.
class InfoWindowsTest : public ::testing::Test {
  protected:
    PrintingScreen screen;
    PhotographingKeys& keys = screen.photoKeys;
    PrintJob job;
};

TEST_F(InfoWindowsTest, MemoryWindowShowsFreeHeapAndQueueSize) {
    const struct {
        int documents;
        const char* queueLine;
    } cases[] = {
        {0, "Queue Size  = 138 bytes      "},
        {1, "Queue Size  = 138 bytes      "},
        {2, "Queue Size  = 262 bytes      "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.documents);
        // Adds only the documents still missing, so the queue grows 0, 1, 2 across cases; its size
        // is the same for zero and one document and grows by 124 bytes with the second.
        screen.QueueDocuments(c.documents - gRun.QueueCount);
        keys.shots.clear();
        ScreenShot before = ScreenShot::Take();
        // m opens the window and x closes it: shot 0 is the command read, shot 1 the window's
        // wait.
        keys.PushText("mx");
        PollCommandKey(job);
        ASSERT_EQ(keys.shots.size(), 2u);
        const ScreenShot& shot = keys.shots[1];
        EXPECT_EQ(shot.Text(9, 25, 1), "\xC9");
        EXPECT_EQ(shot.Text(12, 56, 1), "\xBC");
        EXPECT_NE(shot.Text(9, 25, 32).find(" Memory Statistics "), std::string::npos);
        EXPECT_EQ(shot.Text(10, 27, 14), "Avail Mem.  = ");
        // Free heap varies from run to run, so only the word bytes is looked for.
        EXPECT_NE(shot.Text(10, 27, 29).find(" bytes"), std::string::npos) << shot.Text(10, 27, 29);
        EXPECT_EQ(shot.Text(11, 27, 29), c.queueLine);
        EXPECT_EQ(shot.Attr(11, 27), 30);
        EXPECT_FALSE(shot.cursorVisible);
        EXPECT_EQ(ScreenShot::Take().cells, before.cells);
    }
}

TEST_F(InfoWindowsTest, SettingsWindowShowsFlagsNumbersAndTheConfigurationFile) {
    gRun.ConfigPath = "None found";
    gSettings.PageLength = 63;
    gSettings.PrinterCps = 2000;
    gSettings.PageWidth = 80;
    gSettings.LeftMargin = -1000;  // wider than the field: takes the columns it needs
    gSettings.DuplicatesAllowed = 1;
    gSettings.SaveScreen = 0;
    gSettings.PageHeaders = 1;
    job.HeadersActive = 0;  // the copy being printed has no header
    gSettings.HeaderOverride = 1;
    ScreenShot before = ScreenShot::Take();
    keys.PushText("D");
    keys.PushExtended(kScanDown);

    PollCommandKey(job);

    // The command key, then the window's wait, which the arrow's two codes reach together.
    ASSERT_EQ(keys.shots.size(), 3u);
    const ScreenShot& shot = keys.shots[1];
    EXPECT_EQ(shot.Text(6, 8, 1), "\xDA");
    EXPECT_EQ(shot.Attr(6, 8), 10);
    EXPECT_NE(shot.Text(6, 8, 64).find(" User Settings "), std::string::npos);
    size_t bottom = shot.Text(17, 8, 64).find(" Press a key to continue ");
    ASSERT_NE(bottom, std::string::npos);
    EXPECT_EQ(shot.Attr(17, 8 + static_cast<int>(bottom)), 47);
    EXPECT_EQ(shot.Text(8, 8, 2), "\xC3\xC4");
    EXPECT_EQ(shot.Text(7, 10, 31), "Configuration File : None found");
    EXPECT_EQ(shot.Attr(7, 31), 14);

    const char* left[] = {
        "Duplicate docs allowed. . Yes", "Save initial screen . . . No ",
        "Date/time stamp . . . . . No ", "Print page numbers. . . . No ",
        "Print page headers. . . . No ", "Watch edge for runoff . . No ",
        "Header Over-ride. . . . . Yes",
    };
    // Flags read Yes or No padded to three cells, so each line is 29 cells; Print page headers
    // reads No because the copy's HeadersActive is 0 although gSettings.PageHeaders is 1.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(shot.Text(9 + i, 10, 29), left[i]);
    EXPECT_EQ(shot.Attr(9, 36), 15);
    const char* right[] = {
        "Page length set to. . .   63",
        "Printer's CPS set to. . 2000",
        "Page width set to . . .   80",
        "Left margin set to. . . -1000",
    };
    for (int i = 0; i < 4; ++i) {
        // Each line is read at its own length, so the -1000 margin line, one cell longer than the
        // others, is checked whole.
        EXPECT_EQ(shot.Text(9 + i, 41, static_cast<int>(std::string(right[i]).size())), right[i]);
    }
    EXPECT_EQ(shot.Attr(9, 67), 15);

    // The arrow closed the window whole: nothing is left for the dispatcher.
    EXPECT_FALSE(KeyPressed());
    EXPECT_EQ(ScreenShot::Take().cells, before.cells);
}

TEST(YesNoTextTest, FlagsReadYesOrNoInThreeColumns) {
    // 2 reads No as 0 does; only 1 gives Yes among these values, and No is padded to Yes's three
    // cells.
    EXPECT_EQ(YesNoText(1), "Yes");
    EXPECT_EQ(YesNoText(0), "No ");
    EXPECT_EQ(YesNoText(2), "No ");
}

}  // namespace
