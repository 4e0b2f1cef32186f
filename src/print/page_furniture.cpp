// Page furniture of Manual documents: page estimate, header, stamp and page-number footers.
#include "print/page_furniture.h"

#include <string>

#include "common/text.h"
#include "platform/kit/kit.h"
#include "platform/speaker.h"
#include "print/printer_output.h"
#include "settings/settings.h"

namespace {

constexpr int kViewWidth = 78;  // inside width of the text viewing window

bool FurnitureWanted() {
    return gSettings.OutputToPrinter && gRun.PageMode == kPageModeManual;
}

// Both the printer and the viewing window get the line.
void PrintAndShow(std::string text) {
    PrintLine(text);
    ShowFurnitureLine(text);
}

}  // namespace

double EstimatePages() {
    gRun.AdjustedLines = gRun.DocumentLines;
    int32_t pageNumberLines = static_cast<int32_t>(RoundHalfAway(gRun.TotalPages * 2));
    if (!gRun.HeadersActive) {
        if (gSettings.DateTimeStamp) gRun.AdjustedLines += 3;
        if (gSettings.PageNumbers) gRun.AdjustedLines += pageNumberLines;
    } else {
        gRun.AdjustedLines += pageNumberLines;
    }
    // Without a page length nothing is ever broken: the document is one page.
    if (gSettings.PageLength <= 0) return 1;
    return static_cast<double>(gRun.AdjustedLines) / gSettings.PageLength;
}

void PageSetup() {
    if (gRun.PageMode == kPageModeUnknown) gRun.PageMode = kPageModeManual;
    if (gRun.PageMode == kPageModeManual) {
        gRun.TotalPages =
            gSettings.PageLength <= 0
                ? 1
                : RoundHalfAway(static_cast<double>(gRun.DocumentLines) / gSettings.PageLength);
        gRun.PagesLeft = EstimatePages();
        gRun.DocumentLines = gRun.AdjustedLines;
        double r = RoundHalfAway(gRun.PagesLeft);
        gRun.PagesLeft = r < gRun.PagesLeft ? RoundHalfAway(gRun.PagesLeft + 1) : r;
        gRun.TotalPages = gRun.PagesLeft;
    }
    ScreenWrite(5, 24, 14, Centre(gRun.PageMode == kPageModeAuto ? "Auto" : "Manual", 8, ' '));
}

void ShowFurnitureLine(std::string& text) {
    text = Centre(text, kViewWidth, ' ');
    SetCursorPos(22, 2);
    ConsoleWriteLine(text);
    if (gSettings.LineDelay > 0) Delay(gSettings.LineDelay);
}

void HeaderBlock() {
    if (!gSettings.OutputToPrinter) return;
    PrintAndShow(gRun.PageHeaderText);
    PrintAndShow("");
    gRun.PageLines += 2;
    gRun.OutputLines += 2;
}

void DocumentStamp() {
    std::string nameLine = "*  File name : " + gRun.DocumentName + "  " + gRun.DocumentDateText;
    std::string printedLine = "*  Printed: " + DateLongText() + "  " + TimeText();
    if (!FurnitureWanted()) return;
    PrintAndShow(nameLine);
    PrintAndShow(printedLine);
    PrintAndShow("  ");
    gRun.PageLines += 2;
    gRun.OutputLines += 2;
}

void PageNumberBlock(int32_t pageCounter) {
    if (!FurnitureWanted()) return;
    if (gRun.DocumentPhase == 'B' &&
        (gSettings.PageLength <= 0 || gRun.PageLines != gSettings.PageLength - 2)) {
        return;  // called for every line: nothing to build until the foot of the page
    }
    std::string total = RealText(gRun.TotalPages, 0, 0);
    if (gRun.DocumentPhase == 'B') {
        std::string footer = "- " + PadLeft(IntText(pageCounter + 1), 3, ' ') + " of " +
                             PadLeft(total, 3, ' ') + " -";
        PrintAndShow("");
        PrintAndShow(Centre(footer, gSettings.PageWidth, ' '));
        gRun.PageLines = gSettings.PageLength;
        gRun.OutputLines += 2;
    } else if (gRun.AbortRequested) {
        std::string blank;
        PrintLine(blank);
        std::string note = Centre("**  Document aborted  **", gSettings.PageWidth, ' ');
        PrintLine(note);
    } else {
        for (int32_t n = gSettings.PageLength - gRun.PageLines - 2; n >= 1; --n) {
            std::string blank;
            PrintLine(blank);
        }
        PrintAndShow(Centre("- " + total + " of " + total + " -", gSettings.PageWidth, ' '));
        gRun.OutputLines += 2;
    }
}
