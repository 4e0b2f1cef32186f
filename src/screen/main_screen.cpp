// The main screen: banner, status window, text viewing window, command bar and hint.
#include "screen/main_screen.h"

#include <string>
#include <string_view>

#include "common/glyphs.h"
#include "common/screen_layout.h"
#include "common/text.h"
#include "platform/kit/kit.h"
#include "settings/settings.h"

namespace {

// Colour attributes of the command bar's hot keys, its other words, its blank fill, and the hint
// row.
constexpr uint8_t kHotKeyAttr = 116;
constexpr uint8_t kWordAttr = 112;
constexpr uint8_t kBarBlankAttr = 127;
constexpr uint8_t kHintAttr = 14;

// One run of command bar text in one of two attributes: the key a user taps, or the words around
// it.
struct BarSegment {
    bool hotKey;
    std::string_view text;
};

// Defined before kPrimaryList, whose string_view segment points into it; dynamic initialisation
// within one file follows definition order, so the view sees an already built string.
const std::string kArrowsUpDown = std::string(glyph::kUpArrow) + glyph::kDownArrow;

const BarSegment kPrimaryList[] = {
    {true, "A"},           {false, "bort "},         {true, "N"}, {false, "uke "},
    {true, "S"},           {false, "ensor On/Off "}, {true, "P"}, {false, "ause "},
    {true, "O"},           {false, "utput "},        {true, "-"}, {false, "/"},
    {true, "+"},           {false, " Scroll "},      {true, "V"}, {false, "iew Queue "},
    {true, kArrowsUpDown}, {false, " Copies "},      {true, "H"}, {false, "elp "},
    {true, "Q"},           {false, "uit "},
};

const BarSegment kSecondaryList[] = {
    {true, "D"}, {false, "efaults "},           {true, "M"}, {false, "emory Stats "},
    {true, "U"}, {false, "se headers(On/Off)"},
};

template <size_t N>
void WriteBarSegments(const BarSegment (&segments)[N]) {
    bool first = true;
    // The first segment places the text at row 24, column 1; every later one continues where the
    // previous write ended, so a list is one unbroken row.
    for (const BarSegment& segment : segments) {
        int attr = segment.hotKey ? kHotKeyAttr : kWordAttr;
        if (first) {
            ScreenWrite(24, 1, attr, segment.text);
            first = false;
        } else {
            ScreenWriteNext(attr, segment.text);
        }
    }
}

void WriteHint(std::string_view words) {
    std::string hint = std::string(glyph::kRightGuillemet) + " Tap F-1 to display the ";
    hint += words;
    hint += " command list ";
    hint += glyph::kLeftGuillemet;
    // Columns 1 to 78 of row 25 are blanked first, so the shorter "Primary" hint leaves no letters
    // of the longer "Secondary" one behind.
    ScreenFill(25, 1, 1, 78, 7, ' ');
    ScreenWriteCentered(25, 1, 78, kHintAttr, hint);
}

}  // namespace

void DrawMainScreen() {
    SetWindowStyle(kStyleHideCursor);
    OpenWindowAt(kStatusWindow, 15, 3, 4, 1);
    SetFrameStyle(2);
    WindowDivider(2);
    WindowDivider(4);
    WindowDivider(6);
    ScreenWrite(3, 2, 31,
                " Output to   Queue   Page Mode    Print Time    Scroll Rate   Sensor   Copies ");
    ScreenWrite(5, 44, 7, "min.");
    ScreenWriteCentered(1, 1, 80, 15, "Quillon v4.0");
    ScreenWrite(7, 2, 31,
                " # Pages        % Printed          File Name     Size(bytes)  File Date       ");
    ScreenWrite(9, 17, 7, "%");
    ScreenWrite(10, 73, 2, " - Next");
    OpenWindowAt(kTextViewWindow, 7, 3, 4, 2);
    // Draws whichever command list gRun.CommandBarNext selects and flips that flag.
    DrawCommandBar();
}

void ShowRunStatus() {
    // Each field is written at a fixed width, "Screen " as wide as "Printer" and "On " as wide as
    // "Off", so a new value covers the old one completely.
    WriteStatusField(kOutputField, gSettings.OutputToPrinter ? "Printer" : "Screen ");
    WriteStatusField(kQueueCountField, PadLeft(IntText(gRun.QueueCount), 4, ' '));
    WriteStatusField(kScrollRateField, gSettings.OutputToPrinter ? " Normal  " : "  Slow  ");
    if (gSettings.SensorOn) {
        WriteStatusField(kSensorField, "On ");
    } else {
        WriteStatusField(kSensorField, 15, "Off");
    }
    WriteStatusField(kCopiesField, PadRight(IntText(gSettings.Copies), 2, ' '));
    WriteStatusField(kProgressBarField, std::string("[     ") + glyph::kVertical + "     ]");
    WriteStatusField(kPageModeField, 143, Centre("Scanning", 8, ' '));
}

void DrawCommandBar() {
    // The whole 80-column row is blanked first because the secondary list is shorter than the
    // primary.
    ScreenFill(24, 1, 1, 80, kBarBlankAttr, ' ');
    if (gRun.CommandBarNext == 0) {
        WriteBarSegments(kPrimaryList);
        WriteHint("Secondary");
        // Each call shows one list and flips the flag, so the next call shows the other.
        gRun.CommandBarNext = 1;
    } else {
        WriteBarSegments(kSecondaryList);
        WriteHint("Primary");
        gRun.CommandBarNext = 0;
    }
}

void RestoreDosScreen() {
    RestoreScreenArea(1, 1, kScreenRows, kScreenCols, gRun.ScreenSaveBuffer.data());
    // The shell prints its prompt on the row below the command, so the cursor goes back to
    // where it stood rather than one row up.
    SetCursorPos(gRun.SavedCursorRow, gRun.SavedCursorCol);
}

// With NextPercentMark at 10, 9.4 percent returns at once, 9.5 rounds to 10 and draws one block,
// and 35 draws blocks for 10, 20 and 30, leaving the next mark at 40.
void AdvanceProgressBar(PrintJob& job, double percent) {
    // Rounded halves away from zero, it reaches the next mark from mark - 0.5 on.
    if (percent < job.NextPercentMark - 0.5) return;
    // The percentage rounded to a whole number, without formatting it first.
    int n = static_cast<int>(RoundHalfAway(percent));
    // The bar has ten marks; nothing goes past its closing bracket.
    while (n >= job.NextPercentMark && job.NextPercentMark <= 100) {
        ScreenWrite(9, job.NextBarColumn, 14, glyph::kBlock);
        job.NextPercentMark += 10;
        // Column 26 never gets a block: the block after column 25 goes to 27.
        if (++job.NextBarColumn == 26) job.NextBarColumn = 27;
    }
}
