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
#include "print/printer_output.h"
#include "printer/pdf_layout.h"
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

// What the scan measured for pages drawn on sheets: the widest line in grid columns, in each of
// the encodings the document may turn out to have, and the most lines between two form feeds.
struct ScannedShape {
    int widestSingleByte = 0;
    int widestUtf8 = 0;
    int64_t linesOnPage = 0;
    int64_t longestPage = 0;
};
ScannedShape gShape;

// A line's columns as drawn: tabs expanded, a form feed no column (it ends the sheet), a
// backspace overstriking; every byte of a single-byte encoding one character.
void MeasureLine(std::string_view line, ScannedShape& shape) {
    // A line holds no more columns than bytes unless a tab widens it: most lines need no look.
    int size = static_cast<int>(line.size());
    bool hasTab = std::memchr(line.data(), '\t', line.size()) != nullptr;
    if (!hasTab && size <= shape.widestSingleByte && size <= shape.widestUtf8) return;
    bool reshaped = hasTab, highBytes = false;
    for (char c : line) {
        reshaped = reshaped || c == '\b' || c == '\f';
        highBytes = highBytes || static_cast<uint8_t>(c) >= 0x80;
    }
    if (!reshaped) {
        // Every other control character is one column, its code page 437 glyph.
        shape.widestSingleByte = std::max(shape.widestSingleByte, size);
        shape.widestUtf8 = std::max(
            shape.widestUtf8, highBytes && size > shape.widestUtf8 ? PdfLineColumns(line) : size);
        return;
    }
    static std::string text;
    static std::string expanded;
    text.assign(line);
    std::erase(text, '\f');
    ExpandTabs(text, TextEncoding::Utf8, expanded);
    shape.widestUtf8 = std::max(shape.widestUtf8, PdfLineColumns(expanded));
    // Only its columns matter: any byte above 127 is one.
    ExpandTabs(text, TextEncoding::Cp437, expanded);
    for (char& c : expanded) {
        if (static_cast<uint8_t>(c) >= 0x80) c = '?';
    }
    shape.widestSingleByte = std::max(shape.widestSingleByte, PdfLineColumns(expanded));
}

// Lines between form feeds, as the sheets hold them: text before a form feed on the sheet it
// ends, text after the last one on the next.
void CountPageLines(std::string_view line, ScannedShape& shape) {
    std::size_t first = line.find('\f');
    if (first == std::string_view::npos) {
        ++shape.linesOnPage;
        return;
    }
    if (first > 0) ++shape.linesOnPage;
    shape.longestPage = std::max(shape.longestPage, shape.linesOnPage);
    shape.linesOnPage = line.find_last_of('\f') + 1 < line.size() ? 1 : 0;
}

// The document's layout for the printer: its encoding, page length, widest line (for a text
// filter's characters per inch, never narrower than the page width) and the rows and columns
// its sheets must hold.
DocumentLayout ScannedLayout(const RunState& run, const Settings& settings) {
    DocumentLayout layout;
    layout.encoding = run.DocumentEncoding;
    layout.pageLength = settings.PageLength;
    int widest =
        (SingleByteEncoding(run.DocumentEncoding) ? gShape.widestSingleByte : gShape.widestUtf8) +
        settings.LeftMargin;
    // Footers are centred on the page width, so a Manual page with furniture is at least as
    // wide.
    bool furniture = settings.PageNumbers || settings.DateTimeStamp || run.HeadersActive;
    if (run.PageMode != kPageModeAuto && furniture) {
        widest = std::max(widest, settings.PageWidth + settings.LeftMargin);
    }
    // The printer line holds at most 255 characters, margin included.
    widest = std::min(widest, 255);
    int pageWidth = settings.PageWidth + settings.LeftMargin;
    if (settings.WatchEdge && settings.PageWidth >= 0) {
        widest = std::min(widest, static_cast<int>(settings.PageWidth));
        layout.lineWidth = pageWidth;
    } else {
        layout.lineWidth = std::max(pageWidth, widest);
    }
    layout.widestColumns = std::max(widest, 1);
    if (run.PageMode == kPageModeAuto) {
        layout.pageRows = static_cast<int>(
            std::min<int64_t>(std::max(gShape.longestPage, gShape.linesOnPage), 1 << 20));
    } else if (settings.PageLength > 0) {
        // The stamp's blank line and the line end after a form feed may come on top.
        layout.pageRows = settings.PageLength + 2;
    } else {
        layout.pageRows = static_cast<int>(std::min<int64_t>(run.DocumentLines + 3, 1 << 20));
    }
    layout.pageRows = std::max(layout.pageRows, 1);
    return layout;
}

bool HasFormFeed(std::string_view line) {
    return line.find('\f') != std::string_view::npos;
}

bool OnlyFormFeeds(std::string_view line) {
    return !line.empty() && line.find_first_not_of('\f') == std::string_view::npos;
}

void ShowPagesLeft(double pagesLeft) {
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
    gRun.CopyPagesCounted = 0;
    gRun.NextPercentMark = 10;
    gRun.NextBarColumn = 21;
    gRun.PagesLeft = gRun.TotalPages;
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
        if (settings.OutputToPrinter) PrinterFormFeed(run);
        run.PageLines = 0;
        if (run.HeadersActive) HeaderBlock(run, settings);
    }
    return skip;
}

int64_t CopyPagesSent(const RunState& run, const Settings& settings) {
    if (run.CopyPagesCounted || !settings.OutputToPrinter || run.OutputLines <= 0) return 0;
    return run.PageCounter + 1;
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
    gShape = ScannedShape{};
    while (!gRun.AbortRequested && ReaderReadLineView(reader, line, spill) == kReaderDone) {
        CountScannedLine(line);
        MeasureLine(line, gShape);
        CountPageLines(line, gShape);
        CheckEncoding(encoding, line);
        // A line the reader cut at its full length may end inside a character that the next
        // line finishes; any other line ended at a line end, which no character may straddle.
        if (!reader.LineCut) CheckEncoding(encoding, "\n");
        if (reader.FileOffset != blockEnd) {
            blockEnd = reader.FileOffset;
            ShowScanProgress(blockEnd);
            if (pollKeys != nullptr) pollKeys();
            EndOnDeferredSignal();
            FlushScreenIfDue();
        }
    }
    gScannedBytes = reader.FileOffset;
    ReaderClose(reader);
    gRun.DocumentEncoding = ChosenEncoding(gRun.DocumentEncodingChoice, encoding);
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
    PrinterDocumentLayout(ScannedLayout(gRun, gSettings));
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
            // The screen shows the line as read, an overstruck character once. Without a
            // margin, an edge or a backspace, printing leaves it as it is, and the screen takes
            // it from there rather than from a copy.
            bool overstruck =
                std::memchr(gRun.CurrentLine.data(), '\b', gRun.CurrentLine.size()) != nullptr;
            bool reshaped = gSettings.LeftMargin > 0 || gSettings.WatchEdge || overstruck;
            if (overstruck) {
                CollapseOverstrike(gRun.CurrentLine, encoding, displayCopy);
                displayCopy.resize(CutAtColumns(displayCopy, kDisplayWidth, encoding));
            } else if (reshaped) {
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
            PauseLine(gSettings.LineDelay);
        }
        ShowPercent(gRun.PercentPrinted);
        AdvanceProgressBar(gRun.PercentPrinted);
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
        // A copy that ended with its own form feed has its last page counted already.
        bool lastPageOpen = gRun.PrinterAtSheetTop == 0;
        PrinterFormFeed(gRun);
        gRun.PagesPrinted += gRun.PageCounter + (lastPageOpen ? 1 : 0);
    }
    gRun.CopyPagesCounted = 1;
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
