// The page header questions asked before each copy of a Manual document with page headers.
#include "screen/header_prompts.h"

#include <cstdint>

#include "common/glyphs.h"
#include "common/key_input.h"
#include "common/text.h"
#include "common/text_width.h"
#include "platform/keyboard.h"
#include "platform/kit/kit.h"
#include "platform/kit/unicode.h"
#include "platform/speaker.h"
#include "settings/settings.h"

namespace {

constexpr std::size_t kHeaderInputMax = 78;

}  // namespace

char AskCurrentPageHeader(PrintJob& job) {
    SetWindowStyle(kStyleGrow);
    std::string shown = Strip('B', ' ', job.PageHeaderText);
    OpenWindow(15, 1, 5, 80, 7, 10, 5, 6);
    SetWindowTitle(kEdgeTop, kJustifyCentre, 79, " Current Page Header ");
    WindowDivider(2);
    if (job.PageHeaderText.empty()) {
        WindowWriteCentered(1, "- You had no previous header stored -");
    } else {
        WindowWrite(1, 1, shown, job.PageHeaderEncoding);
    }
    WindowWriteCentered(3, "Do you want to enter a new header ? (Y/N) ");
    WindowCursorRestore();
    char answer = ReadYesNo();
    if (answer == 'N') {
        if (!shown.empty()) {
            WindowClearLine(3);
            WindowWriteCentered(3, "Do you want to use a header for this document ? (Y/N) ");
            WindowCursorRestore();
            if (ReadYesNo() == 'Y') job.HeadersActive = 1;
        } else {
            job.HeadersActive = 0;
        }
        CloseWindow();
    }
    return answer;
}

std::string EnterNewPageHeader(PrintJob& job, const std::string& stored) {
    SetCursorShape(CursorShape::HalfBlock);
    // The header is typed, stored and printed in the document's encoding.
    TextEncoding encoding = job.DocumentEncoding;
    std::string text;
    std::size_t typed = 0;  // characters in text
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
        TypedKey key = ReadTypedKey();
        if (key.Code == kKeyEsc) {
            done = true;
            text.clear();
        } else if (key.Code == kKeyEnter) {
            done = true;
            if (text.empty()) text = RecodeText(stored, job.PageHeaderEncoding, encoding);
        } else if (key.Code == kKeyBackspace) {
            ConsoleWrite("\b \b");
            if (!text.empty()) {
                // One character off the end: a UTF-8 one with its continuation bytes.
                std::size_t end = text.size() - 1;
                while (encoding == TextEncoding::Utf8 && end > 0 &&
                       (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) {
                    --end;
                }
                text.resize(end);
                --typed;
            }
        } else if (key.Char < 0x20) {
            // Arrows, function keys and control codes type no character: in the header they
            // would move the cursor out of the input row or print as stray glyphs.
            continue;
        } else {
            std::string piece;
            int byte = UnicodeToByte(key.Char, encoding);
            if (encoding == TextEncoding::Utf8) {
                AppendUtf8(piece, key.Char);
            } else if (byte >= 0) {
                piece.push_back(static_cast<char>(byte));
            } else {
                // A character the document's encoding lacks could not be printed: say so now.
                Beep();
                continue;
            }
            ConsoleWrite(piece, encoding);
            text += piece;
            if (++typed >= kHeaderInputMax) done = true;
        }
    }
    if (!text.empty()) {
        text = Centre(text, gSettings.PageWidth, ' ', encoding);
        job.HeadersActive = 1;
    }
    job.PageHeaderEncoding = encoding;
    SetCursorShape(CursorShape::Normal);
    CloseWindow();
    return text;
}
