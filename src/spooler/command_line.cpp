// The command line: normalising, switches, work files.
#include "spooler/command_line.h"

#include <algorithm>
#include <memory>
#include <string>

#include "common/desqview.h"
#include "common/line_reader.h"
#include "common/text.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/kit/kit.h"
#include "platform/session.h"
#include "queue/document_queue.h"
#include "settings/settings.h"
#include "spooler/info_screens.h"

namespace {

// SwitchValue reads at most this many characters after the colon, so /PS:123456 reads 12345, which
// the 60-2000 test then refuses.
constexpr int kValueDigits = 5;
// Size of the buffer LoadWorkFile allocates and hands to ReaderOpen; lines are read one character
// at a time, so a line may be longer than this.
constexpr uint16_t kWorkFileBufferSize = 5120;

// The switch letters sit at positions 2 to 4; a position past the end reads as a space.
char SwitchChar(std::string_view word, size_t index) {
    // Index 1 is the first letter after the slash: in /pl:60, index 1 gives 'P' and index 2 gives
    // 'L'. A short word such as /D reads its second letter as a space.
    if (index >= word.size()) return ' ';
    char c = word[index];
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

template <typename Field>
void ApplyNumberSwitch(std::string_view word, Field& field, int32_t low, int32_t high) {
    // The value is tested as 32 bits before it is narrowed, and ReportOutOfRange ends the program,
    // so the cast only sees values inside low..high. For example, /PL:300 stops with "Allowed
    // values: 0 to 200."
    int32_t value = SwitchValue(word);
    if (value < low || value > high) ReportOutOfRange(word, low, high);
    field = static_cast<Field>(value);
}

void ApplySignSwitch(std::string_view word, uint8_t& flag) {
    // Index 3 is the character after the two letters: /DD+ sets 1, /DD- sets 0, and /DD or /DD:1
    // is refused.
    char sign = SwitchChar(word, 3);
    if (sign == '+') {
        flag = 1;
    } else if (sign == '-') {
        flag = 0;
    } else {
        ReportInvalidSwitch(word);
    }
}

// Outside DESQview, which Linux never has, the program ends here.
void EnterDesqviewMode() {
    gRun.DvPresent = DvCheck() != 0 ? 1 : 0;
    if (gRun.DvPresent == 0) {
        StderrWriteLine();
        StderrWriteLine("DESQview is not active !");
        ExitProgram(1);
    }
}

[[noreturn]] void ReportMissingWorkFile(const std::string& name) {
    StderrWriteLine();
    StderrWriteLine("ERROR:  Work file (" + name + ") not found!");
    ExitProgram(1);
}

// One line of a work file, whatever its length: up to LF, CR LF or CR. `lfPending` carries a
// CR line end over to the next call, so that its LF does not read as an empty line.
uint16_t ReadWorkFileLine(LineReader& reader, std::string& line, bool& lfPending) {
    line.clear();
    bool started = false;
    for (;;) {
        uint8_t ch;
        uint16_t result = ReaderReadChar(reader, ch);
        // Characters read before the reader stops still make a line, so a last line without a line
        // end is still returned as a line.
        if (result != kReaderDone) return started ? kReaderDone : result;
        if (lfPending) {
            lfPending = false;
            if (ch == '\n') continue;
        }
        // This is set before the line-end tests, so two line ends in a row give an empty line
        // instead of being merged.
        started = true;
        if (ch == '\n') return kReaderDone;
        if (ch == '\r') {
            lfPending = true;
            return kReaderDone;
        }
        line.push_back(static_cast<char>(ch));
    }
}

}  // namespace

// Words split on spaces outside quotes, and the quotes are dropped: "my doc.txt" /CO:2 gives my
// doc.txt and /CO:2, and a"b c"d gives ab cd. An unclosed quote runs to the end of the line.
std::vector<std::string> WorkFileLineWords(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;  // "" is an empty name, still a word
        } else if (c == ' ' && !quoted) {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

// Switches come first, in their own order, then every other word, so a switch written after a
// document still takes effect before that document is queued: a.txt /CO:2 gives /CO:2, a.txt.
std::vector<std::string> NormalizeCommandLine(const std::vector<std::string>& words) {
    std::vector<std::string> ordered;
    for (const std::string& word : words) {
        if (!IsSwitchWord(word)) continue;
        // The switch itself is case-blind; a value after ":" (a work file's path) keeps its
        // spelling.
        std::size_t colon = word.find(':');
        std::size_t end = colon == std::string::npos ? word.size() : colon;
        ordered.push_back(UpperText(word.substr(0, end)) + word.substr(end));
    }
    for (const std::string& word : words) {
        if (!IsSwitchWord(word)) ordered.push_back(word);
    }
    return ordered;
}

// A lone / counts as a switch; ApplySwitch then reads a space as its letter and reports the word
// invalid.
bool IsSwitchWord(std::string_view word) {
    size_t slash = word.find('/');
    if (slash == std::string_view::npos) return false;
    if (slash != 0) return false;  // docs/a.txt
    size_t second = word.find('/', 1);
    if (second == std::string_view::npos) return true;
    size_t colon = word.find(':');
    // /home/me/a.txt is a path; /WF:/home/me/jobs is a switch with a path value.
    return colon != std::string_view::npos && colon < second;
}

// The first two letters after the slash choose the setting. A branch that returns has handled the
// word, and every break ends in ReportInvalidSwitch, so an unknown pair such as /XY exits with
// status 1.
void ApplySwitch(std::string_view word) {
    char first = SwitchChar(word, 1);
    char second = SwitchChar(word, 2);
    switch (first) {
        case 'C':
            if (second == 'O') return ApplyNumberSwitch(word, gSettings.Copies, 1, 99);
            break;
        case 'D':
            if (second == 'D') return ApplySignSwitch(word, gSettings.DuplicatesAllowed);
            if (second == 'T') return ApplySignSwitch(word, gSettings.DateTimeStamp);
            if (second == 'C') ShowDefaults(DefaultsListing::ConfigFile);
            if (second == 'M') ShowDefaults(DefaultsListing::BuiltIn);
            if (second == 'V') return EnterDesqviewMode();
            break;
        case 'L':
            if (second == 'M') return ApplyNumberSwitch(word, gSettings.LeftMargin, 0, 50);
            break;
        case 'O':
            if (second == 'P') {
                gSettings.OutputToPrinter = 1;
                return;
            }
            // /OS also sets the line delay to 50, the Slow step of the 0, 50, 100 scale in
            // Settings.
            if (second == 'S') {
                gSettings.OutputToPrinter = 0;
                gSettings.LineDelay = 50;
                return;
            }
            break;
        case 'P':
            if (second == 'H') return ApplySignSwitch(word, gSettings.PageHeaders);
            if (second == 'L') return ApplyNumberSwitch(word, gSettings.PageLength, 0, 200);
            if (second == 'N') return ApplySignSwitch(word, gSettings.PageNumbers);
            if (second == 'S') return ApplyNumberSwitch(word, gSettings.PrinterCps, 60, 2000);
            if (second == 'W') return ApplyNumberSwitch(word, gSettings.PageWidth, 0, 255);
            break;
        case 'H':
        case '?':
            ShowUsage();
        case 'S':
            if (second == '+') {
                gSettings.SensorOn = 1;
                return;
            }
            if (second == '-' || second == 'F') {
                gSettings.SensorOn = 0;
                return;
            }
            if (second == 'S') return ApplySignSwitch(word, gSettings.SaveScreen);
            if (second == 'T') SensorTest();
            break;
        case 'W':
            if (second == 'E') return ApplySignSwitch(word, gSettings.WatchEdge);
            if (second == 'F') {
                // LoadWorkFile sets WorkFileLoading while it reads, so a /WF inside a work file is
                // accepted and ignored, and work files never nest.
                if (gRun.WorkFileLoading == 0) LoadWorkFile(word);
                return;
            }
            break;
        default:
            break;
    }
    ReportInvalidSwitch(word);
}

int32_t SwitchValue(std::string_view word) {
    size_t colon = word.find(':');
    // The value starts after the first colon: /PS:1200 gives 1200.
    std::string_view text = colon == std::string_view::npos ? word : word.substr(colon + 1);
    return StrToLong(text.substr(0, std::min<size_t>(text.size(), kValueDigits)));
}

void ReportInvalidSwitch(std::string_view word) {
    StderrWriteLine();
    // The whole word is shown in capitals, a path value included, and the program exits with
    // status 1.
    StderrWriteLine("The switch `" + UpperText(word) + "' is invalid !");
    StderrWriteLine();
    StderrWriteLine("Type \" qspool /H or /? \" for a listing of all valid switches.");
    StderrWriteLine();
    ExitProgram(1);
}

void ReportOutOfRange(std::string_view word, int32_t low, int32_t high) {
    StderrWriteLine();
    StderrWriteLine("The value of switch `" + UpperText(word) + "' is out of range !");
    StderrWriteLine("Allowed values: " + std::to_string(low) + " to " + std::to_string(high) + ".");
    StderrWriteLine();
    ExitProgram(1);
}

void LoadWorkFile(std::string_view word) {
    // The name starts after the four characters of /WF:, so /WF or /WF: alone gives an empty name
    // and ends in the missing-file report.
    std::string name(word.size() > 4 ? word.substr(4) : "");
    LineReader reader;
    auto buffer = std::make_unique<char[]>(kWorkFileBufferSize);
    // A NUL byte would cut the name short and open another file.
    bool unusable = name.empty() || name.find('\0') != std::string::npos;
    if (unusable || ReaderOpen(reader, name, kWorkFileBufferSize, buffer.get()) != kReaderDone) {
        ReportMissingWorkFile(name);
    }
    StdoutWriteLine();
    StdoutWrite("Loading work file. ");
    gRun.WorkFileLoading = 1;
    ListingCacheScope listings;
    std::string line;
    bool lfPending = false;
    uint16_t result;
    // Each line is applied as soon as it is read, and a dot is written for every read, including
    // the last one that meets the end: a three-line file shows four dots.
    do {
        result = ReadWorkFileLine(reader, line, lfPending);
        if (result == kReaderDone) ProcessWorkFileLine(line);
        StdoutWrite(". ");
    } while (result == kReaderDone);
    StdoutWriteLine();
    gRun.WorkFileLoading = 0;
    ReaderClose(reader);
    // A file that opens but cannot be read (an I/O error) is as unusable as a missing one.
    if (result != kReaderEndOfFile) ReportMissingWorkFile(name);
}

void ProcessWorkFileLine(std::string_view line) {
    for (const std::string& word : NormalizeCommandLine(WorkFileLineWords(line))) {
        if (IsSwitchWord(word)) {
            ApplySwitch(word);
        } else {
            // Work-file documents take PageWidth as it stands, without the LeftMargin that
            // QueueCommandLineDocument adds.
            QueueFileSpec(word, gSettings.PageWidth);
        }
    }
}

// The sum is taken in int, so it cannot wrap, and it is capped at 255: a width of 80 with a margin
// of 10 gives 90, and a width of 250 with a margin of 50 gives 255.
void QueueCommandLineDocument(std::string_view word) {
    // The stored width includes the margin; each word gets the set width plus the margin once.
    QueueFileSpec(word,
                  static_cast<int16_t>(std::min(255, gSettings.PageWidth + gSettings.LeftMargin)));
}
