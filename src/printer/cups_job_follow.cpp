// Following a CUPS job on its printer: the alarm a report raises, its words, and the sheets out.
#include "printer/cups_job_follow.h"

#include <cups/cups.h>

#include <algorithm>
#include <string_view>

namespace {

constexpr int kIppPrinterStoppedState = 5;

// Splits "media-empty-error" into "media-empty" and its severity.
std::string_view Keyword(std::string_view reason, std::string_view& severity) {
    // Cleared first so that a reason without a known suffix comes back whole with an empty
    // severity: "paused" gives "paused" and "", while "media-empty-error" gives "media-empty" and
    // "-error".
    severity = {};
    for (std::string_view suffix : {"-error", "-warning", "-report"}) {
        if (reason.ends_with(suffix)) {
            severity = suffix;
            reason.remove_suffix(suffix.size());
            break;
        }
    }
    return reason;
}

// One keyword and the alarm it raises; several keywords share an alarm, such as door-open,
// cover-open and interlock-open.
struct ReasonAlarm {
    std::string_view keyword;
    CupsAlarm alarm;
};

// Printer reasons that need a person, by keyword.
constexpr ReasonAlarm kReasonAlarms[] = {
    {"media-empty", CupsAlarm::MediaEmpty}, {"media-needed", CupsAlarm::MediaEmpty},
    {"media-jam", CupsAlarm::MediaJam},     {"door-open", CupsAlarm::DoorOpen},
    {"cover-open", CupsAlarm::DoorOpen},    {"interlock-open", CupsAlarm::DoorOpen},
    {"toner-empty", CupsAlarm::TonerEmpty}, {"marker-supply-empty", CupsAlarm::TonerEmpty},
    {"offline", CupsAlarm::Offline},        {"connecting-to-device", CupsAlarm::Offline},
    {"paused", CupsAlarm::Paused},
};

// True when a is more pressing than b. Lower enumerators press more, except None, which loses to
// every alarm: Before(MediaJam, None) is true and Before(Offline, MediaEmpty) is false.
bool Before(CupsAlarm a, CupsAlarm b) {
    return b == CupsAlarm::None || static_cast<int>(a) < static_cast<int>(b);
}

}  // namespace

CupsAlarm AlarmOf(const CupsJobReport& report) {
    // Unreachable and NoQueue are decided before any reason is read, so they win whatever the
    // printer reports.
    if (!report.reachable) return CupsAlarm::Unreachable;
    if (!report.queueExists) return CupsAlarm::NoQueue;
    CupsAlarm alarm = CupsAlarm::None;
    // Each reason is matched against the table and the most pressing hit is kept, so the order of
    // the reasons does not matter: {"toner-empty-warning", "offline-report"} gives Offline, since
    // the toner warning does not count and a report does.
    for (const std::string& reason : report.printerReasons) {
        std::string_view severity;
        std::string_view keyword = Keyword(reason, severity);
        for (const ReasonAlarm& entry : kReasonAlarms) {
            if (entry.keyword != keyword) continue;
            bool counts = severity != "-warning" || entry.alarm == CupsAlarm::MediaEmpty;
            if (counts && Before(entry.alarm, alarm)) alarm = entry.alarm;
        }
    }
    // A stopped queue usually says why (a backend's media-empty-error): that reason comes first.
    if (report.printerState == kIppPrinterStoppedState &&
        (alarm == CupsAlarm::None || alarm == CupsAlarm::Paused)) {
        // Paused is replaced too, while MediaEmpty or any other alarm named by a reason stays,
        // though Stopped lies before it in the enum.
        alarm = CupsAlarm::Stopped;
    }
    // A queue that takes no new jobs matters only to a job not yet on it.
    if (alarm == CupsAlarm::None && !report.acceptingJobs && report.jobState == 0) {
        // jobState stays 0 when no job was asked about or the server no longer knew the job.
        alarm = CupsAlarm::NotAccepting;
    }
    return alarm;
}

const char* AlarmText(CupsAlarm alarm) {
    switch (alarm) {
        case CupsAlarm::None:
            return "The printer is ready.";
        case CupsAlarm::Unreachable:
            return "The print server cannot be reached.";
        case CupsAlarm::NoQueue:
            return "The print server has no such printer.";
        case CupsAlarm::Stopped:
            return "The printer is stopped.";
        case CupsAlarm::NotAccepting:
            return "The printer is not accepting jobs.";
        case CupsAlarm::Paused:
            return "The printer is paused.";
        case CupsAlarm::MediaEmpty:
            return "The printer is out of paper.";
        case CupsAlarm::MediaJam:
            return "The paper is jammed.";
        case CupsAlarm::DoorOpen:
            return "A door or cover of the printer is open.";
        case CupsAlarm::TonerEmpty:
            return "The printer is out of toner or ink.";
        case CupsAlarm::Offline:
            return "The printer is off-line.";
        case CupsAlarm::Retrying:
            return "The printer failed; the server will try again.";
    }
    // Reached only by a value outside the named enumerators, since each of them has its own case.
    return "";
}

void StartFollow(CupsJobFollow& follow, int jobId, int totalSheets, long long nowMs) {
    // Every field is reset first, so the sheets, pace, alarm and retrying flag of an earlier job
    // never carry over; nextPollMs set to nowMs makes FollowDue true at once.
    follow = CupsJobFollow{};
    follow.jobId = jobId;
    follow.totalSheets = totalSheets;
    follow.nextPollMs = nowMs;
}

bool FollowDue(const CupsJobFollow& follow, long long nowMs) {
    // An ended job is never due again, whatever nextPollMs says, so no more requests are spent on
    // it.
    return !JobEnded(follow) && nowMs >= follow.nextPollMs;
}

bool JobEnded(const CupsJobFollow& follow) {
    return follow.phase == JobPhase::Completed || follow.phase == JobPhase::Canceled ||
           follow.phase == JobPhase::Aborted;
}

bool ApplyJobReport(CupsJobFollow& follow, const CupsJobReport& report, long long nowMs) {
    // The state before this report, kept to tell whether the job was printing before and whether
    // anything shown changed.
    const CupsJobFollow before = follow;
    // The phase moves only on an answered report that carries a job state; otherwise the last
    // known phase stays.
    if (report.reachable && report.jobState != 0) {
        switch (report.jobState) {
            case kIppJobProcessing:
                follow.phase = JobPhase::Printing;
                break;
            case kIppJobCompleted:
                // The scheduler completes a job whose printer reported an error, and keeps the
                // error as the job's last message: it is not out.
                follow.phase =
                    !report.jobMessage.empty() ||
                            std::any_of(report.jobReasons.begin(), report.jobReasons.end(),
                                        [](const std::string& reason) {
                                            return reason.ends_with("-error");
                                        })
                        ? JobPhase::Aborted
                        : JobPhase::Completed;
                break;
            case kIppJobCanceled:
                follow.phase = JobPhase::Canceled;
                break;
            case kIppJobAborted:
                follow.phase = JobPhase::Aborted;
                break;
            // Pending, held, stopped and any unknown state land here: the job waits, and counts as
            // retrying when it had been printing or the server names resources-are-not-ready.
            default:
                // Back in the queue after the printer failed, to be tried again.
                if (before.phase == JobPhase::Printing ||
                    std::find(report.jobReasons.begin(), report.jobReasons.end(),
                              "resources-are-not-ready") != report.jobReasons.end()) {
                    follow.retrying = true;
                }
                follow.phase = JobPhase::Waiting;
                break;
        }
        // retrying is cleared only when the job prints again; a job that merely waits keeps it.
        if (follow.phase == JobPhase::Printing) follow.retrying = false;
    }
    // sheetsCompleted is -1 when neither counter came back; as follow.sheets starts at 0, -1 never
    // counts as progress.
    int sheets = report.sheetsCompleted;
    // A completed job counts all its sheets out, even when the printer counted fewer.
    if (follow.phase == JobPhase::Completed && follow.totalSheets > 0) sheets = follow.totalSheets;
    // Never past the job: with 10 sheets in the job, a report of 12 counts as 10.
    if (follow.totalSheets > 0) sheets = std::min(sheets, follow.totalSheets);
    // Only growth is taken; a smaller count leaves sheets and pace as they were.
    if (sheets > follow.sheets) {
        // The pace is measured between two reports, over the sheets that came out between them.
        if (follow.sheetAtMs >= 0) {
            // Example: 2 sheets at 1000 ms, then 5 at 4000 ms, gives 3000 / 3 = 1000 ms a sheet.
            // The first growth only sets sheetAtMs, so the pace stays 0 until a second report
            // brings new sheets.
            follow.msPerSheet =
                static_cast<double>(nowMs - follow.sheetAtMs) / (sheets - follow.sheets);
        }
        follow.sheets = sheets;
        follow.sheetAtMs = nowMs;
    }
    // An ended job raises no alarm; otherwise the report decides.
    follow.alarm = JobEnded(follow) ? CupsAlarm::None : AlarmOf(report);
    // Retrying shows only when the printer reports nothing more pressing.
    if (follow.alarm == CupsAlarm::None && follow.retrying) follow.alarm = CupsAlarm::Retrying;
    // A job the server forgot (purged after it ended) leaves the alarm as the server's state.
    follow.message = follow.alarm == CupsAlarm::None ? std::string() : report.printerMessage;
    // Only fields the screen shows are compared; nextPollMs and quietRounds are not.
    bool changed = follow.phase != before.phase || follow.sheets != before.sheets ||
                   follow.alarm != before.alarm || follow.message != before.message;
    follow.quietRounds = changed ? 0 : follow.quietRounds + 1;
    // An alarm is followed closely, so that its window closes as soon as the printer is ready.
    bool fast = follow.quietRounds < 4 || follow.alarm != CupsAlarm::None;
    follow.nextPollMs = nowMs + (fast ? kFollowFastMs : kFollowSlowMs);
    return changed;
}

double SheetsByNow(const CupsJobFollow& follow, long long nowMs) {
    double sheets = follow.sheets;
    // Only a printing job with no alarm, a measured pace and a reported sheet is carried forward;
    // otherwise the reported count is returned as is.
    if (follow.phase != JobPhase::Printing || follow.alarm != CupsAlarm::None ||
        follow.msPerSheet <= 0 || follow.sheetAtMs < 0) {
        return sheets;
    }
    // Example: 3 sheets reported at 1000 ms a sheet, 2500 ms since the last: part is 2.5, clamped
    // to 0.99, giving 3.99. A clock reading before sheetAtMs gives a negative part, clamped to 0.
    double part = static_cast<double>(nowMs - follow.sheetAtMs) / follow.msPerSheet;
    sheets += std::clamp(part, 0.0, 0.99);
    if (follow.totalSheets > 0) sheets = std::min(sheets, static_cast<double>(follow.totalSheets));
    return sheets;
}

namespace {

// Empty when the attribute is missing or not of keyword type; values that come back null are
// skipped.
std::vector<std::string> Keywords(ipp_t* response, const char* name) {
    std::vector<std::string> words;
    if (ipp_attribute_t* a = ippFindAttribute(response, name, IPP_TAG_KEYWORD)) {
        for (int i = 0; i < ippGetCount(a); ++i) {
            if (const char* word = ippGetString(a, i, nullptr)) words.emplace_back(word);
        }
    }
    return words;
}

// The request sent; null with reachable left false when the server did not answer, and the
// queue marked missing when it said there is no such queue or job.
ipp_t* Ask(http_t* http, ipp_t* request, CupsJobReport& report) {
    ipp_t* response = cupsDoRequest(http, request, "/");  // frees the request
    ipp_status_t status = cupsLastError();
    // Not found means the server did answer: reachable is set and the queue marked missing.
    if (status == IPP_STATUS_ERROR_NOT_FOUND) {
        ippDelete(response);
        report.reachable = true;
        report.queueExists = false;
        return nullptr;
    }
    // No response, or any status above IPP_STATUS_OK_CONFLICTING, counts as failure; reachable is
    // left as it was.
    if (response == nullptr || status > IPP_STATUS_OK_CONFLICTING) {
        ippDelete(response);
        return nullptr;
    }
    report.reachable = true;
    return response;
}

}  // namespace

CupsJobReport AskCupsJob(_http_s* http, const std::string& printerUri, int jobId) {
    CupsJobReport report;
    // Job ids of 0 or below skip the job request and go straight to the printer.
    if (jobId > 0) {
        ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                     printerUri.c_str());
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     cupsUser());
        // Five names, the count passed with them to ippAddStrings.
        static const char* const kJobWanted[] = {
            "job-state", "job-state-reasons", "job-impressions-completed",
            "job-media-sheets-completed", "job-printer-state-message"};
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 5,
                      nullptr, kJobWanted);
        ipp_t* response = Ask(http, request, report);
        if (response == nullptr) {
            // A job the server no longer knows is not the queue's absence.
            report.queueExists = true;
            // The server did not answer the job request; the printer is not asked, and AlarmOf
            // gives Unreachable.
            if (!report.reachable) return report;
        } else {
            if (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM)) {
                report.jobState = ippGetInteger(a, 0);
            }
            report.jobReasons = Keywords(response, "job-state-reasons");
            if (ipp_attribute_t* a =
                    ippFindAttribute(response, "job-printer-state-message", IPP_TAG_TEXT)) {
                if (const char* text = ippGetString(a, 0, nullptr)) report.jobMessage = text;
            }
            // Either counter may be missing; the larger of those present wins, and -1 stays when
            // both are absent.
            for (const char* name : {"job-impressions-completed", "job-media-sheets-completed"}) {
                if (ipp_attribute_t* a = ippFindAttribute(response, name, IPP_TAG_INTEGER)) {
                    report.sheetsCompleted = std::max(report.sheetsCompleted, ippGetInteger(a, 0));
                }
            }
            ippDelete(response);
        }
        // Reset so that the printer request alone sets reachable: an answered job request followed
        // by an unanswered printer request still reports the server as unreachable.
        report.reachable = false;
    }
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 printerUri.c_str());
    static const char* const kPrinterWanted[] = {"printer-state", "printer-state-reasons",
                                                 "printer-state-message",
                                                 "printer-is-accepting-jobs"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr,
                  kPrinterWanted);
    ipp_t* response = Ask(http, request, report);
    // On failure the printer fields keep their defaults (state 3, accepting, no reasons), so
    // AlarmOf rests on reachable and queueExists alone.
    if (response == nullptr) return report;
    if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM)) {
        report.printerState = ippGetInteger(a, 0);
    }
    if (ipp_attribute_t* a =
            ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN)) {
        report.acceptingJobs = ippGetBoolean(a, 0) != 0;
    }
    report.printerReasons = Keywords(response, "printer-state-reasons");
    if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT)) {
        if (const char* text = ippGetString(a, 0, nullptr)) report.printerMessage = text;
    }
    ippDelete(response);
    return report;
}

bool TakeRequests(RequestBudget& budget, int count, long long nowMs, int reserve) {
    constexpr int kSlots = kFollowRequestsPerSecond;
    // A count of zero or less always fits and records nothing.
    if (count <= 0) return true;
    int room = count + reserve;
    // More than four requests, reserve included, can never fit in one second.
    if (room > kSlots) return false;
    // The request `room` places before the newest must be a second old.
    if (budget.asked + room > kSlots &&
        nowMs - budget.askedAtMs[budget.asked + room - kSlots - 1] < 1000) {
        return false;
    }
    // Only count requests are recorded, not the reserve; a full window drops its oldest time
    // first, keeping the times oldest first.
    for (int i = 0; i < count; ++i) {
        if (budget.asked == kSlots) {
            std::copy(budget.askedAtMs + 1, budget.askedAtMs + kSlots, budget.askedAtMs);
            --budget.asked;
        }
        budget.askedAtMs[budget.asked++] = nowMs;
    }
    return true;
}
