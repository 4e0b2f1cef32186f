// The closing summary line: what was printed where, and what was left out.
#include "spooler/run_summary.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/settings.h"

namespace {

// The run's figures as the summary reads them: pages of every copy finished, of which those from
// documentPagesStart on belong to the document in progress; a copy in progress is one whose pages
// are not yet counted (copyLines lines sent, copyPagesBroken pages finished).
struct RunFigures {
    int printed = 0, pages = 0, aborted = 0, removed = 0, skipped = 0, queued = 0;
    int unfinished = 0, documentPagesStart = 0, copyLines = 0, copyPagesBroken = 0;
    int toPrinter = 1, refused = 0, unsentPageBreaks = 0, runtimeError = 0;
};

void SetFigures(const RunFigures& f, PrintJob& job) {
    SetDefaults();
    job = PrintJob{};
    int documentPages = f.unfinished ? f.pages - f.documentPagesStart : 0;
    gRun.DocumentsPrinted = f.printed;
    gRun.PagesPrinted = f.pages - documentPages;
    job.PagesPrinted = documentPages;
    gRun.DocumentsAborted = f.aborted;
    gRun.DocumentsRemoved = f.removed;
    gRun.DocumentsSkipped = f.skipped;
    gRun.QueueCount = static_cast<int16_t>(f.queued);
    gRun.DocumentUnfinished = static_cast<uint8_t>(f.unfinished);
    job.CopyPagesCounted = f.copyLines > 0 ? 0 : 1;
    job.OutputLines = f.copyLines;
    job.PageCounter = f.copyPagesBroken;
    gSettings.OutputToPrinter = static_cast<uint8_t>(f.toPrinter);
}

TEST(RunSummaryTest, SaysWhatReachedThePrinterAndWhatWasLeftOut) {
    const struct {
        RunFigures figures;
        std::string line;
    } cases[] = {
        {{.printed = 3, .pages = 12}, "qspool: 3 documents, 12 pages to LPT1.PRN"},
        {{.printed = 1, .pages = 1}, "qspool: 1 document, 1 page to LPT1.PRN"},
        {{}, "qspool: 0 documents, 0 pages to LPT1.PRN"},
        // A quit during the scan of the second of four documents; one was removed before.
        {{.printed = 1,
          .pages = 2,
          .removed = 1,
          .queued = 1,
          .unfinished = 1,
          .documentPagesStart = 2},
         "qspool: 1 document, 2 pages to LPT1.PRN; 1 removed from the queue; 2 not printed"},
        // Q and Y with 1,207 pages of the first document already in the printer.
        {{.queued = 2, .unfinished = 1, .copyLines = 76000, .copyPagesBroken = 1206},
         "qspool: 1 document cut short, 1207 pages to LPT1.PRN; 2 not printed"},
        // The same after two whole documents; and after a first copy of the third was done.
        {{.printed = 2, .pages = 5, .unfinished = 1, .documentPagesStart = 5, .copyLines = 3},
         "qspool: 2 documents and 1 cut short, 6 pages to LPT1.PRN"},
        {{.pages = 4, .unfinished = 1}, "qspool: 1 document cut short, 4 pages to LPT1.PRN"},
        // A document that failed at its end (its pages counted, the document not) with the
        // run-time error that ended the run.
        {{.pages = 31747, .unfinished = 1, .runtimeError = 160},
         "qspool: 1 document cut short, 31747 pages to LPT1.PRN; ended by runtime error 160"},
        // A file that reached its size limit with 173 page breaks gathered, 172 never written.
        {{.printed = 1,
          .pages = 9,
          .unfinished = 1,
          .documentPagesStart = 9,
          .copyLines = 11000,
          .copyPagesBroken = 173,
          .unsentPageBreaks = 172,
          .runtimeError = 101},
         "qspool: 1 document and 1 cut short, 11 pages to LPT1.PRN; ended by runtime error 101"},
        {{.printed = 1, .pages = 318, .runtimeError = 160},
         "qspool: 1 document, 318 pages to LPT1.PRN; ended by runtime error 160"},
        {{.printed = 2, .pages = 3, .aborted = 1},
         "qspool: 2 documents, 3 pages to LPT1.PRN; 1 aborted"},
        // Two names queued nothing and were warned about before the screen was taken.
        {{.printed = 1, .pages = 1, .skipped = 2},
         "qspool: 1 document, 1 page to LPT1.PRN; 2 skipped"},
        {{.printed = 2, .toPrinter = 0},
         "qspool: 2 documents shown on the screen only, nothing printed"},
        // Lines shown on the screen only never reached the printer: not cut short.
        {{.unfinished = 1, .copyLines = 40, .toPrinter = 0},
         "qspool: 0 documents shown on the screen only, nothing printed; 1 not printed"},
        // Output went to the screen only after some pages had been printed.
        {{.printed = 2, .pages = 4, .toPrinter = 0}, "qspool: 2 documents, 4 pages to LPT1.PRN"},
        {{.printed = 2, .pages = 2, .refused = 1},
         "qspool: 2 documents, 2 pages to LPT1.PRN; 1 refused by the printer"},
    };
    PrintJob job;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        SetFigures(c.figures, job);
        const RunFigures& f = c.figures;
        EXPECT_EQ(RunSummaryLine("LPT1.PRN", job,
                                 {f.refused, f.unsentPageBreaks, f.runtimeError, false, ""}),
                  c.line);
    }
}

TEST(RunSummaryTest, NamesTheJobsThePrinterRefused) {
    SetDefaults();
    gRun.DocumentsPrinted = 2;
    gRun.PagesPrinted = 2;
    EXPECT_EQ(RunSummaryLine("cups:office", PrintJob{}, {1, 0, 0, false, ""}),
              "qspool: 2 documents, 2 pages to cups:office; 1 refused by the printer");
}

TEST(RunSummaryTest, NamesTheJobsLeftQueuedOnThePrinter) {
    SetDefaults();
    gRun.DocumentsPrinted = 1;
    gRun.PagesPrinted = 3;
    gRun.DocumentUnfinished = 1;
    EXPECT_EQ(RunSummaryLine("cups:office", PrintJob{}, {0, 0, 0, false, "7"}),
              "qspool: 1 document, 3 pages to cups:office; 1 not printed; job 7 stays queued on "
              "the printer");
    EXPECT_EQ(RunSummaryLine("cups:office", PrintJob{}, {0, 0, 0, false, "7, 8"}),
              "qspool: 1 document, 3 pages to cups:office; 1 not printed; jobs 7, 8 stay queued "
              "on the printer");
    // The next document, sent ahead as job 8 while job 7 printed, never had its turn.
    gRun.QueueCount = 1;
    EXPECT_EQ(RunSummaryLine("cups:office", PrintJob{}, {0, 0, 0, false, "7, 8", 1}),
              "qspool: 1 document, 3 pages to cups:office; 3 not printed; jobs 7, 8 stay queued "
              "on the printer");
}

}  // namespace
