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
#include "platform/deferred_end.h"
#include "platform/files.h"
#include "platform/kit/kit.h"
#include "platform/session.h"
#include "platform/terminal.h"
#include "platform/waits.h"
#include "print/page_furniture.h"
#include "print/printer_job_view.h"
#include "print/printer_output.h"
#include "printer/pdf_layout.h"
#include "printer/printer_port.h"
#include "screen/header_prompts.h"
#include "screen/main_screen.h"
#include "settings/settings.h"

namespace {

constexpr int kDisplayWidth = 77;
constexpr int kCopyEndPauseMs = 400;

// A line's columns as drawn: tabs expanded, a form feed no column (it ends the sheet), a
// backspace overstriking; every byte of a single-byte encoding one character.
void MeasureLine(std::string_view line, bool mayHoldTab, PrintJob& job) {
    // A line holds no more columns than bytes unless a tab widens it: most lines need no look.
    int size = static_cast<int>(line.size());
    bool hasTab = mayHoldTab && std::memchr(line.data(), '\t', line.size()) != nullptr;
    if (!hasTab && size <= job.WidestSingleByte && size <= job.WidestUtf8) return;
    bool reshaped = hasTab, highBytes = false;
    for (char c : line) {
        reshaped = reshaped || c == '\b' || c == '\f';
        highBytes = highBytes || static_cast<uint8_t>(c) >= 0x80;
    }
    if (!reshaped) {
        // Every other control character is one column, its code page 437 glyph.
        job.WidestSingleByte = std::max(job.WidestSingleByte, size);
        job.WidestUtf8 = std::max(job.WidestUtf8,
                                  highBytes && size > job.WidestUtf8 ? PdfLineColumns(line) : size);
        return;
    }
    static std::string text;
    static std::string expanded;
    text.assign(line);
    std::erase(text, '\f');
    ExpandTabs(text, TextEncoding::Utf8, expanded);
    job.WidestUtf8 = std::max(job.WidestUtf8, PdfLineColumns(expanded));
    // Only its columns matter: any byte above 127 is one.
    ExpandTabs(text, TextEncoding::Cp437, expanded);
    for (char& c : expanded) {
        if (static_cast<uint8_t>(c) >= 0x80) c = '?';
    }
    job.WidestSingleByte = std::max(job.WidestSingleByte, PdfLineColumns(expanded));
}

// Lines between form feeds, as the sheets hold them: text before a form feed on the sheet it
// ends, text after the last one on the next.
void CountPageLines(std::string_view line, bool mayHoldFormFeed, PrintJob& job) {
    std::size_t first = mayHoldFormFeed ? line.find('\f') : std::string_view::npos;
    if (first == std::string_view::npos) {
        ++job.LinesOnPage;
        return;
    }
    if (first > 0) ++job.LinesOnPage;
    job.LongestPage = std::max(job.LongestPage, job.LinesOnPage);
    job.LinesOnPage = line.find_last_of('\f') + 1 < line.size() ? 1 : 0;
}

// The document's layout for the printer: its encoding, page length, widest line (for a text
// filter's characters per inch, never narrower than the page width) and the rows and columns
// its sheets must hold.
DocumentLayout ScannedLayout(const PrintJob& job, const Settings& settings) {
    DocumentLayout layout;
    layout.encoding = job.DocumentEncoding;
    layout.pageLength = settings.PageLength;
    int widest =
        (SingleByteEncoding(job.DocumentEncoding) ? job.WidestSingleByte : job.WidestUtf8) +
        settings.LeftMargin;
    // Footers are centred on the page width, so a Manual page with furniture is at least as
    // wide.
    bool furniture = settings.PageNumbers || settings.DateTimeStamp || job.HeadersActive;
    if (job.PageMode != kPageModeAuto && furniture) {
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
    if (job.PageMode == kPageModeAuto) {
        layout.pageRows = static_cast<int>(
            std::min<int64_t>(std::max(job.LongestPage, job.LinesOnPage), 1 << 20));
    } else if (settings.PageLength > 0) {
        // The stamp's blank line and the line end after a form feed may come on top.
        layout.pageRows = settings.PageLength + 2;
    } else {
        layout.pageRows = static_cast<int>(std::min<int64_t>(job.DocumentLines + 3, 1 << 20));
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

void ShowPageTitle(const PrintJob& job) {
    gTitlePage = job.PageCounter;
    gTitleLines = job.PageLines;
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

std::string DocumentPath(const PrintJob& job) {
    return job.DocumentDir + job.DocumentName;
}

void OpenDocument(const PrintJob& job, LineReader& reader, char* buffer) {
    std::string path = DocumentPath(job);
    uint16_t result = ReaderOpen(reader, path, kDocumentBufferSize, buffer);
    if (result != kReaderDone) ReportFatalError(result, path);
}

void PauseLine(int ms) {
    if (ms > 0) Delay(ms);
}

// mayHoldFormFeed false: the reader's block has none, and the line need not be searched.
void CountScannedLine(PrintJob& job, const Settings& settings, std::string_view line,
                      bool mayHoldFormFeed) {
    ++job.DocumentLines;
    job.DocumentBytes += static_cast<int64_t>(line.size()) + 2;
    bool formFeed = mayHoldFormFeed && HasFormFeed(line);
    switch (job.PageMode) {
        case kPageModeUnknown:
            if (formFeed) {
                job.PageMode = kPageModeAuto;
                job.PagesLeft += 1;
            }
            if (job.DocumentLines == settings.PageLength) {
                job.PageMode = kPageModeManual;
                job.PagesLeft += 1;
            }
            break;
        case kPageModeAuto:
            if (formFeed) job.PagesLeft += 1;
            break;
        case kPageModeManual:
            if (formFeed && OnlyFormFeeds(line)) --job.DocumentLines;
            break;
        default:
            break;
    }
}

void StartCopy(PrintJob& job, const Settings& settings) {
    job.OutputLines = 0;
    job.PageLines = 0;
    job.BytesPrinted = 0;
    job.PageCounter = 0;
    job.CopyPagesCounted = 0;
    job.NextPercentMark = 10;
    job.NextBarColumn = 21;
    job.PagesLeft = job.TotalPages;
    gFiguresFollowPaper = FollowingPrinterJobs(settings);
    ShowPagesLeft(job.PagesLeft);
    WriteStatusField(kPrintTimeField, RealFieldText(job.PrintTimeEstimate, 8, 1));
    job.DocumentPhase = 'B';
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

void AskForHeader(PrintJob& job, const Settings& settings) {
    if (job.PageMode != kPageModeManual) return;
    if (settings.HeaderOverride || !settings.PageHeaders) return;
    if (AskCurrentPageHeader(job) == 'Y')
        job.PageHeaderText = EnterNewPageHeader(job, job.PageHeaderText);
}

}  // namespace

bool PageLineBookkeeping(PrintJob& job, Settings& settings, bool mayHoldFormFeed) {
    bool formFeed = mayHoldFormFeed && HasFormFeed(job.CurrentLine);
    if (job.PageMode == kPageModeAuto) {
        if (formFeed) {
            ++job.PageCounter;
            job.PageLines = 0;
            job.PagesLeft -= 1;
            ShowPagesLeft(job.PagesLeft);
        }
        return false;
    }
    if (job.PageMode != kPageModeManual) return false;
    bool skip = false;
    if (formFeed) {
        // Pages break by count here: a form feed goes, any text beside it stays an ordinary line.
        std::erase(job.CurrentLine, '\f');
        if (job.CurrentLine.empty()) {
            skip = true;
            --job.OutputLines;
            --job.PageLines;
        }
    }
    // Page numbers are built only at the foot of a page (checked here, as the call costs more
    // than the test on every line).
    if (settings.PageNumbers &&
        (job.DocumentPhase != 'B' ||
         (settings.PageLength > 0 && job.PageLines == settings.PageLength - 2))) {
        PageNumberBlock(job, settings);
    }
    // ">=" rather than "==": furniture on a very short page may step over the page length.
    if (settings.PageLength > 0 && job.PageLines >= settings.PageLength) {
        ++job.PageCounter;
        job.PagesLeft -= 1;
        if (job.PagesLeft < 1) job.PagesLeft = 1;
        ShowPagesLeft(job.PagesLeft);
        if (settings.OutputToPrinter) PrinterFormFeed(job);
        job.PageLines = 0;
        if (job.HeadersActive) HeaderBlock(job, settings);
    }
    return skip;
}

int64_t CopyPagesSent(const PrintJob& job, const Settings& settings) {
    if (job.CopyPagesCounted || !settings.OutputToPrinter || job.OutputLines <= 0) return 0;
    return job.PageCounter + 1;
}

void ResetPrintCounters(PrintJob& job) {
    job.AdjustedLines = 0;
    job.TotalPages = 0;
    job.OutputLines = 0;
}

void ShowDocumentPath(const PrintJob& job) {
    WindowClearFrameLine(kEdgeTop);
    gTitleWidth = 0;
    // A directory that is valid UTF-8 is shown as such, the title's glyphs with it.
    TextEncoding dirEncoding = NameEncoding(job.DocumentDir);
    SetWindowTitle(kEdgeTop, kJustifyLeft, -1,
                   RecodeText(glyph::kDoubleLeftTee, TextEncoding::Cp437, dirEncoding) +
                       " Doc path: " + PathField(job.DocumentDir, dirEncoding) + " " +
                       RecodeText(glyph::kDoubleRightTee, TextEncoding::Cp437, dirEncoding),
                   dirEncoding);
}

void ScanDocument(PrintJob& job, const Settings& settings, CommandPoll pollKeys) {
    auto buffer = std::make_unique<char[]>(kDocumentBufferSize);
    job.DocumentBytes = 0;
    job.DocumentLines = 0;
    job.TotalPages = 0;
    job.PagesLeft = 0;
    job.CurrentLine.clear();
    // Nothing of this document has been printed: a quit or abort during the scan cancels nothing.
    job.OutputLines = 0;
    ShowDocumentPath(job);
    // "Scanning" stays up while a long document is read.
    FlushScreen();

    LineReader reader;
    OpenDocument(job, reader, buffer.get());
    gScanSize = FileSizeOf(reader.Handle);
    // Lines are counted where they lie in the block; only a line that needs assembling (a CR,
    // a line across the block's end, a long line) is copied, into `spill`.
    std::string_view line;
    std::string spill;
    uint64_t blockEnd = 0;
    gShownPercent = -1;
    // Each block is checked whole as the reader takes it: a character split between two lines
    // (a long line cut) or two blocks is judged whole, and no line is searched twice.
    EncodingCheck encoding;
    reader.Check = &encoding;
    job.WidestSingleByte = job.WidestUtf8 = 0;
    job.LinesOnPage = job.LongestPage = 0;
    while (!job.AbortRequested && ReaderReadLineView(reader, line, spill) == kReaderDone) {
        // One search for a form feed serves both counts: only a line that holds one is looked
        // at again.
        bool formFeed = (reader.Holds & kHoldsFormFeed) != 0 && HasFormFeed(line);
        CountScannedLine(job, settings, line, formFeed);
        MeasureLine(line, (reader.Holds & kHoldsTab) != 0, job);
        CountPageLines(line, formFeed, job);
        if (reader.FileOffset != blockEnd) {
            blockEnd = reader.FileOffset;
            ShowScanProgress(blockEnd);
            if (pollKeys != nullptr) pollKeys(job);
            EndOnDeferredSignal();
            FlushScreenIfDue();
        }
    }
    job.ScannedBytes = reader.FileOffset;
    ReaderClose(reader);
    job.DocumentEncoding = ChosenEncoding(job.DocumentEncodingChoice, encoding);
    if (gShownPercent >= 0) {
        // The copy starts from the blank field, as after the previous copy.
        WriteStatusField(kPercentField, 0, "   ");
        gShownPercent = -1;
    }

    job.ScannedLines = job.DocumentLines;
    job.TotalPages = job.PagesLeft;
    PageSetup(job, settings);
}

void PrintDocumentCopy(PrintJob& job, Settings& settings, CommandPoll pollCommands) {
    if (job.AbortRequested) {
        settings.Copies = 0;
        return;
    }
    WatchPrinterWaits(pollCommands, job, settings);
    AwaitPrinter(job, settings, pollCommands);
    auto buffer = std::make_unique<char[]>(kDocumentBufferSize);
    PrinterDocumentLayout(ScannedLayout(job, settings));
    StartCopy(job, settings);
    LineReader reader;
    OpenDocument(job, reader, buffer.get());
    reader.Limit = job.ScannedBytes;
    reader.Encoding = job.DocumentEncoding;
    AskForHeader(job, settings);
    if (job.HeadersActive) {
        job.DocumentLines = job.ScannedLines;
        PageSetup(job, settings);
        job.PagesLeft = job.TotalPages;
        ShowPagesLeft(job.PagesLeft);
        HeaderBlock(job, settings);
    }
    if (settings.DateTimeStamp) DocumentStamp(job, settings);

    // Kept across lines so that printing a line allocates nothing.
    static std::string displayCopy;
    static std::string expanded;
    job.CurrentLine.reserve(2 * kLineMax);
    SetDeferredWriter(WritePageTitle);
    while (ReaderReadLine(reader, job.CurrentLine) == kReaderDone && !job.AbortRequested) {
        if (pollCommands != nullptr) pollCommands(job);
        // Output switched back to the printer mid-document waits for it as a document start does.
        AwaitPrinter(job, settings, pollCommands);
        ++job.OutputLines;
        ++job.PageLines;
        ShowPageTitle(job);
        job.BytesPrinted += static_cast<int64_t>(job.CurrentLine.size()) + 2;
        // A document that grew since the scan must not push the figures past 100.
        job.PercentPrinted = job.DocumentBytes > job.BytesPrinted
                                 ? static_cast<double>(job.BytesPrinted) / job.DocumentBytes * 100
                                 : 100;
        bool skip = PageLineBookkeeping(job, settings, (reader.Holds & kHoldsFormFeed) != 0);
        if (!skip) {
            TextEncoding encoding = job.DocumentEncoding;
            // Tabs become blanks to the next multiple of 8 columns of the line's own, before
            // the margin goes in front: the same on paper and on screen.
            if ((reader.Holds & kHoldsTab) != 0 &&
                std::memchr(job.CurrentLine.data(), '\t', job.CurrentLine.size()) != nullptr) {
                ExpandTabs(job.CurrentLine, encoding, expanded);
                job.CurrentLine.swap(expanded);
            }
            // The screen shows the line as read, an overstruck character once. Without a
            // margin, an edge or a backspace, printing leaves it as it is, and the screen takes
            // it from there rather than from a copy.
            bool overstruck =
                (reader.Holds & kHoldsBackspace) != 0 &&
                std::memchr(job.CurrentLine.data(), '\b', job.CurrentLine.size()) != nullptr;
            bool reshaped = settings.LeftMargin > 0 || settings.WatchEdge || overstruck;
            if (overstruck) {
                CollapseOverstrike(job.CurrentLine, encoding, displayCopy);
                displayCopy.resize(CutAtColumns(displayCopy, kDisplayWidth, encoding));
            } else if (reshaped) {
                displayCopy.assign(job.CurrentLine, 0,
                                   CutAtColumns(job.CurrentLine, kDisplayWidth, encoding));
            }
            if (settings.OutputToPrinter) PrintLine(job.CurrentLine, job, settings);
            std::string_view display =
                reshaped ? std::string_view(displayCopy)
                         : std::string_view(job.CurrentLine)
                               .substr(0, CutAtColumns(job.CurrentLine, kDisplayWidth, encoding));
            if (!job.HandedOverAhead) {
                SetCursorPos(22, 2);
                ConsoleWriteLine(display, encoding);
                PauseLine(settings.LineDelay);
            }
            RecordJobPageLine(job.PageCounter, display);
        }
        if (!gFiguresFollowPaper) {
            ShowPercent(job.PercentPrinted);
            AdvanceProgressBar(job, job.PercentPrinted);
        }
        if (!job.HandedOverAhead) ShowScrollRate(settings);
        FlushScreenIfDue();
    }
    // The last line's title, then nothing is kept back any more.
    SettleScreen();
    SetDeferredWriter(nullptr);

    job.DocumentPhase = 'E';
    if (settings.PageNumbers) PageNumberBlock(job, settings);
    if (job.AbortRequested) settings.Copies = 0;
    ReaderClose(reader);
    buffer.reset();
    PrinterFlush();
    if (!job.HandedOverAhead) Delay(kCopyEndPauseMs);
    if (settings.OutputToPrinter && job.OutputLines > 0) {
        // A copy that ended with its own form feed has its last page counted already.
        bool lastPageOpen = job.PrinterAtSheetTop == 0;
        PrinterFormFeed(job);
        job.PagesPrinted += job.PageCounter + (lastPageOpen ? 1 : 0);
    }
    job.CopyPagesCounted = 1;
    PrinterFlush();
    if (!job.HandedOverAhead) WindowClear();
}

void ClearDocumentStatus(PrintJob& job) {
    WriteStatusField(kPrintTimeField, 0, "        ");
    WriteStatusField(kProgressBarField, std::string("[     ") + glyph::kVertical + "     ]");
    WriteStatusField(kPagesLeftField, 0, "    ");
    WriteStatusField(kPercentField, 0, "   ");
    job.HeadersActive = 0;
    job.AbortRequested = 0;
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

void ShowScrollRate(const Settings& settings) {
    const char* rate = nullptr;
    switch (settings.LineDelay) {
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
    if (settings.LineDelay == gShownLineDelay) return;
    gShownLineDelay = settings.LineDelay;
    WriteStatusField(kScrollRateField, rate);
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
