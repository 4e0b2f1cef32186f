// The closing summary line: what was printed where, and what was left out.
#include "spooler/run_summary.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/settings.h"

namespace {

TEST(RunSummaryTest, SaysWhatWasPrintedWhereAndWhatWasLeftOut) {
    const struct {
        int printed, pages, aborted, removed, skipped, queued, unfinished, toPrinter;
        std::string line;
    } cases[] = {
        {3, 12, 0, 0, 0, 0, 0, 1, "qspool: 3 documents, 12 pages to LPT1.PRN"},
        {1, 1, 0, 0, 0, 0, 0, 1, "qspool: 1 document, 1 page to LPT1.PRN"},
        {0, 0, 0, 0, 0, 0, 0, 1, "qspool: 0 documents, 0 pages to LPT1.PRN"},
        // A quit during the second of four documents; one was removed from the queue before.
        {1, 2, 0, 1, 0, 1, 1, 1,
         "qspool: 1 document, 2 pages to LPT1.PRN; 1 removed from the queue; 2 not printed"},
        {2, 3, 1, 0, 0, 0, 0, 1, "qspool: 2 documents, 3 pages to LPT1.PRN; 1 aborted"},
        // Two names queued nothing and were warned about before the screen was taken.
        {1, 1, 0, 0, 2, 0, 0, 1, "qspool: 1 document, 1 page to LPT1.PRN; 2 skipped"},
        {2, 0, 0, 0, 0, 0, 0, 0, "qspool: 2 documents shown on the screen only, nothing printed"},
        // Output went to the screen only after some pages had been printed.
        {2, 4, 0, 0, 0, 0, 0, 0, "qspool: 2 documents, 4 pages to LPT1.PRN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        SetDefaults();
        gRun.DocumentsPrinted = c.printed;
        gRun.PagesPrinted = c.pages;
        gRun.DocumentsAborted = c.aborted;
        gRun.DocumentsRemoved = c.removed;
        gRun.DocumentsSkipped = c.skipped;
        gRun.QueueCount = static_cast<int16_t>(c.queued);
        gRun.DocumentUnfinished = static_cast<uint8_t>(c.unfinished);
        gSettings.OutputToPrinter = static_cast<uint8_t>(c.toPrinter);
        EXPECT_EQ(RunSummaryLine("LPT1.PRN"), c.line);
    }
}

TEST(RunSummaryTest, NamesTheJobsThePrinterRefused) {
    SetDefaults();
    gRun.DocumentsPrinted = 2;
    gRun.PagesPrinted = 2;
    EXPECT_EQ(RunSummaryLine("cups:office", 1),
              "qspool: 2 documents, 2 pages to cups:office; 1 refused by the printer");
}

TEST(RunSummaryTest, NamesTheJobsLeftQueuedOnThePrinter) {
    SetDefaults();
    gRun.DocumentsPrinted = 1;
    gRun.PagesPrinted = 3;
    gRun.DocumentUnfinished = 1;
    EXPECT_EQ(RunSummaryLine("cups:office", 0, "7"),
              "qspool: 1 document, 3 pages to cups:office; 1 not printed; job 7 stays queued on "
              "the printer");
    EXPECT_EQ(RunSummaryLine("cups:office", 0, "7, 8"),
              "qspool: 1 document, 3 pages to cups:office; 1 not printed; jobs 7, 8 stay queued "
              "on the printer");
}

}  // namespace
