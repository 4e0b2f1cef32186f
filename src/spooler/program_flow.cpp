// The spooler's start-up, main loop and end stage.
#include "spooler/program_flow.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/text.h"
#include "platform/console.h"
#include "platform/kit/kit.h"
#include "platform/printer_port.h"
#include "platform/session.h"
#include "print/print_loop.h"
#include "print/printer_output.h"
#include "queue/document_queue.h"
#include "queue/queue_panels.h"
#include "screen/main_screen.h"
#include "settings/config_file.h"
#include "settings/settings.h"
#include "spooler/command_line.h"

namespace {

constexpr size_t kCommandLineMax = 79;

std::string JoinParameters(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc && line.size() < kCommandLineMax; ++i) {
        line += argv[i];
        line += ' ';
    }
    return TruncateText(kCommandLineMax, line);
}

// The line is upper case. What a /WF: switch carries is a path, so a directory called dm in it
// (/WF:/HOME/DM/JOBS) is no /DM.
bool HasBuiltInListingSwitch(const std::vector<std::string>& words) {
    return std::any_of(words.begin(), words.end(), [](const std::string& word) {
        bool workFile = word.size() >= 3 && word[1] == 'W' && word[2] == 'F';
        return IsSwitchWord(word) && !workFile && word.find("/DM") != std::string::npos;
    });
}

void SaveUserScreen() {
    gRun.SavedCursorRow = static_cast<int16_t>(CursorRow());
    gRun.SavedCursorCol = static_cast<int16_t>(CursorCol());
    SaveScreenArea(1, 1, std::min(ScreenRows(), kScreenRows), std::min(ScreenCols(), kScreenCols),
                   gRun.ScreenSaveBuffer.data());
}

void ReportEmptyQueue() {
    StdoutWriteLine();
    StdoutWriteLine("No dcuments found to print !");
    StdoutWriteLine("Type `QS4B /h' or `QS4B /?' for help.");
    StdoutWriteLine();
    ExitProgram(1);
}

}  // namespace

int RunSpooler(int argc, char** argv) {
    StartSession();
    InitPrinterSensor();
    SetDefaults();
    InitQueue();
    OpenPrinterPort();
    ResetPrintCounters();

    std::string line =
        TruncateText(kCommandLineMax, NormalizeCommandLine(JoinParameters(argc, argv)));
    std::vector<std::string> words = CommandLineWords(line);
    if (!HasBuiltInListingSwitch(words)) FindConfigFile();
    for (const std::string& word : words) {
        if (IsSwitchWord(word)) {
            ApplySwitch(word);
        } else {
            QueueCommandLineDocument(word);
        }
    }

    DisableBreak();
    if (gSettings.SaveScreen != 0) SaveUserScreen();
    if (gRun.QueueCount == 0) ReportEmptyQueue();
    // Every way out from here on (signal, run-time error, kit error) leaves the screen as set.
    SetSaveScreenOnExit(gSettings.SaveScreen != 0);

    InitWindowing(7, 1);
    SetWindowStyle(kStylePlain);
    DrawMainScreen();
    while (gRun.QueueCount > 0) {
        TakeNextDocument();
        ShowNextPanel();
        ShowRunStatus();
        ScanDocument();
        // All copies of a document form one job on ports that send jobs.
        PrinterBeginDocument(gRun.DocumentName.c_str());
        do {
            PrintDocumentCopy();
            ClearDocumentStatus();
            DecreaseCopies();
        } while (gSettings.Copies != 0);
        PrinterEndDocument();
        gSettings.Copies = 1;
        gRun.PageMode = kPageModeUnknown;
    }
    CloseWindow();
    CloseWindow();
    FinishRun();
}

void FinishRun() {
    SetCursorMode(kCursorVisible);
    ClearScreen();
    RestoreBreak();
    if (gSettings.SaveScreen != 0) RestoreDosScreen();
    SetSaveScreenOnExit(gSettings.SaveScreen != 0);
    ExitProgram(0);
}
