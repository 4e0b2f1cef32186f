// Test helpers for windows that wait for keys: the screen as the user sees it at each key read.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/kit/cp437.h"
#include "platform/kit/kit.h"
#include "queue/document_queue.h"
#include "screen/main_screen.h"
#include "settings/settings.h"
#include "support/fakes.h"

// The cells of one screen, copied.
struct ScreenShot {
    std::array<Cell, kScreenRows * kScreenCols> cells{};
    int cursorRow = 0;
    int cursorCol = 0;
    bool cursorVisible = false;
    CursorShape cursorShape = CursorShape::Normal;

    static ScreenShot Take() {
        ScreenShot shot;
        for (int r = 1; r <= kScreenRows; ++r)
            for (int c = 1; c <= kScreenCols; ++c)
                shot.cells[(r - 1) * kScreenCols + c - 1] = ScreenCell(r, c);
        shot.cursorRow = CursorRow();
        shot.cursorCol = CursorCol();
        shot.cursorVisible = CursorVisible();
        shot.cursorShape = CurrentCursorShape();
        return shot;
    }
    Cell At(int row, int col) const { return cells[(row - 1) * kScreenCols + col - 1]; }
    // The code-page-437 bytes of a run of cells.
    std::string Text(int row, int col, int length) const {
        std::string text;
        for (int c = col; c < col + length && c <= kScreenCols; ++c)
            text.push_back(static_cast<char>(UnicodeToCp437(At(row, c).ch)));
        return text;
    }
    uint8_t Attr(int row, int col) const { return At(row, col).attr; }
};

// Scripted keys that photograph the screen every time a key is read, so that a test can look
// at a window while it waits, after it has gone.
class PhotographingKeys : public ScriptedKeys {
  public:
    using ScriptedKeys::ScriptedKeys;
    uint8_t ReadCode() override {
        shots.push_back(ScreenShot::Take());
        return ScriptedKeys::ReadCode();
    }
    std::vector<ScreenShot> shots;
};

// The fakes with the photographing key source, fresh settings, an empty queue and the main
// screen drawn, as while a document prints.
struct PrintingScreen : FakePlatform {
    PhotographingKeys photoKeys;
    PrintingScreen() {
        SetKeySource(&photoKeys);
        SetDefaults();
        InitQueue();
        InitWindowing(7, 1);
        SetWindowStyle(kStylePlain);
        DrawMainScreen();
    }
    ~PrintingScreen() { ListFreeAll(DocumentQueue); }
    PrintingScreen(const PrintingScreen&) = delete;
    PrintingScreen& operator=(const PrintingScreen&) = delete;

    // Waiting documents DOC01.TXT, DOC02.TXT, ... in /data/docs/, dated 3 March 1987, 1,000 bytes
    // apiece more.
    void QueueDocuments(int count) {
        for (int i = 0; i < count; ++i) {
            QueueEntry entry;
            std::snprintf(entry.Dir, sizeof entry.Dir, "/data/docs/");
            std::snprintf(entry.Name, sizeof entry.Name, "DOC%02d.TXT", i + 1);
            entry.FileTime = ((7u << 9) | (3u << 5) | 3u) << 16;
            entry.FileSize = 1000 * (i + 1);
            entry.PrintTime = entry.FileSize / 160.0 / 60.0;
            entry.Number = gRun.QueueCount;
            ListAppendRecord(DocumentQueue, entry);
            ++gRun.QueueCount;
        }
        ListGoTo(DocumentQueue, ListFirst(DocumentQueue));
    }
};
