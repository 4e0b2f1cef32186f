// The main screen's fixed layout, status fields, command bar, next-document row and restore.
#include "common/text.h"
#include "print/print_fixture.h"
#include "queue/node_list.h"
#include "queue/queue_panels.h"

namespace {

using MainScreenTest = PrintFixture;

// One run of text expected at a 1-based row and column, with the one attribute that every cell of
// the run must carry.
struct Expected {
    int row, col;
    std::string text;
    int attr;
};

// Compares each run's characters through ScreenText, then walks the run cell by cell so that a
// single wrong attribute is reported with its offset; an empty text checks nothing.
void ExpectCells(const std::vector<Expected>& cells) {
    for (const Expected& e : cells) {
        // Names the run's start in any failure below, since one call checks many runs.
        SCOPED_TRACE(testing::Message() << "row " << e.row << " col " << e.col);
        EXPECT_EQ(ScreenText(e.row, e.col, static_cast<int>(e.text.size())), e.text);
        for (int i = 0; i < static_cast<int>(e.text.size()); ++i)
            EXPECT_EQ(ScreenCell(e.row, e.col + i).attr, e.attr) << "offset " << i;
    }
}

// Needs only the drawing the fixture has already done: title, frame pieces, the two heading rows,
// the fixed labels, the primary command bar on row 24 and the hint on row 25.
TEST_F(MainScreenTest, FixedLayout) {
    ExpectCells({
        {1, 1, std::string(34, ' '), 7},
        {1, 35, "Quillon v4.0", 15},
        {2, 1, "\xD5\xCD\xCD", 3},
        {2, 80, "\xB8", 3},
        {3, 1, "\xB3", 3},
        {3, 2, " Output to   Queue   Page Mode    Print Time    Scroll Rate   Sensor   Copies ",
         31},
        {4, 1, "\xC3\xC4\xC4", 3},
        {4, 80, "\xB4", 3},
        {6, 1, "\xC3", 3},
        {8, 80, "\xB4", 3},
        {5, 44, "min.", 7},
        {7, 2, " # Pages        % Printed          File Name     Size(bytes)  File Date       ",
         31},
        {9, 17, "%", 7},
        {10, 73, " - Next", 2},
        {11, 1, "\xD4\xCD", 3},
        {12, 1, "\xD5\xCD", 3},
        {13, 2, std::string(78, ' '), 7},
        {23, 80, "\xBE", 3},
        {24, 1, "A", 116},
        {24, 2, "bort ", 112},
        {24, 50, "V", 116},
        {24, 51, "iew Queue ", 112},
        {24, 61, "\x18\x19", 116},
        {24, 63, " Copies ", 112},
        {24, 77, "uit ", 112},
        {25, 15, "\xAF Tap F-1 to display the Secondary command list \xAE", 14},
    });
    // The drawn main screen leaves exactly two windows open; the restore test below closes both of
    // them.
    EXPECT_EQ(OpenWindowCount(), 2);
    EXPECT_FALSE(CursorVisible());
}

// Each DrawCommandBar draws the bar that CommandBarNext names and then flips the flag. The fixed
// layout shows the primary bar, so the first call draws the secondary bar and sets the flag to 0,
// and the second draws the primary bar again and sets it to 1.
TEST_F(MainScreenTest, CommandBarAlternates) {
    DrawCommandBar();
    ExpectCells({
        {24, 1, "D", 116},
        {24, 2, "efaults ", 112},
        {24, 10, "M", 116},
        {24, 24, "se headers(On/Off)", 112},
        {24, 42, std::string(39, ' '), 127},
        {25, 1, std::string(15, ' '), 7},
        {25, 16, "\xAF Tap F-1 to display the Primary command list \xAE", 14},
        {25, 63, std::string(16, ' '), 7},
    });
    EXPECT_EQ(gRun.CommandBarNext, 0);
    DrawCommandBar();
    // The hints differ in length: the Primary one is 47 cells at 16 to 62 and the Secondary one is
    // 49 cells at 15 to 63. Each is padded with blanks, so switching leaves no marker of the other
    // hint behind at column 14 or column 64.
    ExpectCells({{24, 1, "A", 116}, {25, 14, " ", 7}, {25, 15, "\xAF", 14}, {25, 64, " ", 7}});
    EXPECT_EQ(gRun.CommandBarNext, 1);
}

// QueueCount is right-aligned in four cells ("  12") and Copies is left-aligned in two ("3 "), so
// a one-digit value also clears the cell a two-digit value used.
TEST_F(MainScreenTest, RunStatusFields) {
    gRun.QueueCount = 12;
    gSettings.Copies = 3;
    ShowRunStatus();
    ExpectCells({
        {5, 4, "Printer", 14},
        {5, 15, "  12", 3},
        {5, 24, "Scanning", 143},
        {5, 51, " Normal  ", 14},
        {5, 66, "On ", 14},
        {5, 76, "3 ", 15},
        {9, 20, "[     \xB3     ]", 2},
    });
    // Both flags change what ShowRunStatus writes. "Off" is expected in attribute 15, where "On "
    // was 14, and with output to the screen the scroll-rate field is expected to read Slow.
    gSettings.OutputToPrinter = 0;
    gSettings.SensorOn = 0;
    ShowRunStatus();
    ExpectCells({{5, 4, "Screen ", 14}, {5, 51, "  Slow  ", 14}, {5, 66, "Off", 15}});
}

// One waiting document, made current, fills row 10. Its name is cut to 12 cells, its size is
// comma-grouped and padded to 8 cells, and its date is built by FileDateText, so the test does not
// spell the date out.
TEST_F(MainScreenTest, NextPanel) {
    QueueEntry entry;
    std::snprintf(entry.Name, sizeof entry.Name, "%s", "A-VERY-LONG-NAME.TXT");
    entry.FileSize = 12345;
    entry.FileTime = (7u << 25 | 3u << 21 | 3u << 16);  // 3 March 1987
    ListAppendRecord(DocumentQueue, entry);
    ListGoTo(DocumentQueue, ListFirst(DocumentQueue));
    ShowNextPanel();
    ExpectCells({
        {10, 38, "A-VERY-LONG-", 7},
        {10, 53, PadRight(CommaText(12345), 8, ' '), 10},
        {10, 64, FileDateText(entry.FileTime), 11},
        {10, 73, " - Next", 2},
    });

    // Stepping past the only node leaves no current document. The row then reads "Que Empty"
    // padded to 42 cells, which is columns 38 to 79, and the frame piece at column 80 must
    // survive.
    ListGoTo(DocumentQueue, NodeNext(ListCurrent(DocumentQueue)));
    ShowNextPanel();
    ExpectCells({{10, 38, PadRight("Que Empty", 42, ' '), 2}, {10, 80, "\xB3", 3}});
}

// Fills the save buffer with letters cycling a to z, all in one attribute, so that any cell
// restored out of place would differ from the buffer.
TEST_F(MainScreenTest, RestoreDosScreenPutsCellsAndCursorBack) {
    for (int i = 0; i < kScreenRows * kScreenCols; ++i)
        gRun.ScreenSaveBuffer[i] = Cell{static_cast<uint8_t>('a' + i % 26), 0x1E};
    gRun.SavedCursorRow = 5;
    gRun.SavedCursorCol = 7;
    // The two windows the main screen opened are closed, and the grid is cleared, before the
    // restore, so every checked cell must come from the buffer.
    CloseWindow();
    CloseWindow();
    ClearScreen();
    RestoreDosScreen();
    // Cell 0 holds 'a' + 0 % 26; the last cell is compared with the buffer itself rather than with
    // a worked-out letter.
    EXPECT_EQ(ScreenCell(1, 1), (Cell{'a', 0x1E}));
    EXPECT_EQ(ScreenCell(25, 80), gRun.ScreenSaveBuffer[kScreenRows * kScreenCols - 1]);
    EXPECT_EQ(CursorRow(), 5);
    EXPECT_EQ(CursorCol(), 7);
}

}  // namespace
