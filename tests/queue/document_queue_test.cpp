// The document queue: expanding specs, the settings snapshot, duplicates, the cap, take and drop.
#include "queue/document_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kit/kit.h"
#include "settings/settings.h"
#include "support/fakes.h"
#include "support/scratch_dir.h"

namespace {

class DocumentQueueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetDefaults();
        InitQueue();
    }
    void TearDown() override { InitQueue(); }

    static std::vector<QueueEntry> Entries() {
        std::vector<QueueEntry> entries;
        for (ListNode* node = ListFirst(DocumentQueue); node != nullptr; node = NodeNext(node)) {
            entries.emplace_back();
            NodeRead(node, &entries.back());
        }
        return entries;
    }
    static std::string ScreenText(int row, int col, int length) {
        std::string text;
        for (int c = col; c < col + length; ++c) text += static_cast<char>(ScreenCell(row, c).ch);
        return text;
    }

    FakePlatform fakes;
    ScratchDir cwd;
    WorkingDirectory inside{cwd.path()};
};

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

    QueueFileSpec("DOCS/*.TXT");

    std::vector<QueueEntry> entries = Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(gRun.QueueCount, 3);
    const char* names[] = {"A.TXT", "B.TXT", "C.TXT"};
    for (int i = 0; i < 3; ++i) {
        const QueueEntry& e = entries[i];
        EXPECT_STREQ(e.Name, names[i]);
        EXPECT_EQ(std::string(e.Dir), cwd.path() + "/docs/");
        EXPECT_EQ(e.Number, i);
        EXPECT_EQ(e.PageLength, 50);
        EXPECT_EQ(e.PageWidth, 100);
        EXPECT_EQ(e.LeftMargin, 3);
        EXPECT_EQ(e.PageNumbers + e.DateTimeStamp + e.PageHeaders + e.WatchEdge, 4);
        EXPECT_EQ(e.DuplicatesAllowed, 0);
        EXPECT_EQ(e.IndexPosition + e.IndexPage, 0);
    }
    EXPECT_EQ(entries[0].FileSize, 9600);
    EXPECT_DOUBLE_EQ(entries[0].PrintTime, 1.0);
    EXPECT_DOUBLE_EQ(entries[1].PrintTime, 0.0);
    EXPECT_TRUE(DocumentQueue.HasCurrent);
    EXPECT_EQ(ListCurrent(DocumentQueue), ListFirst(DocumentQueue));
}

TEST_F(DocumentQueueTest, SpecsThatNameNoRegularFileQueueNothing) {
    cwd.Write("docs/A.TXT", "a");
    for (const char* spec : {"DOCS", "docs/", "NOPE.TXT", "X/Y/*.TXT", "", "docs/*.DOC"}) {
        QueueFileSpec(spec);
        EXPECT_EQ(gRun.QueueCount, 0) << spec;
    }
    EXPECT_FALSE(DocumentQueue.HasCurrent);
}

TEST_F(DocumentQueueTest, PrintTimeIsZeroForANonPositiveSpeed) {
    cwd.Write("A.TXT", std::string(1000, 'a'));
    for (int16_t cps : {0, -5}) {
        gSettings.PrinterCps = cps;
        QueueFileSpec("A.TXT");
    }
    gSettings.DuplicatesAllowed = 1;
    QueueFileSpec("A.TXT");
    for (const QueueEntry& e : Entries()) EXPECT_DOUBLE_EQ(e.PrintTime, 0.0);
}

TEST_F(DocumentQueueTest, DuplicatesAreFoundByNameAlone) {
    cwd.Write("one/A.TXT", "1");
    cwd.Write("two/A.TXT", "2");
    QueueFileSpec("ONE/A.TXT");
    QueueFileSpec("TWO/A.TXT");
    EXPECT_EQ(gRun.QueueCount, 1);
    EXPECT_TRUE(NameQueued("A.TXT"));
    EXPECT_FALSE(NameQueued("a.txt"));

    gSettings.DuplicatesAllowed = 1;
    QueueFileSpec("TWO/A.TXT");
    QueueFileSpec("ONE/A.TXT");
    EXPECT_EQ(gRun.QueueCount, 3);
    std::vector<QueueEntry> entries = Entries();
    EXPECT_EQ(std::string(entries[1].Dir), cwd.path() + "/two/");
    EXPECT_EQ(entries[2].Number, 2);
    EXPECT_EQ(ListCurrent(DocumentQueue), ListFirst(DocumentQueue));
}

TEST_F(DocumentQueueTest, AtMostOneHundredDocuments) {
    for (int i = 0; i < 150; ++i) cwd.Write("many/F" + std::to_string(1000 + i) + ".TXT", "x");
    cwd.Write("LATE.TXT", "x");
    QueueFileSpec("MANY/*.*");
    QueueFileSpec("LATE.TXT");
    EXPECT_EQ(gRun.QueueCount, 100);
    std::vector<QueueEntry> entries = Entries();
    ASSERT_EQ(entries.size(), 100u);
    EXPECT_STREQ(entries.back().Name, "F1099.TXT");
}

TEST_F(DocumentQueueTest, TakeRestoresTheSnapshotAndDropSkipsOne) {
    cwd.Write("A.TXT", "aa");
    cwd.Write("B.TXT", "b");
    cwd.Write("C.TXT", std::string(1234567, 'c'));
    for (auto [name, length] : {std::pair{"A.TXT", 10}, {"B.TXT", 20}, {"C.TXT", 30}}) {
        gSettings.PageLength = static_cast<int16_t>(length);
        QueueFileSpec(name);
    }
    gSettings.PageLength = 63;
    EXPECT_EQ(QueueSizeFigure(), 3 * 124 + 14);

    TakeNextDocument();
    EXPECT_EQ(gRun.QueueCount, 2);
    EXPECT_EQ(gSettings.PageLength, 10);
    EXPECT_EQ(gRun.DocumentName, "A.TXT");
    EXPECT_EQ(gRun.DocumentDir, cwd.path() + "/");
    EXPECT_EQ(gRun.DocumentSize, 2);
    EXPECT_EQ(ScreenText(5, 15, 4), "   2");
    EXPECT_EQ(ScreenCell(5, 15).attr, 14);
    EXPECT_EQ(ScreenText(9, 38, 12), "A.TXT       ");
    EXPECT_EQ(ScreenCell(9, 38).attr, 15);
    EXPECT_EQ(ScreenText(9, 53, 8), "2       ");
    EXPECT_EQ(ScreenCell(9, 53).attr, 10);
    EXPECT_EQ(ScreenText(9, 64, 9), gRun.DocumentDateText);
    EXPECT_EQ(ScreenCell(9, 64).attr, 11);
    EXPECT_EQ(gRun.DocumentDateText.size(), 9u);
    EXPECT_EQ(gRun.DocumentDateText[2], '-');

    DropNextDocument();
    EXPECT_EQ(gRun.QueueCount, 1);
    EXPECT_EQ(QueueSizeFigure(), 138);
    TakeNextDocument();
    EXPECT_EQ(gRun.DocumentName, "C.TXT");
    EXPECT_EQ(gSettings.PageLength, 30);
    EXPECT_EQ(gRun.DocumentSizeText, "1,234,567");
    EXPECT_EQ(ScreenText(9, 53, 8), "1,234,56");
    EXPECT_EQ(gRun.QueueCount, 0);
    EXPECT_FALSE(DocumentQueue.HasCurrent);
    EXPECT_EQ(QueueSizeFigure(), 138);

    // Nothing waits: taking and dropping change nothing.
    gSettings.PageLength = 63;
    TakeNextDocument();
    DropNextDocument();
    EXPECT_EQ(gRun.QueueCount, 0);
    EXPECT_EQ(gSettings.PageLength, 63);
    EXPECT_EQ(gRun.DocumentName, "C.TXT");
}

TEST_F(DocumentQueueTest, TakingFromANeverFilledQueueIsHarmless) {
    TakeNextDocument();
    DropNextDocument();
    EXPECT_EQ(gRun.QueueCount, 0);
    EXPECT_EQ(gRun.DocumentName, "");
}

}  // namespace
