// Nuke and the Queue View on the cell grid, driven by scripted keys.
#include "queue/queue_view.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "common/glyphs.h"
#include "common/key_input.h"
#include "common/text.h"
#include "platform/keyboard.h"
#include "queue/document_queue.h"
#include "queue/queue_panels.h"
#include "screen/screen_probe.h"

namespace {

// Drives the queue view and the nuke confirmation with scripted keys and checks the cell grid
// captured at each key read. Each test queues numbered documents through the PrintingScreen
// fixture, pushes keys into PhotographingKeys, calls ShowQueueView or ConfirmNuke, then inspects
// keys.shots. ExpectPage is the shared check for one page: numbered rows, blank filler rows and
// one of three bottom prompts, chosen by whether pages lie before or after it. Tests also check
// what the view leaves behind: the cells, the open window count, the queue's current node and the
// queue count, unchanged after viewing and changed as expected after a nuke.
const std::string kEndPrompt = std::string(glyph::kDoubleLeftTee) +
                               " End of Queue. Press any key to return " + glyph::kDoubleRightTee;
const std::string kPgDnPrompt = std::string(glyph::kDoubleLeftTee) +
                                " Tap PgDn for more, or press any key to return " +
                                glyph::kDoubleRightTee;
const std::string kPgUpPgDnPrompt = std::string(glyph::kDoubleLeftTee) +
                                    " Tap PgUp or PgDn for more, or press any key to return " +
                                    glyph::kDoubleRightTee;

// Positions are right-aligned before the ":" in column 9.
std::string PositionField(int position) {
    return PadLeft(IntText(position), 3, ' ') + ":";
}

// A page of the view shows positions first..last on rows 11 onwards, blank rows below, and the
// prompt centred in the bottom frame line. Position p names document p + shift.
void ExpectPage(const ScreenShot& shot, int first, int last, const std::string& prompt,
                int shift = 0) {
    SCOPED_TRACE("page from " + std::to_string(first));
    for (int position = first; position <= last; ++position) {
        // Rows count from the page's first position, so on the page 11..15 position 13 sits on row
        // 11 + 13 - 11 = 13.
        int row = 11 + position - first;
        EXPECT_EQ(shot.Text(row, 6, 4), PositionField(position));
        char name[16];
        // The expected name uses position plus shift in at least two digits, so position 5 with
        // shift 1 expects DOC06.TXT and position 100 expects DOC100.TXT.
        std::snprintf(name, sizeof name, "DOC%02d.TXT", position + shift);
        EXPECT_EQ(shot.Text(row, 28, static_cast<int>(std::strlen(name))), name)
            << "position " << position;
    }
    // Every row after the last position through row 20 must be blank across 71 columns; a full
    // page of ten positions fills rows 11 to 20 and the loop runs no times.
    for (int row = 11 + last - first + 1; row <= 20; ++row) {
        EXPECT_EQ(shot.Text(row, 5, 71), std::string(71, ' ')) << "row " << row;
    }
    // The prompt's column depends on centring, so it is searched for on row 21; the zero-based
    // find index plus one gives the one-based column of its first cell.
    size_t at = shot.Text(21, 1, 80).find(prompt);
    ASSERT_NE(at, std::string::npos) << shot.Text(21, 1, 80);
    EXPECT_EQ(shot.Attr(21, static_cast<int>(at) + 1), 2);
}

// Each test gets a fresh PrintingScreen, and keys refers to the screen's own key source, so keys
// pushed here are the ones read and each read adds one shot.
class QueueViewTest : public ::testing::Test {
  protected:
    PrintingScreen screen;
    PhotographingKeys& keys = screen.photoKeys;
};

TEST_F(QueueViewTest, TwoDocumentsShowOnOnePageAndOneKeyCloses) {
    screen.QueueDocuments(2);
    ScreenShot before = ScreenShot::Take();
    // Recorded before the view so the test can show the view leaves the next document to print
    // unchanged.
    ListNode* next = ListCurrent(DocumentQueue);
    int windows = OpenWindowCount();
    // Two documents fit on one page, so one ordinary key closes the view and exactly one shot is
    // taken.
    keys.Push('x');

    ShowQueueView();

    ASSERT_EQ(keys.shots.size(), 1u);
    const ScreenShot& view = keys.shots[0];
    EXPECT_EQ(view.Text(8, 4, 1), "\xC9");  // double-line frame, green
    EXPECT_EQ(view.Attr(8, 4), 2);
    EXPECT_NE(view.Text(8, 4, 73).find("  Queue View  "), std::string::npos);
    EXPECT_EQ(view.Text(10, 4, 2), "\xC7\xC4");  // the divider joins the double sides
    EXPECT_EQ(view.Text(10, 76, 1), "\xB6");
    EXPECT_EQ(view.Text(9, 5, 69),
              " Que #  Path           Name           Size(bytes)  Date    Print Time");
    // The first row joins fixed-width columns: position, path, name, comma-grouped size, date and
    // print time; the attributes below are read at the start of each column.
    EXPECT_EQ(view.Text(11, 7, 68), std::string(" 1:") + "   /data/docs/    " + "DOC01.TXT   " +
                                        "      1,000" + "   03-Mar-87" + "    0.1 Min.");
    EXPECT_EQ(view.Attr(11, 7), 15);
    EXPECT_EQ(view.Attr(11, 13), 3);
    EXPECT_EQ(view.Attr(11, 28), 7);
    EXPECT_EQ(view.Attr(11, 45), 11);
    EXPECT_EQ(view.Attr(11, 54), 2);
    EXPECT_EQ(view.Attr(11, 66), 15);
    ExpectPage(view, 1, 2, kEndPrompt);
    EXPECT_FALSE(view.cursorVisible);

    EXPECT_EQ(keys.Remaining(), 0u);
    EXPECT_EQ(OpenWindowCount(), windows);
    // Once the view closes, every cell must match the shot taken before it opened.
    EXPECT_EQ(ScreenShot::Take().cells, before.cells);
    EXPECT_EQ(ListCurrent(DocumentQueue), next);
    EXPECT_TRUE(DocumentQueue.HasCurrent);
    EXPECT_EQ(gRun.QueueCount, 2);
}

// pages has one entry for the first read and one after each scan, so its size is scans.size() + 1.
struct PagingCase {
    int documents;
    std::vector<uint8_t> scans;  // PgDn / PgUp presses before a closing ESC
    // What each key read saw: first and last position and the prompt.
    std::vector<std::tuple<int, int, std::string>> pages;
};

TEST_F(QueueViewTest, PgDnAndPgUpPageThroughTheQueue) {
    // In the 15-document case the second PgDn repeats 11..15 and the second PgUp repeats 1..10, so
    // paging stops at both ends rather than wrapping.
    const PagingCase cases[] = {
        {15,
         {kScanPgDn, kScanPgDn, kScanPgUp, kScanPgUp},
         {{1, 10, kPgDnPrompt},
          {11, 15, kEndPrompt},
          {11, 15, kEndPrompt},
          {1, 10, kPgDnPrompt},
          {1, 10, kPgDnPrompt}}},
        {25,
         {kScanPgDn, kScanPgDn, kScanPgUp},
         {{1, 10, kPgDnPrompt},
          {11, 20, kPgUpPgDnPrompt},
          {21, 25, kEndPrompt},
          {11, 20, kPgUpPgDnPrompt}}},
        {100,
         {kScanPgDn, kScanPgDn, kScanPgDn, kScanPgDn, kScanPgDn, kScanPgDn, kScanPgDn, kScanPgDn,
          kScanPgDn},
         {{1, 10, kPgDnPrompt},
          {11, 20, kPgUpPgDnPrompt},
          {21, 30, kPgUpPgDnPrompt},
          {31, 40, kPgUpPgDnPrompt},
          {41, 50, kPgUpPgDnPrompt},
          {51, 60, kPgUpPgDnPrompt},
          {61, 70, kPgUpPgDnPrompt},
          {71, 80, kPgUpPgDnPrompt},
          {81, 90, kPgUpPgDnPrompt},
          {91, 100, kEndPrompt}}},
    };
    for (const PagingCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.documents) + " documents");
        // Each case starts from an empty queue and a zero count, and clears shots so index 0 is
        // the view's first read.
        ListFreeAll(DocumentQueue);
        gRun.QueueCount = 0;
        screen.QueueDocuments(c.documents);
        keys.shots.clear();
        for (uint8_t scan : c.scans) keys.PushExtended(scan);
        keys.Push(kKeyEsc);

        ShowQueueView();

        // Each extended key is read as two codes and the closing ESC as one, so four presses give
        // 2 * 4 + 1 = 9 shots.
        ASSERT_EQ(keys.shots.size(), 2 * c.scans.size() + 1);
        for (size_t i = 0; i < c.pages.size(); ++i) {
            // An extended key is read as two codes; the second read sees the same page.
            const auto& [first, last, prompt] = c.pages[i];
            // Shot 2i is the first read after i presses; the odd shots are the second codes' reads
            // of the same pages.
            ExpectPage(keys.shots[2 * i], first, last, prompt);
        }
        EXPECT_EQ(keys.Remaining(), 0u);
        // Paging never moves the queue's current node; it stays on the first document in every
        // case.
        EXPECT_EQ(ListCurrent(DocumentQueue), ListFirst(DocumentQueue));
        EXPECT_TRUE(DocumentQueue.HasCurrent);
    }
}

// Nine PgDn presses from 1..10 reach 91..100; position 99 lands on row 11 + 99 - 91 = 19 with a
// leading space, and 100 fills all three cells.
TEST_F(QueueViewTest, HundredthPositionIsShownWholeLeftOfTheColon) {
    screen.QueueDocuments(100);
    for (int i = 0; i < 9; ++i) keys.PushExtended(kScanPgDn);
    keys.Push(kKeyEsc);

    ShowQueueView();

    const ScreenShot& last = keys.shots.back();
    EXPECT_EQ(last.Text(19, 6, 4), " 99:");
    EXPECT_EQ(last.Text(20, 6, 4), "100:");
    EXPECT_EQ(last.Text(20, 28, 10), "DOC100.TXT");
}

// 9999 documents make 1000 pages; 999 presses reach 9991..9999, only nine rows, so row 20 is
// blank. Four-digit positions begin at column 5 and keep the colon in column 9.
TEST_F(QueueViewTest, FourDigitPositionsOnTheLastOfOneThousandPages) {
    screen.QueueDocuments(9999);
    for (int i = 0; i < 999; ++i) keys.PushExtended(kScanPgDn);
    keys.Push(kKeyEsc);

    ShowQueueView();

    const ScreenShot& last = keys.shots.back();
    EXPECT_EQ(last.Text(11, 5, 5), "9991:");
    EXPECT_EQ(last.Text(19, 5, 5), "9999:");
    EXPECT_EQ(last.Text(20, 5, 5), "     ");
    EXPECT_NE(last.Text(21, 5, 60).find("End of Queue"), std::string::npos);
}

// Three documents make one page, so the first key closes the view and both codes of the Down arrow
// must be read there.
TEST_F(QueueViewTest, ArrowClosingOnePageIsTakenWhole) {
    screen.QueueDocuments(3);
    keys.PushExtended(kScanDown);  // its second code would read as P, the pause command

    ShowQueueView();

    // No code of the arrow is left waiting for whatever reads keys next.
    EXPECT_FALSE(KeyPressed());
    EXPECT_EQ(keys.Remaining(), 0u);
}

TEST_F(QueueViewTest, NukeConfirmedDropsTheNextDocumentAndTheViewStartsAfterIt) {
    screen.QueueDocuments(3);
    keys.PushText("x?n");  // ignored until Y or N
    // x and ? are read and skipped, n declines, so nothing is removed and the three reads give
    // three shots.
    ConfirmNuke();
    EXPECT_EQ(gRun.QueueCount, 3);
    EXPECT_EQ(keys.shots.size(), 3u);
    const ScreenShot& question = keys.shots[0];
    EXPECT_EQ(question.Text(16, 10, 1), "\xDA");
    EXPECT_EQ(question.Text(16, 72, 1), "\xBF");
    EXPECT_EQ(question.Attr(16, 10), 15);
    EXPECT_EQ(question.Text(17, 11, 60),
              " Are you SURE you want to delete the next doc in Que ? (Y/N)");
    EXPECT_EQ(question.Attr(17, 11), 79);
    EXPECT_TRUE(question.cursorVisible);
    EXPECT_EQ(question.cursorRow, 17);
    // The cursor waits just past the 60-cell question that starts in column 11, at column 71.
    EXPECT_EQ(question.cursorCol, 11 + 60);

    keys.Push('y');
    ConfirmNuke();
    EXPECT_EQ(gRun.QueueCount, 2);
    // The status lines now name DOC02.TXT as next and show the count 2 right-aligned in four
    // cells.
    EXPECT_EQ(ScreenText(10, 38, 12), "DOC02.TXT   ");
    EXPECT_EQ(ScreenText(5, 15, 4), "   2");
    EXPECT_EQ(ScreenShot::Take().Attr(5, 18), 3);

    keys.shots.clear();
    keys.Push(kKeyEsc);
    ShowQueueView();
    // With shift 1, position 1 names DOC02.TXT: the view lists from the document after the dropped
    // one.
    ExpectPage(keys.shots[0], 1, 2, kEndPrompt, 1);
    // The list's first node is not current any more; current is the node after it, where the view
    // began listing.
    EXPECT_EQ(ListCurrent(DocumentQueue), NodeNext(ListFirst(DocumentQueue)));
}

TEST_F(QueueViewTest, NukingTheLastDocumentEmptiesTheQueueAndASecondNukeOnlyTellsSo) {
    screen.QueueDocuments(1);
    keys.Push('Y');
    ConfirmNuke();
    // Nuking the only document leaves no current node and the status line reads Que Empty padded
    // to 42 cells.
    EXPECT_EQ(gRun.QueueCount, 0);
    EXPECT_FALSE(DocumentQueue.HasCurrent);
    EXPECT_EQ(ScreenText(10, 38, 42), PadRight("Que Empty", 42, ' '));
    EXPECT_EQ(ScreenText(5, 15, 4), "   0");

    ScreenShot before = ScreenShot::Take();
    int windows = OpenWindowCount();
    ConfirmNuke();  // reads no key
    // With nothing to nuke, the only trace is a 2000 ms wait on the fake clock; no window stays
    // open and no cell changes.
    EXPECT_EQ(screen.clock.SleptMs, 2000);
    EXPECT_EQ(OpenWindowCount(), windows);
    EXPECT_EQ(ScreenShot::Take().cells, before.cells);
    EXPECT_EQ(gRun.QueueCount, 0);
}

}  // namespace
