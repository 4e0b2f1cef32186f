// Following a CUPS job: the alarm each printer report raises, and the sheets out over time.
#include "printer/cups_job_follow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CupsJobReport Printing(int sheets) {
    CupsJobReport report;
    report.reachable = true;
    report.jobState = kIppJobProcessing;
    report.printerState = 4;
    report.sheetsCompleted = sheets;
    return report;
}

// Each case feeds one report to AlarmOf, and the text is checked only where the case gives one, so
// several reasons can share one alarm and one wording. The table also fixes precedence: an
// unreachable server and a missing queue come from their flags alone, the tray's reason outranks
// both a stopped printer and a jam, and a printer that rejects jobs raises NotAccepting only while
// the job state is 0, not once the job is processing on it.
TEST(CupsJobFollow, AlarmOfEachPrinterReport) {
    struct Case {
        const char* what;
        CupsJobReport report;
        CupsAlarm alarm;
        std::string text;
    };
    // The defaults give a reachable printer in state 4 that accepts jobs and is processing the
    // job, so each case changes only what it tests.
    auto with = [](std::vector<std::string> reasons, int state = 4, bool accepting = true,
                   int jobState = kIppJobProcessing) {
        CupsJobReport report;
        report.reachable = true;
        report.printerReasons = std::move(reasons);
        report.printerState = state;
        report.acceptingJobs = accepting;
        report.jobState = jobState;
        return report;
    };
    // A default report stands for no answer at all, and the table expects it to read Unreachable.
    CupsJobReport gone;
    // The printer is reachable but the queue flag is cleared, which must read NoQueue rather than
    // any printer alarm.
    CupsJobReport missing = with({});
    missing.queueExists = false;
    const Case cases[] = {
        {"ready", with({"none"}), CupsAlarm::None, "The printer is ready."},
        {"server gone", gone, CupsAlarm::Unreachable, "The print server cannot be reached."},
        {"no queue", missing, CupsAlarm::NoQueue, "The print server has no such printer."},
        {"tray empty", with({"media-empty-error"}), CupsAlarm::MediaEmpty,
         "The printer is out of paper."},
        {"tray empty as a warning", with({"media-empty-warning"}), CupsAlarm::MediaEmpty, ""},
        {"paper asked for", with({"media-needed"}), CupsAlarm::MediaEmpty, ""},
        {"jam", with({"media-jam-error"}), CupsAlarm::MediaJam, "The paper is jammed."},
        {"door", with({"door-open-error"}), CupsAlarm::DoorOpen,
         "A door or cover of the printer is open."},
        {"toner", with({"toner-empty-error"}), CupsAlarm::TonerEmpty,
         "The printer is out of toner or ink."},
        {"toner low is no alarm", with({"toner-low-warning"}), CupsAlarm::None, ""},
        {"offline", with({"offline-report"}), CupsAlarm::Offline, "The printer is off-line."},
        {"connecting", with({"connecting-to-device"}), CupsAlarm::Offline, ""},
        {"stopped", with({"paused"}, 5), CupsAlarm::Stopped, "The printer is stopped."},
        {"stopped by the tray: the tray says why", with({"media-empty-error"}, 5),
         CupsAlarm::MediaEmpty, ""},
        {"paused printer", with({"paused"}), CupsAlarm::Paused, "The printer is paused."},
        {"rejecting, job not yet sent", with({}, 3, false, 0), CupsAlarm::NotAccepting,
         "The printer is not accepting jobs."},
        {"rejecting, our job already on it", with({}, 4, false), CupsAlarm::None, ""},
        {"jam and empty tray: the tray first", with({"media-jam-error", "media-empty-error"}),
         CupsAlarm::MediaEmpty, ""},
    };
    for (const Case& c : cases) {
        // All cases share one pair of expectations, so the trace names the case that failed.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AlarmOf(c.report), c.alarm);
        if (!c.text.empty()) {
            EXPECT_EQ(AlarmText(c.alarm), c.text);
        }
    }
}

TEST(CupsJobFollow, SheetsFollowTheReportsAndThePaceBetweenThem) {
    CupsJobFollow follow;
    // The sheet total is 4, the count a completed report fills in below, and following starts at
    // 1000 ms; the first poll is due at once.
    StartFollow(follow, 7, 4, 1000);
    EXPECT_TRUE(FollowDue(follow, 1000));
    CupsJobReport waiting;
    waiting.reachable = true;
    waiting.jobState = kIppJobPending;
    ApplyJobReport(follow, waiting, 1000);
    EXPECT_EQ(follow.phase, JobPhase::Waiting);
    // A pending job is polled at the fast pace: it is not due 200 ms after the report, and it is
    // due kFollowFastMs after it.
    EXPECT_FALSE(FollowDue(follow, 1200));
    EXPECT_TRUE(FollowDue(follow, 1000 + kFollowFastMs));

    EXPECT_TRUE(ApplyJobReport(follow, Printing(1), 1500));
    EXPECT_EQ(follow.phase, JobPhase::Printing);
    // A single count gives no pace, so no sheet is guessed beyond the reported one.
    EXPECT_DOUBLE_EQ(SheetsByNow(follow, 1900), 1.0);  // no pace yet
    EXPECT_TRUE(ApplyJobReport(follow, Printing(2), 2500));
    // The pace comes from the two counts: one sheet more in 2500 − 1500 = 1000 ms.
    EXPECT_DOUBLE_EQ(follow.msPerSheet, 1000.0);
    // 500 ms after the last report at 1000 ms a sheet gives 2 + 500 / 1000 = 2.5 sheets.
    EXPECT_NEAR(SheetsByNow(follow, 3000), 2.5, 1e-9);
    // Never a whole sheet ahead of the printer's word.
    EXPECT_NEAR(SheetsByNow(follow, 9000), 2.99, 1e-9);

    // An empty tray holds the paper where it is.
    CupsJobReport empty = Printing(2);
    empty.printerReasons = {"media-empty-error"};
    empty.printerMessage = "Load paper in tray 1";
    // The media-empty reason raises the alarm, and the printer's message is kept with it.
    EXPECT_TRUE(ApplyJobReport(follow, empty, 3000));
    EXPECT_EQ(follow.alarm, CupsAlarm::MediaEmpty);
    EXPECT_EQ(follow.message, "Load paper in tray 1");
    // While the alarm stands the estimate stays at the reported 2, even 400 ms later, instead of
    // growing by the pace.
    EXPECT_DOUBLE_EQ(SheetsByNow(follow, 3400), 2.0);
    EXPECT_TRUE(ApplyJobReport(follow, Printing(3), 4000));
    EXPECT_EQ(follow.alarm, CupsAlarm::None);
    // A report without the alarm clears both the alarm and the kept message.
    EXPECT_EQ(follow.message, "");

    // Completed means every sheet is out, whatever the last count said.
    CupsJobReport done = Printing(3);
    // The report still says 3 sheets, but the completed state sets the count to the job's total of
    // 4.
    done.jobState = kIppJobCompleted;
    EXPECT_TRUE(ApplyJobReport(follow, done, 4500));
    EXPECT_TRUE(JobEnded(follow));
    EXPECT_EQ(follow.sheets, 4);
    // An ended job is never due again, however late it is asked.
    EXPECT_FALSE(FollowDue(follow, 100000));
}

TEST(CupsJobFollow, QuietRoundsThinOutAndAChangeOrAnAlarmBringsThemBack) {
    CupsJobFollow follow;
    StartFollow(follow, 1, 10, 0);
    long long now = 0;
    // Each round is reported at the moment the previous one scheduled, so the gaps can widen while
    // the count stays the same.
    for (int round = 0; round < 8; ++round) {
        ApplyJobReport(follow, Printing(1), now);
        now = follow.nextPollMs;
    }
    long long last = now;
    ApplyJobReport(follow, Printing(1), last);
    // After these unchanged rounds, one more unchanged report schedules the next poll at the slow
    // pace.
    EXPECT_EQ(follow.nextPollMs, last + kFollowSlowMs);
    ApplyJobReport(follow, Printing(2), last);
    // A new sheet count brings the fast pace straight back.
    EXPECT_EQ(follow.nextPollMs, last + kFollowFastMs);
    for (int round = 0; round < 8; ++round) ApplyJobReport(follow, Printing(2), last);
    CupsJobReport jam = Printing(2);
    jam.printerReasons = {"media-jam-error"};
    // Eight unchanged reports that carry a jam still keep the fast pace; the alarm holds it, where
    // unchanged reports alone slowed it above.
    for (int round = 0; round < 8; ++round) ApplyJobReport(follow, jam, last);
    EXPECT_EQ(follow.nextPollMs, last + kFollowFastMs);
}

TEST(CupsJobFollow, AJobBackInTheQueueRaisesTheAlarmUntilItPrintsAgain) {
    CupsJobFollow follow;
    StartFollow(follow, 3, 5, 0);
    ApplyJobReport(follow, Printing(0), 0);
    CupsJobReport queued = Printing(0);
    queued.jobState = kIppJobPending;
    queued.jobReasons = {"resources-are-not-ready"};
    // The job was seen printing at 0, and a pending state with this job reason now reads as
    // Retrying.
    ApplyJobReport(follow, queued, 500);
    EXPECT_EQ(follow.alarm, CupsAlarm::Retrying);
    EXPECT_EQ(std::string(AlarmText(follow.alarm)),
              "The printer failed; the server will try again.");
    // A second identical report keeps the alarm.
    ApplyJobReport(follow, queued, 1000);
    EXPECT_EQ(follow.alarm, CupsAlarm::Retrying);
    // Printing again clears it.
    ApplyJobReport(follow, Printing(0), 1500);
    EXPECT_EQ(follow.alarm, CupsAlarm::None);
}

TEST(CupsJobFollow, ACompletedJobWithAnErrorIsNotOut) {
    CupsJobFollow follow;
    StartFollow(follow, 3, 2, 0);
    CupsJobReport done = Printing(0);
    done.jobState = kIppJobCompleted;
    done.jobReasons = {"document-unprintable-error"};
    // A completed state with an error job reason ends as Aborted, and the count is not filled up
    // to the total of 2.
    ApplyJobReport(follow, done, 0);
    EXPECT_EQ(follow.phase, JobPhase::Aborted);
    EXPECT_EQ(follow.sheets, 0);
}

TEST(CupsJobFollow, CanceledAndAbortedJobsEndWithTheSheetsThatCameOut) {
    for (int state : {kIppJobCanceled, kIppJobAborted}) {
        CupsJobFollow follow;
        StartFollow(follow, 3, 5, 0);
        ApplyJobReport(follow, Printing(2), 0);
        CupsJobReport end = Printing(2);
        end.jobState = state;
        ApplyJobReport(follow, end, 500);
        EXPECT_TRUE(JobEnded(follow));
        EXPECT_EQ(follow.phase, state == kIppJobCanceled ? JobPhase::Canceled : JobPhase::Aborted);
        // Both end states keep the last reported count, 2 of the 5 sheets.
        EXPECT_EQ(follow.sheets, 2);
    }
}

TEST(CupsJobFollow, NoSecondHoldsMoreThanFourRequestsWhoeverAsks) {
    // Each step: when, how many requests together, whether the budget lets them go.
    const struct {
        long long ms;
        int count;
        bool allowed;
    } steps[] = {
        {0, 2, true},     {100, 1, true},  {200, 2, false},  // a round of two would make five
        {250, 1, true},   {600, 1, false}, {999, 1, false},  // four since 0
        {1000, 2, true},                                     // the two at 0 are a second old
        {1050, 1, false}, {1100, 1, true},                   // the request at 100 is a second old
        {1200, 1, false}, {1250, 1, true}, {1300, 5, false}, {5000, 4, true}, {5000, 1, false},
    };
    // A request taken at t counts until t + 1000 ms. Refused requests take no place, which is why
    // one request at 250 still fits after the pair refused at 200: 2 + 1 + 1 = 4.
    RequestBudget budget;
    for (const auto& step : steps) {
        // At 1000 the pair from 0 expires, which leaves 100, 250 and the new pair, four in all; at
        // 1300 five are asked, more than one second can ever hold.
        EXPECT_EQ(TakeRequests(budget, step.count, step.ms), step.allowed)
            << step.count << " at " << step.ms << " ms";
    }

    // A status question leaves room for the round on the job on paper.
    RequestBudget shared;
    // The last argument keeps kRoundRequests places free. With the round's two held back, two
    // single questions fill the second, and a third at 20 is refused because 2 + 1 + 2 > 4.
    EXPECT_TRUE(TakeRequests(shared, 1, 0, kRoundRequests));
    EXPECT_TRUE(TakeRequests(shared, 1, 10, kRoundRequests));
    EXPECT_FALSE(TakeRequests(shared, 1, 20, kRoundRequests));
    // The round asks with no reserve, so it may use the two places the questions left.
    EXPECT_TRUE(TakeRequests(shared, kRoundRequests, 30));
    // The round at 30 holds two places until 1030, which leaves no room beside a reserve.
    EXPECT_FALSE(TakeRequests(shared, 1, 1015, kRoundRequests));
    // At 1015 the questions from 0 and 10 have expired but the round still holds two places, so 2
    // + 1 + 2 > 4 again; at 1030 the round expires too and the question goes through.
    EXPECT_TRUE(TakeRequests(shared, 1, 1030, kRoundRequests));
}

}  // namespace
