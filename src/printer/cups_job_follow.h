// Following a CUPS job on its printer: one round of questions to the server, what the printer
// needs a person for, in its own words, and where the paper stands between rounds. All but the
// round of questions is pure, so it is tested without a server.
#pragma once

#include <string>
#include <vector>

struct _http_s;  // libcups's connection, http_t

// IPP job-state values.
inline constexpr int kIppJobPending = 3;
inline constexpr int kIppJobHeld = 4;
inline constexpr int kIppJobProcessing = 5;
inline constexpr int kIppJobStopped = 6;
inline constexpr int kIppJobCanceled = 7;
inline constexpr int kIppJobAborted = 8;
inline constexpr int kIppJobCompleted = 9;

// One round of questions about a job and its printer.
struct CupsJobReport {
    bool reachable = false;   // the server answered
    bool queueExists = true;  // false when the server says there is no such queue
    int jobState = 0;         // 0 when the job was not asked about or not found
    std::vector<std::string> jobReasons;
    std::string jobMessage;    // job-printer-state-message: the printer's last word on the job
    int sheetsCompleted = -1;  // job-impressions-completed or job-media-sheets-completed
    int printerState = 3;      // IPP printer-state: 3 idle, 4 processing, 5 stopped
    bool acceptingJobs = true;
    std::vector<std::string> printerReasons;
    std::string printerMessage;  // printer-state-message
};

// What the printer needs a person for, most pressing first.
enum class CupsAlarm {
    None,
    Unreachable,
    NoQueue,
    Stopped,
    NotAccepting,
    Paused,
    MediaEmpty,
    MediaJam,
    DoorOpen,
    TonerEmpty,
    Offline,
    Retrying,  // the job went back to the queue: the printer failed and is tried again
};

// The alarm a report raises; None when the printer can go on. A warning never stops a
// printer, except an empty tray, which driverless printers report as a warning.
CupsAlarm AlarmOf(const CupsJobReport& report);
// The alarm in plain words, for the printer-error window and the console.
const char* AlarmText(CupsAlarm alarm);

enum class JobPhase { Waiting, Printing, Completed, Canceled, Aborted };

// A job followed from the moment it was handed over until it ends.
struct CupsJobFollow {
    int jobId = 0;
    int totalSheets = 0;  // what the job holds; 0 when unknown
    JobPhase phase = JobPhase::Waiting;
    int sheets = 0;            // sheets the printer has reported done
    long long sheetAtMs = -1;  // when the last new sheet was reported; -1 before the first
    double msPerSheet = 0;     // the printer's measured pace; 0 until two sheets were seen
    CupsAlarm alarm = CupsAlarm::None;
    std::string message;  // the server's printer-state-message with the alarm
    long long nextPollMs = 0;
    int quietRounds = 0;    // rounds in a row that changed nothing
    bool retrying = false;  // printed, then back in the queue
};

// Two requests a round (the job and its printer), so a round every half second keeps within
// four requests a second; while nothing changes the rounds thin out to one every two seconds.
inline constexpr long long kFollowFastMs = 500;
inline constexpr long long kFollowSlowMs = 2000;

// The questions asked of the server to follow the printer and its jobs, wherever they come from
// (the status the print loop reads while it hands a document over, the jobs sent, the job on
// paper): at most kFollowRequestsPerSecond in any second.
inline constexpr int kFollowRequestsPerSecond = 4;
struct RequestBudget {
    long long askedAtMs[kFollowRequestsPerSecond] = {};  // the latest requests, oldest first
    int asked = 0;                                       // how many of them are recorded
};
// A round on a job asks about the job and its printer.
inline constexpr int kRoundRequests = 2;
// True, and the requests counted, when `count` more requests now keep within the budget with
// room for `reserve` more beside them.
bool TakeRequests(RequestBudget& budget, int count, long long nowMs, int reserve = 0);

void StartFollow(CupsJobFollow& follow, int jobId, int totalSheets, long long nowMs);
bool FollowDue(const CupsJobFollow& follow, long long nowMs);
// Takes a round's answer; true when anything the screen shows changed.
bool ApplyJobReport(CupsJobFollow& follow, const CupsJobReport& report, long long nowMs);
bool JobEnded(const CupsJobFollow& follow);
// Sheets out by now: those reported, plus the part of the next one that the printer's pace
// says is done (never a whole sheet ahead of the reports, never past the job).
double SheetsByNow(const CupsJobFollow& follow, long long nowMs);

// One round: the job's state, reasons and sheets (Get-Job-Attributes; skipped for job 0) and
// its printer's state, reasons and message (Get-Printer-Attributes), over `http`. Not reachable
// when either request fails for want of the server.
CupsJobReport AskCupsJob(_http_s* http, const std::string& printerUri, int jobId);
