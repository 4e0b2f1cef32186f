// Page furniture of Manual documents: page estimate, header, stamp and page-number footers.
#include "print/page_furniture.h"

#include <algorithm>
#include <string>

#include "common/screen_layout.h"
#include "common/text.h"
#include "common/text_width.h"
#include "platform/kit/kit.h"
#include "platform/waits.h"
#include "print/printer_output.h"
#include "settings/settings.h"

namespace {

constexpr int kViewWidth = 78;  // inside width of the text viewing window

bool FurnitureWanted(const RunState& run, const Settings& settings) {
    return settings.OutputToPrinter && run.PageMode == kPageModeManual;
}

// Both the printer and the viewing window get the line.
void PrintAndShow(std::string text, RunState& run, Settings& settings) {
    PrintLine(text, run, settings);
    ShowFurnitureLine(text, settings, run.DocumentEncoding);
}

}  // namespace

double EstimatePages(RunState& run, const Settings& settings) {
    run.AdjustedLines = run.DocumentLines;
    auto pageNumberLines = static_cast<int64_t>(RoundHalfAway(run.TotalPages * 2));
    if (!run.HeadersActive) {
        if (settings.DateTimeStamp) run.AdjustedLines += 3;
        if (settings.PageNumbers) run.AdjustedLines += pageNumberLines;
    } else {
        run.AdjustedLines += pageNumberLines;
    }
    // Without a page length nothing is ever broken: the document is one page.
    if (settings.PageLength <= 0) return 1;
    return static_cast<double>(run.AdjustedLines) / settings.PageLength;
}

void PageSetup(RunState& run, const Settings& settings) {
    if (run.PageMode == kPageModeUnknown) run.PageMode = kPageModeManual;
    if (run.PageMode == kPageModeManual) {
        run.TotalPages =
            settings.PageLength <= 0
                ? 1
                : RoundHalfAway(static_cast<double>(run.DocumentLines) / settings.PageLength);
        run.PagesLeft = EstimatePages(run, settings);
        run.DocumentLines = run.AdjustedLines;
        double r = RoundHalfAway(run.PagesLeft);
        run.PagesLeft = r < run.PagesLeft ? RoundHalfAway(run.PagesLeft + 1) : r;
        run.TotalPages = run.PagesLeft;
    }
    WriteStatusField(kPageModeField,
                     Centre(run.PageMode == kPageModeAuto ? "Auto" : "Manual", 8, ' '));
}

void ShowFurnitureLine(std::string& text, const Settings& settings, TextEncoding encoding) {
    text = Centre(text, kViewWidth, ' ', encoding);
    SetCursorPos(22, 2);
    ConsoleWriteLine(text, encoding);
    if (settings.LineDelay > 0) Delay(settings.LineDelay);
}

void HeaderBlock(RunState& run, Settings& settings) {
    if (!settings.OutputToPrinter) return;
    // A header typed for a document in the other encoding is written in this one's.
    PrintAndShow(RecodeText(run.PageHeaderText, run.PageHeaderEncoding, run.DocumentEncoding), run,
                 settings);
    PrintAndShow("", run, settings);
    run.PageLines += 2;
    run.OutputLines += 2;
}

void DocumentStamp(RunState& run, Settings& settings) {
    std::string nameLine =
        "*  File name : " +
        RecodeText(run.DocumentName, NameEncoding(run.DocumentName), run.DocumentEncoding) + "  " +
        run.DocumentDateText;
    std::string printedLine = "*  Printed: " + DateLongText() + "  " + TimeText();
    if (!FurnitureWanted(run, settings)) return;
    PrintAndShow(nameLine, run, settings);
    PrintAndShow(printedLine, run, settings);
    PrintAndShow("  ", run, settings);
    run.PageLines += 2;
    run.OutputLines += 2;
}

void PageNumberBlock(RunState& run, Settings& settings) {
    int64_t pageCounter = run.PageCounter;
    if (!FurnitureWanted(run, settings)) return;
    if (run.DocumentPhase == 'B' &&
        (settings.PageLength <= 0 || run.PageLines != settings.PageLength - 2)) {
        return;  // called for every line: nothing to build until the foot of the page
    }
    std::string total = RealText(run.TotalPages, 0, 0);
    if (run.DocumentPhase == 'B') {
        // Numbers of four digits and more stand whole: a page number is never cut.
        std::string page = IntText(static_cast<int64_t>(pageCounter) + 1);
        std::string footer = "- " + PadLeft(page, std::max<int>(3, page.size()), ' ') + " of " +
                             PadLeft(total, std::max<int>(3, total.size()), ' ') + " -";
        PrintAndShow("", run, settings);
        PrintAndShow(Centre(footer, settings.PageWidth, ' '), run, settings);
        run.PageLines = settings.PageLength;
        run.OutputLines += 2;
    } else if (run.AbortRequested) {
        std::string blank;
        PrintLine(blank, run, settings);
        std::string note = Centre("**  Document aborted  **", settings.PageWidth, ' ');
        PrintLine(note, run, settings);
    } else {
        for (int64_t n = settings.PageLength - run.PageLines - 2; n >= 1; --n) {
            std::string blank;
            PrintLine(blank, run, settings);
        }
        PrintAndShow(Centre("- " + total + " of " + total + " -", settings.PageWidth, ' '), run,
                     settings);
        run.OutputLines += 2;
    }
}
