// Information windows (memory, user settings) and the Yes/No rendering of a flag.
#include "screen/info_windows.h"

#include <cstdint>
#include <limits>
#include <string>

#include "common/key_input.h"
#include "common/text.h"
#include "platform/keyboard.h"
#include "platform/kit/kit.h"
#include "platform/memory.h"
#include "queue/document_queue.h"
#include "settings/settings.h"

namespace {

// One Yes/No row of the settings window: YesNoText turns Value into the text written after Label.
struct FlagRow {
    int Row;
    const char* Label;
    uint8_t Value;
};

struct NumberRow {
    int Row;
    const char* Label;
    int16_t Value;
};

}  // namespace

// Both lines are padded to 29 columns, so each row of the 32-column window is written out to the
// same width whatever the figures.
void ShowMemoryStatistics() {
    // The figure keeps its whole value in the 9 columns before " bytes".
    std::string line1 =
        PadRight("Avail Mem.  = " + SizeFieldText(FreeHeapBytes(), 9) + " bytes", 29, ' ');
    std::string line2 =
        PadRight("Queue Size  = " + CommaText(QueueSizeFigure()) + " bytes", 29, ' ');
    SetWindowStyle(kStyleHideCursor);
    OpenWindow(9, 25, 4, 32, 30, 15, 3, 6);
    SetWindowTitle(kEdgeTop, kJustifyCentre, 79, " Memory Statistics ");
    WindowWrite(1, 2, line1);
    WindowWrite(2, 2, line2);
    // Any key closes the window; the key itself is not used.
    ReadKeyCode();
    CloseWindow();
}

void ShowUserSettings(const PrintJob& job) {
    SetWindowStyle(kStyleHideCursor + kStyleGrow);
    OpenWindow(6, 8, 12, 64, 7, 10, 2, 6);
    SetWindowTitle(kEdgeTop, kJustifyCentre, 79, " User Settings ");
    SetWindowTitle(kEdgeBottom, kJustifyCentre, 47, " Press a key to continue ");
    WindowDivider(2);
    WindowWrite(1, 2, "Configuration File : ");
    ScreenWriteNext(14, gRun.ConfigPath);

    // Row 7 shows the current job's HeadersActive, not gSettings.PageHeaders, so it reports
    // whether this document prints headers.
    const FlagRow flags[] = {
        {3, "Duplicate docs allowed. . ", gSettings.DuplicatesAllowed},
        {4, "Save initial screen . . . ", gSettings.SaveScreen},
        {5, "Date/time stamp . . . . . ", gSettings.DateTimeStamp},
        {6, "Print page numbers. . . . ", gSettings.PageNumbers},
        {7, "Print page headers. . . . ", job.HeadersActive},
        {8, "Watch edge for runoff . . ", gSettings.WatchEdge},
        {9, "Header Over-ride. . . . . ", gSettings.HeaderOverride},
    };
    for (const FlagRow& flag : flags) {
        WindowWrite(flag.Row, 2, flag.Label);
        ScreenWriteNext(15, YesNoText(flag.Value));
    }

    // These share rows 3 to 6 with the flags, in a second column starting at window column 33.
    const NumberRow numbers[] = {
        {3, "Page length set to. . . ", gSettings.PageLength},
        {4, "Printer's CPS set to. . ", gSettings.PrinterCps},
        {5, "Page width set to . . . ", gSettings.PageWidth},
        {6, "Left margin set to. . . ", gSettings.LeftMargin},
    };
    for (const NumberRow& number : numbers) {
        WindowWrite(number.Row, 33, number.Label);
        // Right-aligned in four columns; a longer number takes the columns it needs.
        std::string digits = IntText(number.Value);
        // A page length of 66 becomes "  66"; a value of 12345 has five digits and is written as
        // it is.
        if (digits.size() < 4) digits = PadLeft(digits, 4, ' ');
        ScreenWriteNext(15, digits);
    }

    ReadKeyCode();
    CloseWindow();
    SetWindowStyle(kStylePlain);
}

// Only exactly 1 reads Yes; 0, or any other value such as 2, reads "No ", whose trailing space
// keeps it three columns wide like "Yes".
std::string YesNoText(uint8_t flag) {
    return flag == 1 ? "Yes" : "No ";
}
