// Draws a few windows through the kit and renderer, for the terminal tests.
// Arguments: "clear" leaves the screen cleared at the end; "overflow" opens too many windows;
// "wait" first waits for a console-stage key and shows its code.
// Keys: q ends, h hides the cursor, any other key adds its codes to the "Keys:" line (row 24).
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/kit/kit.h"
#include "platform/session.h"

int main(int argc, char** argv) {
    bool clearAtEnd = false;
    bool overflow = false;
    bool waitFirst = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "clear") clearAtEnd = true;
        if (arg == "overflow") overflow = true;
        if (arg == "wait") waitFirst = true;
    }
    StartSession();
    SetSaveScreenOnExit(!clearAtEnd);
    StdoutWriteLine("console stage");
    if (waitFirst) {
        StdoutWriteLine("Press a key");
        StdoutWriteLine("key " + std::to_string(ConsoleReadKey()));
    }
    InitWindowing(7, 1);
    ScreenWriteCentered(1, 1, 80, 15, "Kit demo");

    SetWindowStyle(kStyleHideCursor);
    OpenWindow(2, 1, 10, 80, 15, 3, 4, 1);
    SetFrameStyle(2);
    WindowDivider(2);
    WindowWrite(1, 1, "Status window");
    ScreenWrite(5, 4, 143, "Blinking");
    ScreenWrite(5, 20, 14, "Yellow");
    ScreenWrite(5, 30, 31, "White on blue");
    ScreenWrite(5, 50, 116, "Red on grey");

    SetWindowStyle(kStylePlain);
    OpenWindow(14, 10, 6, 40, 79, 15, 3, 6);
    SetWindowTitle(kEdgeTop, kJustifyCentre, 47, " Demo ");
    WindowWrite(1, 1, "\x82 \x01 \xFE glyphs");
    WindowWrite(2, 1, "Press keys");
    ScreenWrite(24, 1, 7, "Keys:");
    WindowGoto(4, 3);

    if (overflow) {
        for (int i = 0; i < 30; ++i) OpenWindow(1, 1, 3, 10, 7, 7, 2, 6);
    }

    std::string keys = "Keys:";
    while (true) {
        uint8_t code = ReadKey();
        if (code == 'q') break;
        if (code == 'h') {
            SetCursorMode(kCursorHidden);
            continue;
        }
        keys += ' ' + std::to_string(code);
        ScreenWrite(24, 1, 7, keys);
        WindowGoto(4, 3);
    }
    RestoreTerminal(!clearAtEnd);
    return 0;
}
