// The page header questions asked before each copy of a Manual document with page headers.
#include "screen/header_prompts.h"

#include <cstdint>

#include "common/glyphs.h"
#include "common/key_input.h"
#include "common/text.h"
#include "platform/keyboard.h"
#include "platform/kit/kit.h"
#include "settings/settings.h"

namespace {

constexpr std::size_t kHeaderInputMax = 78;

}  // namespace

char AskCurrentPageHeader() {
    SetWindowStyle(kStyleGrow);
    std::string shown = Strip('B', ' ', gRun.PageHeaderText);
    OpenWindow(15, 1, 5, 80, 7, 10, 5, 6);
    SetWindowTitle(kEdgeTop, kJustifyCentre, 79, " Current Page Header ");
    WindowDivider(2);
    if (gRun.PageHeaderText.empty()) {
        WindowWriteCentered(1, "- You had no previous header stored -");
    } else {
        WindowWrite(1, 1, shown);
    }
    WindowWriteCentered(3, "Do you want to enter a new header ? (Y/N) ");
    WindowCursorRestore();
    char answer = ReadYesNo();
    if (answer == 'N') {
        if (!shown.empty()) {
            WindowClearLine(3);
            WindowWriteCentered(3, "Do you want to use a header for this document ? (Y/N) ");
            WindowCursorRestore();
            if (ReadYesNo() == 'Y') gRun.HeadersActive = 1;
        } else {
            gRun.HeadersActive = 0;
        }
        CloseWindow();
    }
    return answer;
}

std::string EnterNewPageHeader(const std::string& stored) {
    SetCursorShape(CursorShape::HalfBlock);
    std::string text;
    bool done = false;
    WindowClearFrameLine(kEdgeTop);
    WindowClearLine(1);
    WindowClearLine(3);
    SetWindowTitle(kEdgeTop, kJustifyCentre, 79, " New Page Header ");
    SetWindowTitle(kEdgeBottom, kJustifyCentre, 47,
                   " Tap ESC to use NO header, or RETURN to use the original ");
    WindowDivider(2);
    WindowWriteCentered(3, std::string(glyph::kUpArrow) +
                               "   Please enter your new Page Header   " + glyph::kUpArrow);
    WindowGoto(1, 1);
    while (!done) {
        uint8_t key = ReadKey();
        if (key == 0) {
            if (KeyPressed()) ReadKey();  // an extended key (an arrow, F1) is no character
            continue;
        }
        if (key == kKeyEsc) {
            done = true;
            text.clear();
        } else if (key == kKeyEnter) {
            done = true;
            if (text.empty()) text = stored;
        } else if (key == kKeyBackspace) {
            ConsoleWrite("\b \b");
            if (!text.empty()) text.pop_back();
        } else if (key < 32) {
            // Other control codes would move the cursor out of the input row and end up in the
            // printed header line, breaking the page's line count.
            continue;
        } else {
            char c = static_cast<char>(key);
            ConsoleWrite(std::string_view(&c, 1));
            text.push_back(c);
            if (text.size() >= kHeaderInputMax) done = true;
        }
    }
    if (!text.empty()) {
        text = Centre(text, gSettings.PageWidth, ' ');
        gRun.HeadersActive = 1;
    }
    SetCursorShape(CursorShape::Normal);
    CloseWindow();
    return text;
}
