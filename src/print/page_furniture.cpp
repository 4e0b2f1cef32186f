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

// The text viewing window's inside width; furniture lines are centred to it before they are drawn
// at row 22, column 2.
constexpr int kViewWidth = 78;  // inside width of the text viewing window

// Stamp and page numbers go only to a Manual document bound for the printer, since an Auto
// document's pages break at its own form feeds.
bool FurnitureWanted(const PrintJob& job, const Settings& settings) {
    return settings.OutputToPrinter && job.PageMode == kPageModeManual;
}

// Both the printer and the viewing window get the line.
void PrintAndShow(std::string text, PrintJob& job, Settings& settings) {
    // The printer gets the text first, as passed: ShowFurnitureLine centres its argument in place,
    // so showing it first would send the printer the 78-column centred copy.
    PrintLine(text, job, settings);
    if (!job.HandedOverAhead) ShowFurnitureLine(text, settings, job.DocumentEncoding);
}

}  // namespace

// Example: 120 document lines, TotalPages 2, stamp and page numbers on, no headers: 120 + 3 + 4 =
// 127 adjusted lines; with PageLength 66 that is about 1.92 pages.
double EstimatePages(PrintJob& job, const Settings& settings) {
    job.AdjustedLines = job.DocumentLines;
    auto pageNumberLines = static_cast<int64_t>(RoundHalfAway(job.TotalPages * 2));
    if (!job.HeadersActive) {
        if (settings.DateTimeStamp) job.AdjustedLines += 3;
        if (settings.PageNumbers) job.AdjustedLines += pageNumberLines;
    } else {
        job.AdjustedLines += pageNumberLines;
    }
    // Without a page length nothing is ever broken: the document is one page.
    if (settings.PageLength <= 0) return 1;
    return static_cast<double>(job.AdjustedLines) / settings.PageLength;
}

// A scan that met neither a form feed nor PageLength lines leaves the mode Unknown, which is
// treated as Manual. DocumentLines is replaced by the adjusted count, so a second call must first
// restore the scanned count.
void PageSetup(PrintJob& job, const Settings& settings) {
    if (job.PageMode == kPageModeUnknown) job.PageMode = kPageModeManual;
    if (job.PageMode == kPageModeManual) {
        job.TotalPages =
            settings.PageLength <= 0
                ? 1
                : RoundHalfAway(static_cast<double>(job.DocumentLines) / settings.PageLength);
        job.PagesLeft = EstimatePages(job, settings);
        job.DocumentLines = job.AdjustedLines;
        // Rounds up any fraction: 1.92 gives 2; 2.3 rounds to 2, which is less, so 3.3 rounds to
        // 3.
        double r = RoundHalfAway(job.PagesLeft);
        job.PagesLeft = r < job.PagesLeft ? RoundHalfAway(job.PagesLeft + 1) : r;
        job.TotalPages = job.PagesLeft;
    }
    ShowPageMode(job);
}

// Any mode other than Auto, Unknown included, reads Manual.
void ShowPageMode(const PrintJob& job) {
    WriteStatusField(kPageModeField,
                     Centre(job.PageMode == kPageModeAuto ? "Auto" : "Manual", 8, ' '));
}

// The caller's string comes back centred. Delay flushes the screen and printer before it sleeps.
void ShowFurnitureLine(std::string& text, const Settings& settings, TextEncoding encoding) {
    text = Centre(text, kViewWidth, ' ', encoding);
    SetCursorPos(22, 2);
    ConsoleWriteLine(text, encoding);
    if (settings.LineDelay > 0) Delay(settings.LineDelay);
}

// The header line and a blank line add two lines to both the page count and the output count.
void HeaderBlock(PrintJob& job, Settings& settings) {
    if (!settings.OutputToPrinter) return;
    // A header typed for a document in the other encoding is written in this one's.
    PrintAndShow(RecodeText(job.PageHeaderText, job.PageHeaderEncoding, job.DocumentEncoding), job,
                 settings);
    PrintAndShow("", job, settings);
    job.PageLines += 2;
    job.OutputLines += 2;
}

// The name is recoded from the encoding its own bytes show into the document's.
void DocumentStamp(PrintJob& job, Settings& settings) {
    std::string nameLine =
        "*  File name : " +
        RecodeText(job.DocumentName, NameEncoding(job.DocumentName), job.DocumentEncoding) + "  " +
        job.DocumentDateText;
    std::string printedLine = "*  Printed: " + DateLongText() + "  " + TimeText();
    if (!FurnitureWanted(job, settings)) return;
    PrintAndShow(nameLine, job, settings);
    PrintAndShow(printedLine, job, settings);
    PrintAndShow("  ", job, settings);
    job.PageLines += 2;
    job.OutputLines += 2;
}

void PageNumberBlock(PrintJob& job, Settings& settings) {
    int64_t pageCounter = job.PageCounter;
    if (!FurnitureWanted(job, settings)) return;
    // While printing, a footer is built only when two rows are left on the page: one blank and one
    // footer.
    if (job.DocumentPhase == 'B' &&
        (settings.PageLength <= 0 || job.PageLines != settings.PageLength - 2)) {
        return;  // called for every line: nothing to build until the foot of the page
    }
    std::string total = RealText(job.TotalPages, 0, 0);
    if (job.DocumentPhase == 'B') {
        // Numbers of four digits and more stand whole: a page number is never cut.
        std::string page = IntText(static_cast<int64_t>(pageCounter) + 1);
        std::string footer = "- " + PadLeft(page, std::max<int>(3, page.size()), ' ') + " of " +
                             PadLeft(total, std::max<int>(3, total.size()), ' ') + " -";
        PrintAndShow("", job, settings);
        PrintAndShow(Centre(footer, settings.PageWidth, ' '), job, settings);
        // Marks the page full, so PageLineBookkeeping's ">=" test breaks it.
        job.PageLines = settings.PageLength;
        job.OutputLines += 2;
    } else if (job.AbortRequested) {
        std::string blank;
        PrintLine(blank, job, settings);
        std::string note = Centre("**  Document aborted  **", settings.PageWidth, ' ');
        PrintLine(note, job, settings);
    } else {
        // Example: PageLength 66 with 40 lines used gives 24 blank lines, then the last footer.
        for (int64_t n = settings.PageLength - job.PageLines - 2; n >= 1; --n) {
            std::string blank;
            PrintLine(blank, job, settings);
        }
        PrintAndShow(Centre("- " + total + " of " + total + " -", settings.PageWidth, ' '), job,
                     settings);
        job.OutputLines += 2;
    }
}
