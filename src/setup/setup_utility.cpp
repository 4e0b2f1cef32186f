// qssetup: the questions for the user's defaults and the writing of QSCONFIG.CFG.
#include "setup/setup_utility.h"

#include <array>
#include <string_view>

#include "common/key_input.h"
#include "common/text.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/kit/kit.h"
#include "platform/session.h"
#include "platform/waits.h"
#include "settings/config_file.h"
#include "settings/settings.h"

namespace {

constexpr uint8_t kTextAttr = 7;
constexpr uint8_t kValueAttr = 14;
constexpr uint8_t kFrameAttr = 9;
constexpr uint8_t kTitleAttr = 79;
constexpr uint8_t kSaveQuestionAttr = 47;
constexpr int kQuestionCol = 5;
constexpr int kResultRow = 16;
// Five digits already exceed every accepted value; more would run past the window's edge.
constexpr size_t kMaxEntryDigits = 5;

// The setup's questions ring the console's bell character, without the spooler's tones.
void RingBell() {
    ConsoleWrite("\a");
}

// One key as the questions see it. A special key is one key: it beeps once and never passes for
// a letter or digit. An Enter typed before the
// terminal was made raw reaches us as a line feed, and is an Enter all the same.
// Ctrl-C leaves at once, nothing written (exit status 130, as a shell reports an interrupted
// program); Ctrl-Z suspends.
Key ReadQuestionKey() {
    constexpr Key kLineFeed = ControlKey(10);
    constexpr int kInterruptedStatus = 130;
    for (;;) {
        Key key = ReadKeyCode();
        if (key == kKeyCtrlC) ExitProgram(kInterruptedStatus);
        if (key == kKeyCtrlZ) {
            SuspendToShell();
            continue;
        }
        return key == kLineFeed ? kKeyEnter : key;
    }
}

void EraseDigits(size_t count) {
    for (size_t i = 0; i < count; ++i) ConsoleWrite("\b \b");
}

struct FlagQuestion {
    int row;
    const char* label;
    uint8_t Settings::*field;
};

struct NumberQuestion {
    int row;
    const char* label;
    const char* closing;
    int16_t low;
    int16_t high;
    int16_t Settings::*field;
};

constexpr FlagQuestion kFlagQuestions[] = {
    {4, "Enable the print sensor [", &Settings::SensorOn},
    {5, "Allow duplicate documents in Queue [", &Settings::DuplicatesAllowed},
    {6, "Save initial screen & restore when done [", &Settings::SaveScreen},
    {7, "Watch edge for runoff [", &Settings::WatchEdge},
    {8, "Print page numbers when in Manual mode [", &Settings::PageNumbers},
    {9, "Print page headers when in Manual mode [", &Settings::PageHeaders},
    {10, "Print time/date/doc printing when in Manual mode [", &Settings::DateTimeStamp},
};

constexpr NumberQuestion kNumberQuestions[] = {
    {11, "Set default page length to [", "] (25-200) ? ", 25, 200, &Settings::PageLength},
    {12, "Enter your printers' speed in CPS [", "] (60-1000) ? ", 60, 1000, &Settings::PrinterCps},
    {13, "Enter default left margin size [", "] (0-50) ? ", 0, 50, &Settings::LeftMargin},
    {14, "Enter default page width [", "] (70-255) ? ", 70, 255, &Settings::PageWidth},
};

void DrawSetupWindow() {
    InitWindowing(kTextAttr, 1);
    ScreenWriteCentered(3, 1, kScreenCols, kTextAttr, "A Quillon v4.0 Utility");
    OpenWindow(6, 5, 18, 70, kTextAttr, kFrameAttr, 4, 6);
    SetWindowTitle(kEdgeTop, kJustifyCentre, kTitleAttr,
                   " Quillon User Configuration Utility v1.0 ");
    SetFrameStyle(2);
    WindowDivider(2);
    WindowWrite(1, 2, "Using Config File: ");
    ScreenWriteNext(kValueAttr, gRun.ConfigPath);
    if (gRun.ConfigPath == kConfigNotFound) ScreenWriteNext(kValueAttr, " - Building a new one.");
}

void AskQuestions() {
    for (const FlagQuestion& q : kFlagQuestions) {
        WindowWrite(q.row, kQuestionCol, q.label);
        ScreenWriteNext(kValueAttr, YesNoLetter(gSettings.*q.field));
        ScreenWriteNext(kTextAttr, "] ? ");
        WindowCursorRestore();
        gSettings.*q.field = AskYesNo(gSettings.*q.field);
    }
    for (const NumberQuestion& q : kNumberQuestions) {
        WindowWrite(q.row, kQuestionCol, q.label);
        ScreenWriteNext(kValueAttr, IntText(gSettings.*q.field));
        ScreenWriteNext(kTextAttr, q.closing);
        WindowCursorRestore();
        gSettings.*q.field = AskNumber(gSettings.*q.field, q.low, q.high);
    }
}

// The bottom-line question, and on Y the file replaced as a whole.
void AskAndSave(SetupTarget target) {
    const std::array<uint8_t, kConfigRecordSize> bytes =
        EncodeConfigRecord(ConfigRecordFromSettings());
    const std::string dir = target == SetupTarget::User ? UserConfigDir() : std::string();
    // An existing file spelt in another case is the one the spooler finds, so replace it.
    const std::string path = ResolveCaseBlind(dir + kConfigFileName);
    SetWindowTitle(kEdgeBottom, kJustifyCentre, kSaveQuestionAttr,
                   FileExists(path) ? " Over-write existing config file ? (Y/N) "
                                    : " Save new values ? (Y/N) ");
    SetCursorMode(kCursorHidden);
    Key answer;
    while (answer != CharacterKey('Y') && answer != CharacterKey('N')) {
        answer = CommandKey(ReadQuestionKey());
    }
    if (answer == CharacterKey('N')) return;
    const bool placeReady =
        target == SetupTarget::CurrentDirectory || (!dir.empty() && MakeDirectories(dir));
    const bool saved = placeReady && WriteFileReplacing(path, bytes.data(), bytes.size());
    WindowWriteCentered(kResultRow, saved ? "** Successfull creation of User Config file ! **"
                                          : "** ERROR: Unable to create Config file ! **");
    Delay(2000);
}

}  // namespace

std::string YesNoLetter(uint8_t flag) {
    return flag == 1 ? "Y" : "N";
}

uint8_t AskYesNo(uint8_t current) {
    for (;;) {
        const Key key = CommandKey(ReadQuestionKey());
        if (key == kKeyEnter) {
            ConsoleWrite(YesNoLetter(current));
            return current;
        }
        if (key == CharacterKey('Y') || key == CharacterKey('N')) {
            ConsoleWrite(std::string(1, static_cast<char>(key.Code)));
            return key.Code == 'Y' ? 1 : 0;
        }
        RingBell();
    }
}

int16_t AskNumber(int16_t current, int16_t low, int16_t high) {
    std::string entry;
    for (;;) {
        const Key key = ReadQuestionKey();
        if (key == kKeyBackspace) {
            if (entry.empty()) {
                RingBell();
            } else {
                EraseDigits(1);
                entry.pop_back();
            }
        } else if (key.Kind == KeyKind::Character && key.Code >= '0' && key.Code <= '9') {
            if (entry.size() >= kMaxEntryDigits) {
                RingBell();
                continue;
            }
            entry += static_cast<char>(key.Code);
            ConsoleWrite(std::string_view(&entry.back(), 1));
        } else if (key == kKeyEnter) {
            if (entry.empty()) {
                ConsoleWriteLine(IntText(current));
                return current;
            }
            // The 32-bit reading: a 16-bit one would let 65561 wrap round to an accepted 25.
            const int32_t value = StrToLong(entry);
            if (value >= low && value <= high) return static_cast<int16_t>(value);
            RingBell();
            EraseDigits(entry.size());
            entry.clear();
        } else {
            RingBell();
        }
    }
}

int RunSetup(SetupTarget target) {
    SetDefaults();
    gSettings.SaveScreen = 0;
    FindConfigFile(kSetupConfigMessages);

    DisableBreak();
    gRun.SavedCursorRow = static_cast<int16_t>(CursorRow());
    gRun.SavedCursorCol = static_cast<int16_t>(CursorCol());
    SaveScreenArea(1, 1, kScreenRows, kScreenCols, gRun.ScreenSaveBuffer.data());

    DrawSetupWindow();
    AskQuestions();
    AskAndSave(target);

    CloseWindow();
    SetCursorMode(kCursorVisible);
    RestoreScreenArea(1, 1, kScreenRows, kScreenCols, gRun.ScreenSaveBuffer.data());
    SetVideoPage(0);
    // The user's own screen and cursor come back with the terminal's normal screen, so the
    // cursor stays where it stood instead of one row up.
    SetCursorPos(gRun.SavedCursorRow, gRun.SavedCursorCol);
    RestoreBreak();
    SetSaveScreenOnExit(true);
    return 0;
}
