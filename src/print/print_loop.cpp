// The document print loop: scan once, then print copy by copy with the status fields current.
#include "print/print_loop.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "common/encoding_check.h"
#include "common/glyphs.h"
#include "common/line_reader.h"
#include "common/screen_layout.h"
#include "common/text.h"
#include "common/text_width.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/kit/kit.h"
#include "platform/session.h"
#include "platform/terminal.h"
#include "platform/waits.h"
#include "print/page_furniture.h"
#include "print/printer_job_view.h"
#include "print/printer_output.h"
#include "printer/printer_port.h"
#include "screen/header_prompts.h"
#include "screen/main_screen.h"
#include "settings/settings.h"

namespace {

constexpr int kDisplayWidth = 77;
constexpr int kCopyEndPauseMs = 400;

// The line count of the scan, before PageSetup adds the furniture: every copy with an active
// header starts its page estimate from it again, so later copies do not count headers twice.
int64_t gScannedLines = 0;
// The bytes the scan read: a copy stops there, so a document that grows while it is printed
// (the printer's own output file, a log) cannot keep the copy going for ever.
uint64_t gScannedBytes = 0;

bool HasFormFeed(std::string_view line) {
    return line.find('\f') != std::string_view::npos;
}

bool OnlyFormFeeds(std::string_view line) {
    return !line.empty() && line.find_first_not_of('\f') == std::string_view::npos;
}

// While a copy is handed to a printer that reports its jobs, pages left and per cent wait
// for the printer's word (printer_job_view.h): the hand-over says nothing of the paper.
bool gFiguresFollowPaper = false;

void ShowPagesLeft(double pagesLeft) {
    if (gFiguresFollowPaper) return;
    double rounded = RoundHalfAway(pagesLeft);
    WriteStatusField(kPagesLeftField,
                     PadLeft(CountFieldText(static_cast<int64_t>(rounded), 4), 4, ' '));
}

// A count from 0 to 999 right-aligned in three columns, as PadLeft(IntText(n), 3, ' ') gives it,
// written into a fixed place: the title changes on every line and must cost no formatting calls.
void PutCount3(char* out, int64_t n) {
    out[0] = n >= 100 ? static_cast<char>('0' + n / 100) : ' ';
    out[1] = n >= 10 ? static_cast<char>('0' + n / 10 % 10) : ' ';
    out[2] = static_cast<char>('0' + n % 10);
}

// A count in three columns up to 999; beyond, in four as CountFieldText fits it.
void AppendCount(std::string& out, int64_t n) {
    if (n >= 0 && n <= 999) {
        char field[3];
        PutCount3(field, n);
        out.append(field, 3);
        return;
    }
    std::string t = CountFieldText(n, 4);
    if (t.size() < 3) out.append(3 - t.size(), ' ');
    out += t;
}

// The widest the page title has been on this frame line: a shorter one is led by frame line so
// that no character of the wider one stays behind.
std::size_t gTitleWidth = 0;

// The page title changes with every line, so it reaches the grid only when the grid is read
// (a flush, a window opening): the counters are kept as they stood when the line set them.
int64_t gTitlePage = 0;
int64_t gTitleLines = 0;

// "╡ Pages = ppp Lines = lll ╞"
void WritePageTitle() {
    static std::string title;
    title.assign("\xB5 Pages = ");
    AppendCount(title, gTitlePage);
    title += " Lines = ";
    AppendCount(title, gTitleLines);
    title += " \xC6";
    if (title.size() < gTitleWidth) title.insert(0, gTitleWidth - title.size(), '\xCD');
    gTitleWidth = title.size();
    SetWindowTitle(kEdgeTop, kJustifyRight, -1, title);
}

void ShowPageTitle() {
    gTitlePage = gRun.PageCounter;
    gTitleLines = gRun.PageLines;
    MarkDeferredWrites();
}

// The per-cent field, rewritten only when its rounded value changes.
int gShownPercent = -1;
// The scroll rate the field shows, rewritten only when the rate changes.
int gShownLineDelay = -1;

void ShowPercent(double percent) {
    // Rounded halves away from zero, the shown value k stands for [k - 0.5, k + 0.5).
    if (gShownPercent >= 0 && percent >= gShownPercent - 0.5 && percent < gShownPercent + 0.5) {
        return;
    }
    int rounded = static_cast<int>(RoundHalfAway(percent));
    if (rounded == gShownPercent) return;
    gShownPercent = rounded;
    char field[4] = {' ', ' ', ' ', 0};
    PutCount3(field, rounded);
    WriteStatusField(kPercentField, std::string_view(field, 3));
}

std::string DocumentPath() {
    return gRun.DocumentDir + gRun.DocumentName;
}

void OpenDocument(LineReader& reader, char* buffer) {
    std::string path = DocumentPath();
    uint16_t result = ReaderOpen(reader, path, kDocumentBufferSize, buffer);
    if (result != kReaderDone) ReportFatalError(result, path);
}

void PauseLine(int ms) {
    if (ms > 0) Delay(ms);
}

void CountScannedLine(std::string_view line) {
    ++gRun.DocumentLines;
    gRun.DocumentBytes += static_cast<int64_t>(line.size()) + 2;
    bool formFeed = HasFormFeed(line);
    switch (gRun.PageMode) {
        case kPageModeUnknown:
            if (formFeed) {
                gRun.PageMode = kPageModeAuto;
                gRun.PagesLeft += 1;
            }
            if (gRun.DocumentLines == gSettings.PageLength) {
                gRun.PageMode = kPageModeManual;
                gRun.PagesLeft += 1;
            }
            break;
        case kPageModeAuto:
            if (formFeed) gRun.PagesLeft += 1;
            break;
        case kPageModeManual:
            if (formFeed && OnlyFormFeeds(line)) --gRun.DocumentLines;
            break;
        default:
            break;
    }
}

void StartCopy() {
    gRun.OutputLines = 0;
    gRun.PageLines = 0;
    gRun.BytesPrinted = 0;
    gRun.PageCounter = 0;
    gRun.NextPercentMark = 10;
    gRun.NextBarColumn = 21;
    gRun.PagesLeft = gRun.TotalPages;
    gFiguresFollowPaper = FollowingPrinterJobs(gSettings);
    ShowPagesLeft(gRun.PagesLeft);
    WriteStatusField(kPrintTimeField, RealFieldText(gRun.PrintTimeEstimate, 8, 1));
    gRun.DocumentPhase = 'B';
    gShownPercent = -1;
    gShownLineDelay = -1;
}

// The size of the document being scanned, for its progress; -1 when unknown (a FIFO).
int64_t gScanSize = -1;

// How far the scan has read, in the per-cent field while "Scanning" shows.
void ShowScanProgress(uint64_t bytesRead) {
    if (gScanSize <= 0) return;
    double percent = static_cast<double>(bytesRead) / static_cast<double>(gScanSize) * 100;
    ShowPercent(percent < 100 ? percent : 100);
}

void AskForHeader() {
    if (gRun.PageMode != kPageModeManual) return;
    if (gSettings.HeaderOverride || !gSettings.PageHeaders) return;
    if (AskCurrentPageHeader() == 'Y')
        gRun.PageHeaderText = EnterNewPageHeader(gRun.PageHeaderText);
}

}  // namespace

bool PageLineBookkeeping(RunState& run, Settings& settings) {
    bool formFeed = HasFormFeed(run.CurrentLine);
    if (run.PageMode == kPageModeAuto) {
        if (formFeed) {
            ++run.PageCounter;
            run.PageLines = 0;
            run.PagesLeft -= 1;
            ShowPagesLeft(run.PagesLeft);
        }
        return false;
    }
    if (run.PageMode != kPageModeManual) return false;
    bool skip = false;
    if (formFeed) {
        // Pages break by count here: a form feed goes, any text beside it stays an ordinary line.
        std::erase(run.CurrentLine, '\f');
        if (run.CurrentLine.empty()) {
            skip = true;
            --run.OutputLines;
            --run.PageLines;
        }
    }
    // Page numbers are built only at the foot of a page (checked here, as the call costs more
    // than the test on every line).
    if (settings.PageNumbers &&
        (run.DocumentPhase != 'B' ||
         (settings.PageLength > 0 && run.PageLines == settings.PageLength - 2))) {
        PageNumberBlock(run, settings);
    }
    // ">=" rather than "==": furniture on a very short page may step over the page length.
    if (settings.PageLength > 0 && run.PageLines >= settings.PageLength) {
        ++run.PageCounter;
        run.PagesLeft -= 1;
        if (run.PagesLeft < 1) run.PagesLeft = 1;
        ShowPagesLeft(run.PagesLeft);
        if (settings.OutputToPrinter) PrinterFormFeed();
        run.PageLines = 0;
        if (run.HeadersActive) HeaderBlock(run, settings);
    }
    return skip;
}

void ResetPrintCounters() {
    gRun.AdjustedLines = 0;
    gRun.TotalPages = 0;
    gRun.OutputLines = 0;
}

void ScanDocument(CommandPoll pollKeys) {
    auto buffer = std::make_unique<char[]>(kDocumentBufferSize);
    gRun.DocumentBytes = 0;
    gRun.DocumentLines = 0;
    gRun.TotalPages = 0;
    gRun.PagesLeft = 0;
    gRun.CurrentLine.clear();
    // Nothing of this document has been printed: a quit or abort during the scan cancels nothing.
    gRun.OutputLines = 0;
    WindowClearFrameLine(kEdgeTop);
    gTitleWidth = 0;
    // A directory that is valid UTF-8 is shown as such, the title's glyphs with it.
    TextEncoding dirEncoding = NameEncoding(gRun.DocumentDir);
    SetWindowTitle(kEdgeTop, kJustifyLeft, -1,
                   RecodeText(glyph::kDoubleLeftTee, TextEncoding::Cp437, dirEncoding) +
                       " Doc path: " + PathField(gRun.DocumentDir, dirEncoding) + " " +
                       RecodeText(glyph::kDoubleRightTee, TextEncoding::Cp437, dirEncoding),
                   dirEncoding);
    // "Scanning" stays up while a long document is read.
    FlushScreen();

    LineReader reader;
    OpenDocument(reader, buffer.get());
    gScanSize = FileSizeOf(reader.Handle);
    // Lines are counted where they lie in the block; only a line that needs assembling (a CR,
    // a line across the block's end, a long line) is copied, into `spill`.
    std::string_view line;
    std::string spill;
    uint64_t blockEnd = 0;
    gShownPercent = -1;
    EncodingCheck encoding;
    while (!gRun.AbortRequested && ReaderReadLineView(reader, line, spill) == kReaderDone) {
        CountScannedLine(line);
        CheckEncoding(encoding, line);
        // A full-length line may have been cut by the reader in the middle of a character; any
        // other line ended at a line end, which no character may straddle.
        if (line.size() < kLineMax) CheckEncoding(encoding, "\n");
        if (reader.FileOffset != blockEnd) {
            blockEnd = reader.FileOffset;
            ShowScanProgress(blockEnd);
            if (pollKeys != nullptr) pollKeys();
            FlushScreenIfDue();
        }
    }
    gScannedBytes = reader.FileOffset;
    ReaderClose(reader);
    gRun.DocumentEncoding = DecidedEncoding(encoding);
    if (gShownPercent >= 0) {
        // The copy starts from the blank field, as after the previous copy.
        WriteStatusField(kPercentField, 0, "   ");
        gShownPercent = -1;
    }

    gScannedLines = gRun.DocumentLines;
    gRun.TotalPages = gRun.PagesLeft;
    PageSetup(gRun, gSettings);
}

void PrintDocumentCopy(CommandPoll pollCommands) {
    if (gRun.AbortRequested) {
        gSettings.Copies = 0;
        return;
    }
    AwaitPrinter(gRun, gSettings, pollCommands);
    auto buffer = std::make_unique<char[]>(kDocumentBufferSize);
    // The margin is counted on top of the width, as the widest line a copy can send.
    PrinterDocumentLayout(
        {gRun.DocumentEncoding, gSettings.PageLength, gSettings.PageWidth + gSettings.LeftMargin});
    StartCopy();
    LineReader reader;
    OpenDocument(reader, buffer.get());
    reader.Limit = gScannedBytes;
    reader.Encoding = gRun.DocumentEncoding;
    AskForHeader();
    if (gRun.HeadersActive) {
        gRun.DocumentLines = gScannedLines;
        PageSetup(gRun, gSettings);
        gRun.PagesLeft = gRun.TotalPages;
        ShowPagesLeft(gRun.PagesLeft);
        HeaderBlock(gRun, gSettings);
    }
    if (gSettings.DateTimeStamp) DocumentStamp(gRun, gSettings);

    // Kept across lines so that printing a line allocates nothing.
    static std::string displayCopy;
    static std::string expanded;
    gRun.CurrentLine.reserve(2 * kLineMax);
    SetDeferredWriter(WritePageTitle);
    while (ReaderReadLine(reader, gRun.CurrentLine) == kReaderDone && !gRun.AbortRequested) {
        if (pollCommands != nullptr) pollCommands();
        // Output switched back to the printer mid-document waits for it as a document start does.
        AwaitPrinter(gRun, gSettings, pollCommands);
        ++gRun.OutputLines;
        ++gRun.PageLines;
        ShowPageTitle();
        gRun.BytesPrinted += static_cast<int64_t>(gRun.CurrentLine.size()) + 2;
        // A document that grew since the scan must not push the figures past 100.
        gRun.PercentPrinted =
            gRun.DocumentBytes > gRun.BytesPrinted
                ? static_cast<double>(gRun.BytesPrinted) / gRun.DocumentBytes * 100
                : 100;
        bool skip = PageLineBookkeeping(gRun, gSettings);
        if (!skip) {
            TextEncoding encoding = gRun.DocumentEncoding;
            // Tabs become blanks to the next multiple of 8 columns of the line's own, before
            // the margin goes in front: the same on paper and on screen.
            if (std::memchr(gRun.CurrentLine.data(), '\t', gRun.CurrentLine.size()) != nullptr) {
                ExpandTabs(gRun.CurrentLine, encoding, expanded);
                gRun.CurrentLine.swap(expanded);
            }
            // The screen shows the line as read. Without a margin or an edge, printing leaves
            // it as it is, and the screen takes it from there rather than from a copy.
            bool reshaped = gSettings.LeftMargin > 0 || gSettings.WatchEdge;
            if (reshaped) {
                displayCopy.assign(gRun.CurrentLine, 0,
                                   CutAtColumns(gRun.CurrentLine, kDisplayWidth, encoding));
            }
            if (gSettings.OutputToPrinter) PrintLine(gRun.CurrentLine, gRun, gSettings);
            std::string_view display =
                reshaped ? std::string_view(displayCopy)
                         : std::string_view(gRun.CurrentLine)
                               .substr(0, CutAtColumns(gRun.CurrentLine, kDisplayWidth, encoding));
            SetCursorPos(22, 2);
            ConsoleWriteLine(display, encoding);
            RecordJobPageLine(gRun.PageCounter, display);
            PauseLine(gSettings.LineDelay);
        }
        if (!gFiguresFollowPaper) {
            ShowPercent(gRun.PercentPrinted);
            AdvanceProgressBar(gRun.PercentPrinted);
        }
        ShowScrollRate();
        FlushScreenIfDue();
    }
    // The last line's title, then nothing is kept back any more.
    SettleScreen();
    SetDeferredWriter(nullptr);

    gRun.DocumentPhase = 'E';
    if (gSettings.PageNumbers) PageNumberBlock(gRun, gSettings);
    if (gRun.AbortRequested) gSettings.Copies = 0;
    ReaderClose(reader);
    buffer.reset();
    PrinterFlush();
    Delay(kCopyEndPauseMs);
    if (gSettings.OutputToPrinter && gRun.OutputLines > 0) {
        PrinterFormFeed();
        gRun.PagesPrinted += gRun.PageCounter + 1;  // the pages broken and the one just ended
    }
    PrinterFlush();
    WindowClear();
}

void ClearDocumentStatus() {
    WriteStatusField(kPrintTimeField, 0, "        ");
    WriteStatusField(kProgressBarField, std::string("[     ") + glyph::kVertical + "     ]");
    WriteStatusField(kPagesLeftField, 0, "    ");
    WriteStatusField(kPercentField, 0, "   ");
    gRun.HeadersActive = 0;
    gRun.AbortRequested = 0;
}

void IncreaseCopies() {
    if (gSettings.Copies >= 99) return;
    ++gSettings.Copies;
    WriteStatusField(kCopiesField, PadRight(IntText(gSettings.Copies), 2, ' '));
}

void DecreaseCopies() {
    if (gSettings.Copies <= 0) return;
    --gSettings.Copies;
    if (gSettings.Copies != 0)
        WriteStatusField(kCopiesField, PadRight(IntText(gSettings.Copies), 2, ' '));
}

void ShowScrollRate() {
    const char* rate = nullptr;
    switch (gSettings.LineDelay) {
        case 0:
            rate = " Normal  ";
            break;
        case 50:
            PauseLine(250);
            rate = "  Slow   ";
            break;
        case 100:
            PauseLine(500);
            rate = " Slowest ";
            break;
        default:
            return;
    }
    // The same text on every line: only a changed rate is written again.
    if (gSettings.LineDelay == gShownLineDelay) return;
    gShownLineDelay = gSettings.LineDelay;
    WriteStatusField(kScrollRateField, rate);
}

void AdvanceProgressBar(double percent) {
    // Rounded halves away from zero, it reaches the next mark from mark - 0.5 on.
    if (percent < gRun.NextPercentMark - 0.5) return;
    // The percentage rounded to a whole number, without formatting it first.
    int n = static_cast<int>(RoundHalfAway(percent));
    // The bar has ten marks; nothing goes past its closing bracket.
    while (n >= gRun.NextPercentMark && gRun.NextPercentMark <= 100) {
        ScreenWrite(9, gRun.NextBarColumn, 14, glyph::kBlock);
        gRun.NextPercentMark += 10;
        if (++gRun.NextBarColumn == 26) gRun.NextBarColumn = 27;
    }
}

const char* FatalErrorMessage(int code) {
    switch (code) {
        case 2:
            return "File not found";
        case 3:
            return "Path not found";
        case 4:
            return "Too many open files";
        case 5:
            return "File access denied";
        case 6:
            return "Invalid file handle";
        case 12:
            return "Invalid file access code";
        case 15:
            return "Invalid drive number";
        case 100:
            return "Disk read error";
        case 103:
            return "File not open";
        case 150:
            return "Disk is write-protected";
        case 152:
            return "Drive not ready";
        case 154:
            return "CRC error in data";
        case 155:
            return "Bad drive request structure length";
        case 156:
            return "Disk seek error";
        case 157:
            return "Unknown media type";
        case 158:
            return "Sector not found";
        case 159:
            return "Printer out of paper";
        case 160:
            return "Device write fault";
        case 161:
            return "Device read fault";
        case 162:
            return "Hardware failure";
        case 202:
            return "Stack overflow error";
        case 203:
            return "Heap overflow error";
        case 204:
            return "Invalid pointer operation";
        default:
            return "Unknown error code";
    }
}

void ReportFatalError(int code, std::string_view path) {
    for (int i = 0; i < 2 && OpenWindowCount() > 0; ++i) CloseWindow();
    ClearScreen();
    SetCursorMode(kCursorVisible);
    RestoreBreak();
    if (gSettings.SaveScreen) RestoreDosScreen();
    SetSaveScreenOnExit(gSettings.SaveScreen != 0);
    RestoreTerminal(gSettings.SaveScreen != 0);
    std::string message = "ERROR: " + std::to_string(code) + " - " + FatalErrorMessage(code);
    if (!path.empty()) message += " (" + std::string(path) + ")";
    message += ". qspool halted.";
    StderrWriteLine(message);
    // An exit code is one byte: a code that would wrap to 0 must not read as success.
    ExitProgram(code > 0 && code <= 255 ? code : 255);
}
