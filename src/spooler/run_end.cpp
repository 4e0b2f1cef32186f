// The spooler's end stage.
#include "spooler/run_end.h"

#include "platform/kit/kit.h"
#include "platform/session.h"
#include "screen/main_screen.h"
#include "settings/settings.h"

void FinishRun() {
    SetCursorMode(kCursorVisible);
    ClearScreen();
    RestoreBreak();
    if (gSettings.SaveScreen != 0) RestoreDosScreen();
    SetSaveScreenOnExit(gSettings.SaveScreen != 0);
    // A named document that was not printed must show in the exit status.
    ExitProgram(gRun.DocumentsSkipped > 0 ? 2 : 0);
}
