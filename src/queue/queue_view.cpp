// Nuke and the Queue View: the confirmation that drops the next document, and the paged list.
#include "queue/queue_view.h"

#include <cstdint>
#include <string>

#include "common/glyphs.h"
#include "common/key_input.h"
#include "common/screen_layout.h"
#include "common/text.h"
#include "common/text_width.h"
#include "platform/keyboard.h"
#include "platform/kit/kit.h"
#include "platform/waits.h"
#include "queue/document_queue.h"
#include "queue/node_list.h"
#include "queue/queue_panels.h"
#include "settings/settings.h"

namespace {

// The view shows at most this many documents per page, and a page index entry starts every this
// many documents.
constexpr int kRowsPerPage = 10;

// One entry per page of the view, alive only while the view is open.
NodeList PageIndex;
// ViewPage counts from 1 up to ViewPageCount. The two positions are the queue numbers of the first
// and last rows on screen.
uint16_t ViewPage = 0;
uint16_t ViewPageCount = 0;
uint16_t ViewFirstPosition = 0;
uint16_t ViewLastPosition = 0;
// Scratch record shared by the index build, the seek and the row drawing.
QueueEntry Entry;

std::string FrameText(const char* text) {
    return std::string(glyph::kDoubleLeftTee) + text + glyph::kDoubleRightTee;
}

// Walks QueueCount nodes from the cursor, i.e. from the next document. Positions 1, 11, 21, … each
// copy their entry into PageIndex with its position and page, so 23 documents give 3 pages. The
// queue cursor ends past the walk, and ShowQueueView restores it.
int BuildPageIndex() {
    ListInit(PageIndex);
    int pages = 0;
    for (int q = 1; q <= gRun.QueueCount; ++q) {
        if (q % kRowsPerPage == 1) {
            ++pages;
            NodeRead(ListCurrent(DocumentQueue), &Entry);
            Entry.IndexPosition = static_cast<uint16_t>(q);
            Entry.IndexPage = static_cast<uint16_t>(pages);
            ListAppendRecord(PageIndex, Entry);
        }
        // At the last node this passes no node, which clears HasCurrent.
        ListGoTo(DocumentQueue, NodeNext(ListCurrent(DocumentQueue)));
    }
    ListGoTo(PageIndex, ListFirst(PageIndex));
    return pages;
}

// Restarts at the queue's first node and walks until a node's Number equals that of the page's
// first entry, leaving the queue cursor there for ShowQueuePage.
void SeekPage() {
    ListGoTo(DocumentQueue, ListFirst(DocumentQueue));
    QueueEntry page;
    NodeRead(ListCurrent(PageIndex), &page);
    for (;;) {
        NodeRead(ListCurrent(DocumentQueue), &Entry);
        if (Entry.Number == page.Number) break;
        ListGoTo(DocumentQueue, NodeNext(ListCurrent(DocumentQueue)));
    }
    ViewFirstPosition = page.IndexPosition;
}

// For 23 documents: page 1 ends at 10 (≤ 11) and offers PgDn, page 2 ends at 20 and offers PgUp or
// PgDn, and page 3 ends at 23, the queue's count, and shows End of Queue.
void ShowQueuePrompt() {
    // Clearing first keeps a shorter prompt from leaving the end of a longer one on the frame.
    WindowClearFrameLine(kEdgeBottom);
    if (ViewLastPosition == gRun.QueueCount || gRun.QueueCount <= kRowsPerPage) {
        SetWindowTitle(kEdgeBottom, kJustifyCentre, 2,
                       FrameText(" End of Queue. Press any key to return "));
    } else if (ViewLastPosition <= 11) {
        SetWindowTitle(kEdgeBottom, kJustifyCentre, 2,
                       FrameText(" Tap PgDn for more, or press any key to return "));
    }
    if (ViewLastPosition < gRun.QueueCount && ViewLastPosition > 11) {
        SetWindowTitle(kEdgeBottom, kJustifyCentre, 2,
                       FrameText(" Tap PgUp or PgDn for more, or press any key to return "));
    }
}

void ShowQueuePage() {
    // Counts up once per row drawn and then steps back one below: a page from 11 with ten rows
    // reaches 21 and ends at 20.
    ViewLastPosition = ViewFirstPosition;
    for (int r = 3; r <= 12; ++r) WindowClearLine(r);
    // A short last page stops when stepping off the final node clears HasCurrent.
    for (int i = 1; i <= kRowsPerPage && DocumentQueue.HasCurrent; ++i) {
        NodeRead(ListCurrent(DocumentQueue), &Entry);
        // Positions stand right-aligned before the ":" in column 9; three and four digits take
        // more columns to the left instead of being cut.
        std::string position = IntText(ViewLastPosition);
        // With the ":" fixed at column 9, " 5:" starts at column 7 and "123:" at column 6.
        if (position.size() < 2) position = PadLeft(position, 2, ' ');
        ScreenWrite(i + 10, 9 - static_cast<int>(position.size()), 15, position + ":");
        TextEncoding dirEncoding = NameEncoding(Entry.Dir);
        TextEncoding nameEncoding = NameEncoding(Entry.Name);
        ScreenWriteNext(3, "   " + PathField(Entry.Dir, dirEncoding), dirEncoding);
        ScreenWriteNext(7, PadRight(Entry.Name, 12, ' ', nameEncoding), nameEncoding);
        ScreenWriteNext(11, "  " + PadLeft(SizeFieldText(Entry.FileSize, 9), 9, ' '));
        ScreenWriteNext(2, "   " + FileDateText(Entry.FileTime));
        ScreenWriteNext(15, " " + RealText(Entry.PrintTime, 6, 1) + " Min.");
        ++ViewLastPosition;
        ListGoTo(DocumentQueue, NodeNext(ListCurrent(DocumentQueue)));
    }
    --ViewLastPosition;
    ShowQueuePrompt();
}

// Moves the page cursor to the neighbouring index entry, steps the page number by step, re-seeks
// the queue, and redraws the page.
void ShowOtherPage(ListNode* page, int step) {
    ListGoTo(PageIndex, page);
    ViewPage = static_cast<uint16_t>(ViewPage + step);
    SeekPage();
    ShowQueuePage();
}

}  // namespace

// With nothing queued, the message stays for two seconds and no question is asked. Otherwise only
// a 'Y' answer confirms.
bool AskNukeNext(bool anyNext) {
    if (!anyNext) {
        SetWindowStyle(kStyleHideCursor);
        OpenWindowAt(kQuestionBox, 15, 79, 2, 6);
        WindowWrite(1, 5, "There are no docs in Que left to nuke !");
        Delay(2000);
        SetWindowStyle(kStylePlain);
        CloseWindow();
        return false;
    }
    SetWindowStyle(kStylePlain);
    OpenWindow(16, 10, 3, 63, 79, 15, 2, 6);
    WindowWrite(1, 1, " Are you SURE you want to delete the next doc in Que ? (Y/N)");
    WindowCursorRestore();
    char answer = ReadYesNo();
    CloseWindow();
    return answer == 'Y';
}

// Both the next-document row and the count change after a drop, so both are redrawn.
void ShowQueueAfterNuke() {
    ShowNextPanel();
    WriteStatusField(kQueueCountField, PadLeft(IntText(gRun.QueueCount), 4, ' '));
}

// HasCurrent serves as the test for whether a next document is left.
void ConfirmNuke() {
    if (!AskNukeNext(DocumentQueue.HasCurrent)) return;
    DropNextDocument();
    ShowQueueAfterNuke();
}

void ShowQueueView() {
    // The index build and the page seeks move the queue's cursor; it is put back on close so the
    // next document is unchanged.
    ListNode* saved = ListCurrent(DocumentQueue);
    SetWindowStyle(kStyleHideCursor + kStyleGrow);
    OpenWindow(8, 4, 14, 73, 15, 2, 3, 3);
    SetWindowTitle(kEdgeTop, kJustifyCentre, 79, "  Queue View  ");
    SetFrameStyle(5);
    WindowDivider(2);
    ScreenWrite(9, 5, 11, " Que #  Path           Name           Size(bytes)  Date    Print Time");
    ViewPageCount = static_cast<uint16_t>(BuildPageIndex());
    ViewPage = 1;
    SeekPage();
    ShowQueuePage();
    // Paging is offered only for more than one page. PgDn on the last page and PgUp on the first
    // are ignored, and any other key leaves the view.
    if (gRun.QueueCount > kRowsPerPage) {
        for (;;) {
            Key key = ReadKeyCode();
            if (key == kKeyPgDn) {
                if (ViewPage < ViewPageCount) ShowOtherPage(NodeNext(ListCurrent(PageIndex)), 1);
            } else if (key == kKeyPgUp) {
                if (ViewPage > 1) ShowOtherPage(NodePrev(ListCurrent(PageIndex)), -1);
            } else {
                break;
            }
        }
    } else {
        ReadKeyCode();
    }
    ListGoTo(DocumentQueue, (saved));
    SetWindowStyle(kStylePlain);
    CloseWindow();
    // The page index lives only while the view is open and is freed on every close.
    ListFreeAll(PageIndex);
}
