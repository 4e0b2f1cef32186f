// The screen following a document's job on a printer that reports it: sheets out, pages left,
// per cent, time left, the lines of the page on the printer, and its alarms.
#include "print/printer_job_view.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "common/glyphs.h"
#include "common/key_input.h"
#include "common/screen_layout.h"
#include "common/text.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/kit/kit.h"
#include "platform/session.h"
#include "platform/terminal.h"
#include "platform/waits.h"
#include "print/printer_output.h"
#include "printer/printer_port.h"
#include "screen/main_screen.h"

namespace {

// The view is brought up to date this often; the printer is asked far less (the port's rounds).
constexpr int kViewStepMs = 100;
// The alarm sounds again after this long while its window is open.
constexpr long long kAlarmRepeatMs = 3000;
// Page lines kept for the view, in bytes of text: enough for any document a printer works
// through while one watches, small beside the machine.
constexpr std::size_t kPageTextLimit = 8u << 20;
constexpr int kViewRows = 10;
constexpr std::size_t kReasonWidth = 51;
constexpr int kCanceledNoticeMs = 1500;

struct JobPages {
    int jobId = 0;
    bool recording = false;
    TextEncoding encoding = TextEncoding::Cp437;
    std::vector<std::vector<std::string>> pages;
    std::size_t bytes = 0;
};
// The pages of the document being handed over, then of the jobs followed and sent ahead.
JobPages gPages;
std::vector<JobPages> gKeptPages;
// Jobs whose pages are kept at most: one printing, one sent ahead, one being handed over.
constexpr std::size_t kKeptJobs = 3;

const JobPages* PagesOfJob(int jobId) {
    for (const JobPages& pages : gKeptPages) {
        if (pages.jobId == jobId) return &pages;
    }
    return nullptr;
}

void DropPagesOfJob(int jobId) {
    std::erase_if(gKeptPages, [&](const JobPages& pages) { return pages.jobId == jobId; });
}

std::optional<SentDocument> gSentAhead;
int gFollowedJobId = 0;

// What the viewing window shows of the job: the page and how many of its lines.
struct ShownPage {
    int64_t page = -1;
    std::size_t lines = 0;
};

std::string Fit(std::string text, std::size_t width) {
    if (text.size() > width) text = text.substr(0, width - 3) + "...";
    return text;
}

void ShowViewTitle(std::string_view text) {
    WindowClearFrameLine(kEdgeBottom);
    SetWindowTitle(kEdgeBottom, kJustifyLeft, -1,
                   std::string(glyph::kDoubleLeftTee) + " " + std::string(text) + " " +
                       glyph::kDoubleRightTee);
}

// The page the printer is on and as many of its lines as the part of the sheet done says,
// scrolled on from what is shown, or shown afresh when the page changed or a report set it right.
void ShowPageLines(const JobPages* pages, ShownPage& shown, double sheets) {
    if (pages == nullptr || pages->pages.empty()) return;
    auto sheet = static_cast<int64_t>(std::floor(sheets));
    int64_t page = sheet % static_cast<int64_t>(pages->pages.size());
    const std::vector<std::string>& lines = pages->pages[static_cast<std::size_t>(page)];
    double part = sheets - static_cast<double>(sheet);
    std::size_t want = std::min(
        lines.size(),
        std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(part * lines.size()))));
    if (page != shown.page || want < shown.lines) {
        WindowClear();
        shown = ShownPage{page, want > kViewRows ? want - kViewRows : 0};
    }
    for (; shown.lines < want; ++shown.lines) {
        SetCursorPos(22, 2);
        ConsoleWriteLine(lines[shown.lines], pages->encoding);
    }
}

// Pages left, per cent, the bar and the time left by the sheets out. Pages left counts a sheet
// begun as not yet out, so it reaches 0 only with the printer's word for the last one.
void ShowJobFigures(PrintJob& job, const PrinterJobProgress& progress) {
    if (progress.totalSheets <= 0) return;
    double total = progress.totalSheets;
    double left = progress.completed ? 0 : std::ceil(total - progress.sheets - 1e-9);
    job.PagesLeft = left;
    WriteStatusField(kPagesLeftField,
                     PadLeft(CountFieldText(static_cast<int64_t>(left), 4), 4, ' '));
    double percent = progress.completed ? 100 : std::floor(progress.sheets / total * 100);
    job.PercentPrinted = percent;
    WriteStatusField(kPercentField, RealFieldText(percent, 3, 0));
    AdvanceProgressBar(job, percent);
    double minutes = progress.msPerSheet > 0
                         ? (total - progress.sheets) * progress.msPerSheet / 60000.0
                         : job.PrintTimeEstimate * (1 - progress.sheets / total);
    WriteStatusField(kPrintTimeField, RealFieldText(std::max(0.0, minutes), 8, 1));
}

enum class AlarmOutcome { Ready, Output, Sensor };

// The printer-error window for an alarm of the job's printer, with the reason in plain words
// and the server's own; it closes by itself once the printer can go on. ESC closes it then
// too; O and S leave the job to the printer, as they do for a line.
AlarmOutcome JobAlarmWindow(int jobId, PrinterJobProgress& progress, Settings& settings) {
    OpenPrinterErrorWindow();
    std::string shown;
    long long sirenAt = -kAlarmRepeatMs;
    for (;;) {
        std::string reason = progress.alarm;
        if (reason != shown) {
            shown = reason;
            WindowClearLine(4);
            WindowWrite(4, 2, Fit(reason, kReasonWidth));
            WindowClearFrameLine(kEdgeBottom);
            std::string words = progress.message.empty()
                                    ? PrinterDeviceName()
                                    : PrinterDeviceName() + ": " + progress.message;
            SetWindowTitle(kEdgeBottom, kJustifyLeft, -1, Fit(words, kReasonWidth));
        }
        if (MonotonicMs() - sirenAt >= kAlarmRepeatMs) {
            Siren(350, 340, 15, 20, 3, 75);
            sirenAt = MonotonicMs();
        }
        // Without a terminal the keys come from standard input, whose end decides.
        if (KeyPressed() || !TerminalActive()) {
            Key key = ReadCommandKey();
            // No one to put the printer right: the run ends with the printer's reason.
            if (KeyInputEnded()) FailPrinterWrite();
            if (key == CharacterKey('O')) {
                settings.OutputToPrinter = 0;
                WriteStatusField(kOutputField, "Screen ");
                CloseWindow();
                return AlarmOutcome::Output;
            }
            if (key == CharacterKey('S')) {
                settings.SensorOn = 0;
                WriteStatusField(kSensorField, "Off ");
                CloseWindow();
                return AlarmOutcome::Sensor;
            }
            // ESC with the printer still not ready keeps the window, as it does for a line.
        }
        Delay(kViewStepMs);
        if (!PrinterJobProgressNow(jobId, progress) || progress.alarm.empty() || progress.ended) {
            break;
        }
    }
    CloseWindow();
    return AlarmOutcome::Ready;
}

}  // namespace

bool FollowingPrinterJobs(const Settings& settings) {
    return settings.SensorOn && settings.OutputToPrinter && PrinterFollowsJobs();
}

void BeginJobPages(TextEncoding encoding) {
    gPages = JobPages{};
    gPages.recording = true;
    gPages.encoding = encoding;
}

void RecordJobPageLine(int64_t page, std::string_view display) {
    if (!gPages.recording || page < 0) return;
    if (gPages.bytes + display.size() > kPageTextLimit) {
        gPages.recording = false;
        return;
    }
    while (gPages.pages.size() <= static_cast<std::size_t>(page)) gPages.pages.emplace_back();
    gPages.pages[static_cast<std::size_t>(page)].emplace_back(display);
    gPages.bytes += display.size();
}

void EndJobPages() {
    gPages.recording = false;
}

int KeepSentJobPages() {
    int jobId = PrinterSentJobId();
    gPages.recording = false;
    if (jobId == 0) return 0;
    DropPagesOfJob(jobId);
    if (gKeptPages.size() >= kKeptJobs) gKeptPages.erase(gKeptPages.begin());
    gPages.jobId = jobId;
    gKeptPages.push_back(std::move(gPages));
    gPages = JobPages{};
    return jobId;
}

bool DocumentSentAhead() {
    return gSentAhead.has_value();
}

void KeepSentAhead(SentDocument&& sent) {
    gSentAhead = std::move(sent);
}

SentDocument TakeSentAhead() {
    SentDocument sent = std::move(*gSentAhead);
    gSentAhead.reset();
    return sent;
}

bool NukeSentAhead() {
    if (!gSentAhead) return false;
    if (gSentAhead->jobId != 0 && !CancelPrinterJob(gSentAhead->jobId)) return false;
    DropPagesOfJob(gSentAhead->jobId);
    gSentAhead.reset();
    ++gRun.DocumentsRemoved;
    return true;
}

int FollowedJobId() {
    return gFollowedJobId;
}

void ShowSendingAhead(std::string_view documentName) {
    ShowViewTitle("Sending " + std::string(documentName) + " to " + PrinterDeviceName() +
                  " as the next job");
    FlushScreen();
}

void ShowJobCanceled(int sheetsOut, int totalSheets) {
    std::string text = "* * Job canceled: " + std::to_string(sheetsOut) + " of " +
                       std::to_string(totalSheets) + " sheets came out. * *";
    ScreenWriteCentered(22, 2, 76, 31, Centre(text, 71, ' '));
    WindowScrollUp();
    // Long enough to be read before the next document or the end of the job.
    Delay(kCanceledNoticeMs);
}

JobEnd FollowPrinterJob(int jobId, PrintJob& job, Settings& settings,
                        void (*pollCommands)(PrintJob& job), bool (*sendAhead)(PrintJob& printing),
                        int& sheetsOut) {
    PrinterJobProgress progress;
    sheetsOut = 0;
    if (!PrinterJobProgressNow(jobId, progress)) return JobEnd::Completed;
    gFollowedJobId = jobId;
    job.NextPercentMark = 10;
    job.NextBarColumn = 21;
    WriteStatusField(kProgressBarField, std::string("[     ") + glyph::kVertical + "     ]");
    WindowClear();
    std::string title = PrinterDeviceName() + ": job " + std::to_string(jobId);
    ShowViewTitle(title);
    // With no screen to watch, one line says what the run waits for, and Ctrl-C ends the wait.
    if (!TerminalActive()) {
        BreakEndsWaits();
        StderrWriteLine("qspool: " + job.DocumentName + ": waiting for " + PrinterDeviceName() +
                        " to print job " + std::to_string(jobId) + " (" +
                        std::to_string(progress.totalSheets) +
                        (progress.totalSheets == 1 ? " sheet)" : " sheets)"));
    }
    const JobPages* pages = PagesOfJob(jobId);
    ShownPage shown;
    JobEnd end = JobEnd::Completed;
    for (;;) {
        ShowJobFigures(job, progress);
        if (progress.ended) {
            end = progress.completed ? JobEnd::Completed : JobEnd::Refused;
            break;
        }
        ShowPageLines(pages, shown, progress.sheets);
        if (!progress.alarm.empty()) {
            AlarmOutcome outcome = JobAlarmWindow(jobId, progress, settings);
            if (outcome != AlarmOutcome::Ready) {
                end = JobEnd::Left;
                break;
            }
            continue;
        }
        if (pollCommands != nullptr) pollCommands(job);
        if (job.AbortRequested) {
            end = JobEnd::Canceled;
            ShowJobCanceled(progress.sheetsReported, progress.totalSheets);
            break;
        }
        if (!settings.OutputToPrinter || !settings.SensorOn) {
            end = JobEnd::Left;
            break;
        }
        if (WaitBroken()) {
            end = JobEnd::Interrupted;
            break;
        }
        if (sendAhead != nullptr && sendAhead(job)) {
            // The hand-over showed what it sent where this job's title stands.
            ShowViewTitle(title);
            pages = PagesOfJob(jobId);
        }
        Delay(kViewStepMs);
        if (!PrinterJobProgressNow(jobId, progress)) break;
    }
    WindowClearFrameLine(kEdgeBottom);
    DropPagesOfJob(jobId);
    gFollowedJobId = 0;
    sheetsOut = progress.completed ? progress.totalSheets : progress.sheetsReported;
    return end;
}
