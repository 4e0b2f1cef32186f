// The document queue: expanding specs, the settings snapshot, duplicates, the cap, take and drop.
#include "queue/document_queue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/kit/cp437.h"
#include "platform/kit/kit.h"
#include "settings/settings.h"
#include "support/fakes.h"
#include "support/ordinary_user.h"
#include "support/scratch_dir.h"

namespace {

// Each test starts from the default settings and an empty queue, run inside its own scratch
// directory, so relative specs such as "docs/A.TXT" resolve there and the expected Dir values are
// that directory's path.
class DocumentQueueTest : public ::testing::Test {
  protected:
    PrintJob job;
    // InitQueue runs in SetUp and TearDown alike, so no entry queued by one test is seen by the
    // next.
    void SetUp() override {
        SetDefaults();
        InitQueue();
    }
    void TearDown() override { InitQueue(); }

    // Walks with ListFirst and NodeNext alone, never ListGoTo, so the queue's cursor and
    // HasCurrent flag stay as the code under test left them; the tests check both after calling
    // this.
    static std::vector<QueueEntry> Entries() {
        std::vector<QueueEntry> entries;
        for (ListNode* node = ListFirst(DocumentQueue); node != nullptr; node = NodeNext(node)) {
            entries.emplace_back();
            NodeRead(node, &entries.back());
        }
        return entries;
    }

    FakePlatform fakes;
    ScratchDir cwd;
    // Declared after cwd, so it is built once the scratch directory exists and is destroyed before
    // it.
    WorkingDirectory inside{cwd.path()};
};

// Of the six entries under docs, only A, B and C are queued: the dot file, the .DOC file and the
// directory named D.TXT are left out, and the rest come in name order, numbered from 0.
TEST_F(DocumentQueueTest, WildcardQueuesRegularFilesWithTheSettingsSnapshot) {
    cwd.Write("docs/A.TXT", std::string(9600, 'a'));
    cwd.Write("docs/B.TXT", "");
    cwd.Write("docs/C.TXT", "c");
    cwd.Write("docs/.H.TXT", "hidden");
    cwd.Write("docs/E.DOC", "e");
    cwd.MakeDir("docs/D.TXT");
    gSettings.PageLength = 50;
    gSettings.PageWidth = 100;
    gSettings.LeftMargin = 3;
    gSettings.PageNumbers = 1;
    gSettings.DateTimeStamp = 1;
    gSettings.PageHeaders = 1;
    gSettings.WatchEdge = 1;
    gSettings.Copies = 3;

    // The spec is in upper case while the folder is "docs", so the directory part is found without
    // regard to case.
    QueueFileSpec("DOCS/*.TXT", gSettings.PageWidth);

    std::vector<QueueEntry> entries = Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(gRun.QueueCount, 3);
    const char* names[] = {"A.TXT", "B.TXT", "C.TXT"};
    for (int i = 0; i < 3; ++i) {
        const QueueEntry& e = entries[i];
        EXPECT_STREQ(e.Name, names[i]);
        EXPECT_EQ(std::string(e.Dir), cwd.path() + "/docs/");
        EXPECT_EQ(e.Number, i);
        EXPECT_EQ(e.Copies, 3);
        EXPECT_EQ(e.PageLength, 50);
        EXPECT_EQ(e.PageWidth, 100);
        EXPECT_EQ(e.LeftMargin, 3);
        EXPECT_EQ(e.PageNumbers + e.DateTimeStamp + e.PageHeaders + e.WatchEdge, 4);
        EXPECT_EQ(e.DuplicatesAllowed, 0);
        EXPECT_EQ(e.IndexPosition + e.IndexPage, 0);
    }
    // With the default speed, 9600 bytes give a PrintTime of 1.0 and the empty B.TXT gives 0.0.
    EXPECT_EQ(entries[0].FileSize, 9600);
    EXPECT_DOUBLE_EQ(entries[0].PrintTime, 1.0);
    EXPECT_DOUBLE_EQ(entries[1].PrintTime, 0.0);
    // Once something is queued, the cursor stands on the first entry and the flag is set.
    EXPECT_TRUE(DocumentQueue.HasCurrent);
    EXPECT_EQ(ListCurrent(DocumentQueue), ListFirst(DocumentQueue));
}

TEST_F(DocumentQueueTest, EachSpecThatQueuesNothingIsNamedWithItsReason) {
    cwd.Write("docs/A.TXT", "a");
    cwd.Write("locked.txt", "secret");
    chmod(cwd.File("locked.txt").c_str(), 0);
    symlink("gone.txt", cwd.File("dangling.txt").c_str());
    mkfifo(cwd.File("pipe.txt").c_str(), 0644);
    const struct {
        const char* spec;
        const char* warning;
    } cases[] = {
        {"DOCS", "qspool: DOCS: Is a directory\n"},
        {"docs/", "qspool: docs/: Is a directory\n"},
        {"NOPE.TXT", "qspool: NOPE.TXT: No such file or directory\n"},
        {"X/Y/*.TXT", "qspool: X/Y/*.TXT: No file matches\n"},
        {"docs/*.DOC", "qspool: docs/*.DOC: No file matches\n"},
        {"", "qspool: : No such file or directory\n"},
        {"dangling.txt", "qspool: dangling.txt: No such file or directory\n"},
        {"pipe.txt", "qspool: pipe.txt: Not a regular file\n"},
        {"docs/A.TXT/x", "qspool: docs/A.TXT/x: Not a directory\n"},
    };
    // Every case queues nothing and writes one warning naming the spec as given, so the skipped
    // count rises by exactly one per case; even the empty spec is reported as missing.
    int skipped = 0;
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        QueueFileSpec(c.spec, gSettings.PageWidth);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning) << c.spec;
        EXPECT_EQ(gRun.QueueCount, 0) << c.spec;
        EXPECT_EQ(gRun.DocumentsSkipped, ++skipped) << c.spec;
    }
    EXPECT_FALSE(DocumentQueue.HasCurrent);

    // Checked for reading when queued, by a user the file's permissions apply to.
    chmod(cwd.path().c_str(), 0755);
    // The exact name and the wildcard both give a warning that names the matched file,
    // "locked.txt", not the spec.
    for (const char* spec : {"locked.txt", "lock*.txt"}) {
        int result = AsOrdinaryUser([&] {
            testing::internal::CaptureStderr();
            QueueFileSpec(spec, gSettings.PageWidth);
            bool named =
                testing::internal::GetCapturedStderr() == "qspool: locked.txt: Permission denied\n";
            return named && gRun.QueueCount == 0 && gRun.DocumentsSkipped == skipped + 1 ? 0 : 1;
        });
        EXPECT_EQ(result, 0) << spec;
    }
}

TEST_F(DocumentQueueTest, ExactSpellingIsFoundFirstAndNamesKeepTheirSpelling) {
    for (const char* name : {"readme.txt", "Readme.txt", "README.TXT", "Übersicht.txt"}) {
        cwd.Write(name, name);
    }
    // Allowed duplicates let the same file be queued under several spellings, which keeps every
    // lookup in the result.
    gSettings.DuplicatesAllowed = 1;
    // "README.txt" has no exact match, so it takes the first case-blind match in byte order,
    // "README.TXT", because 'E' sorts before 'e'; "übersicht.txt" finds nothing, since "Ü" is not
    // folded, and is the one skip.
    for (const char* spec : {"Readme.txt", "readme.txt", "README.TXT", "README.txt",
                             "übersicht.txt", "Übersicht.txt"}) {
        QueueFileSpec(spec, gSettings.PageWidth);
    }
    std::vector<std::string> names;
    for (const QueueEntry& e : Entries()) names.push_back(e.Name);
    // Without the exact name, the first case-blind match in byte order (upper case first). The
    // case-blind match is for ASCII letters only.
    EXPECT_EQ(names, (std::vector<std::string>{"Readme.txt", "readme.txt", "README.TXT",
                                               "README.TXT", "Übersicht.txt"}));
    EXPECT_EQ(gRun.DocumentsSkipped, 1);
}

TEST_F(DocumentQueueTest, PrintTimeIsZeroForANonPositiveSpeed) {
    cwd.Write("A.TXT", std::string(1000, 'a'));
    // With duplicates not allowed, the run at -5 is left out as a duplicate of the run at 0;
    // allowing duplicates below queues the same file again at -5, so both speeds are checked.
    for (int16_t cps : {0, -5}) {
        gSettings.PrinterCps = cps;
        QueueFileSpec("A.TXT", gSettings.PageWidth);
    }
    gSettings.DuplicatesAllowed = 1;
    QueueFileSpec("A.TXT", gSettings.PageWidth);
    for (const QueueEntry& e : Entries()) EXPECT_DOUBLE_EQ(e.PrintTime, 0.0);
}

TEST_F(DocumentQueueTest, DuplicatesAreTheSameFileHoweverItIsNamed) {
    cwd.Write("one/A.TXT", "1");
    cwd.Write("two/A.TXT", "2");
    symlink("one/A.TXT", cwd.File("link.txt").c_str());
    link(cwd.File("one/A.TXT").c_str(), cwd.File("hard.txt").c_str());
    // After the first two, every spec reaches one/A.TXT again, through a case change, a symbolic
    // link, a hard link, a dotted path or a wildcard, so only two entries remain.
    for (const char* spec : {"one/A.TXT", "two/A.TXT", "ONE/a.txt", "link.txt", "hard.txt",
                             "./one/../one/A.TXT", "one/*"}) {
        QueueFileSpec(spec, gSettings.PageWidth);
    }
    std::vector<QueueEntry> entries = Entries();
    ASSERT_EQ(entries.size(), 2u);
    // The kept entry's Dir is the plain path of one, not the dotted or linked form.
    EXPECT_EQ(std::string(entries[0].Dir), cwd.path() + "/one/");
    EXPECT_EQ(std::string(entries[1].Dir), cwd.path() + "/two/");
    // Left out as duplicates, not as problems.
    EXPECT_EQ(gRun.DocumentsSkipped, 0);

    // With duplicates allowed, the link is queued under its own name, and the new entries are
    // numbered 2 and 3 by position.
    gSettings.DuplicatesAllowed = 1;
    QueueFileSpec("link.txt", gSettings.PageWidth);
    QueueFileSpec("ONE/A.TXT", gSettings.PageWidth);
    EXPECT_EQ(gRun.QueueCount, 4);
    entries = Entries();
    EXPECT_STREQ(entries[2].Name, "link.txt");
    EXPECT_EQ(entries[3].Number, 3);
    EXPECT_EQ(ListCurrent(DocumentQueue), ListFirst(DocumentQueue));
}

// Of the 10006 files offered, 9999 fit; the last six of the wildcard and LATE.TXT make 7 left out,
// each also counted as skipped.
TEST_F(DocumentQueueTest, AtMostNineThousandNineHundredNinetyNineDocuments) {
    for (int i = 0; i < 10005; ++i) cwd.Write("many/F" + std::to_string(10000 + i) + ".TXT", "x");
    cwd.Write("LATE.TXT", "x");
    QueueFileSpec("MANY/*.*", gSettings.PageWidth);
    QueueFileSpec("LATE.TXT", gSettings.PageWidth);
    EXPECT_EQ(gRun.QueueCount, 9999);
    EXPECT_EQ(gRun.DocumentsLeftOut, 7);
    EXPECT_EQ(gRun.DocumentsSkipped, 7);
    std::vector<QueueEntry> entries = Entries();
    ASSERT_EQ(entries.size(), 9999u);
    // The files run from F10000 to F19998 before the cap is reached, so the last entry is F19998,
    // numbered 9998.
    EXPECT_STREQ(entries.back().Name, "F19998.TXT");
    EXPECT_EQ(entries.back().Number, 9998);
}

TEST_F(DocumentQueueTest, TakeRestoresTheSnapshotAndDropSkipsOne) {
    cwd.Write("A.TXT", "aa");
    cwd.Write("B.TXT", "b");
    cwd.Write("C.TXT", std::string(1234567, 'c'));
    // Each entry takes its own snapshot: A has page length 10 and 1 copy, B has 20 and 2, C has 30
    // and 3.
    for (auto [name, length] : {std::pair{"A.TXT", 10}, {"B.TXT", 20}, {"C.TXT", 30}}) {
        gSettings.PageLength = static_cast<int16_t>(length);
        gSettings.Copies = static_cast<int16_t>(length / 10);
        QueueFileSpec(name, gSettings.PageWidth);
    }
    // Changing the settings after queueing shows that taking a document brings back its snapshot,
    // not the current values.
    gSettings.PageLength = 63;
    gSettings.Copies = 1;
    // Three entries give 3 × 124 + 14 = 386.
    EXPECT_EQ(QueueSizeFigure(), 3 * 124 + 14);

    // Taking A removes it from the count and restores its page length and copies; its 2-byte size
    // and the remaining count of 2 are shown on screen.
    TakeNextDocument(job);
    EXPECT_EQ(gRun.QueueCount, 2);
    EXPECT_EQ(gSettings.PageLength, 10);
    EXPECT_EQ(gSettings.Copies, 1);
    EXPECT_EQ(job.DocumentName, "A.TXT");
    EXPECT_EQ(job.DocumentDir, cwd.path() + "/");
    EXPECT_EQ(ScreenText(9, 53, 8), "2       ");
    EXPECT_EQ(ScreenText(5, 15, 4), "   2");
    EXPECT_EQ(ScreenCell(5, 15).attr, 14);
    EXPECT_EQ(ScreenText(9, 38, 12), "A.TXT       ");
    EXPECT_EQ(ScreenCell(9, 38).attr, 15);
    EXPECT_EQ(ScreenText(9, 53, 8), "2       ");
    EXPECT_EQ(ScreenCell(9, 53).attr, 10);
    EXPECT_EQ(ScreenText(9, 64, 9), job.DocumentDateText);
    EXPECT_EQ(ScreenCell(9, 64).attr, 11);
    // Only the date text's length and the dash at index 2 are checked, not its value.
    EXPECT_EQ(job.DocumentDateText.size(), 9u);
    EXPECT_EQ(job.DocumentDateText[2], '-');

    // Dropping skips B without taking it, so the job still describes A.
    DropNextDocument();
    EXPECT_EQ(gRun.QueueCount, 1);
    // One entry left gives 124 + 14 = 138; the figure stays 138 even after C is taken.
    EXPECT_EQ(QueueSizeFigure(), 138);
    // What the last document left: its scan and counters go, the page header and where the
    // printer stands stay for the next.
    job.PageMode = kPageModeAuto;
    job.ScannedBytes = 99;
    job.OutputLines = 7;
    job.AbortRequested = 1;
    job.PageHeaderText = "HEAD";
    job.PrinterAtSheetTop = 1;
    gRun.DocumentEncodingChoice = EncodingChoice::Latin1;
    // The encoding choice is copied from gRun into the job when the document is taken.
    TakeNextDocument(job);
    EXPECT_EQ(job.PageMode, kPageModeUnknown);
    EXPECT_EQ(job.ScannedBytes, 0u);
    EXPECT_EQ(job.OutputLines, 0);
    EXPECT_EQ(job.AbortRequested, 0);
    EXPECT_EQ(job.PageHeaderText, "HEAD");
    EXPECT_EQ(job.PrinterAtSheetTop, 1);
    EXPECT_EQ(job.DocumentEncodingChoice, EncodingChoice::Latin1);
    EXPECT_EQ(job.DocumentName, "C.TXT");
    EXPECT_EQ(gSettings.PageLength, 30);
    EXPECT_EQ(gSettings.Copies, 3);
    // C's snapshot has 3 copies, shown at row 5, column 76.
    EXPECT_EQ(ScreenText(5, 76, 2), "3 ");
    // Nine columns with its commas: the eight of the field hold its digits alone.
    EXPECT_EQ(job.DocumentSizeText, "1234567");
    EXPECT_EQ(ScreenText(9, 53, 8), "1234567 ");
    EXPECT_EQ(gRun.QueueCount, 0);
    EXPECT_FALSE(DocumentQueue.HasCurrent);
    EXPECT_EQ(QueueSizeFigure(), 138);

    // Nothing waits: taking and dropping change nothing.
    gSettings.PageLength = 63;
    // The job keeps C's name and the settings keep 63, because nothing was taken.
    TakeNextDocument(job);
    DropNextDocument();
    EXPECT_EQ(gRun.QueueCount, 0);
    EXPECT_EQ(gSettings.PageLength, 63);
    EXPECT_EQ(job.DocumentName, "C.TXT");
}

// A queue that was only initialised gives nothing to take, so the job's name stays empty.
TEST_F(DocumentQueueTest, TakingFromANeverFilledQueueIsHarmless) {
    TakeNextDocument(job);
    DropNextDocument();
    EXPECT_EQ(gRun.QueueCount, 0);
    EXPECT_EQ(job.DocumentName, "");
}

}  // namespace
