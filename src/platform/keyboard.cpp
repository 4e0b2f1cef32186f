// The key queue: PC key codes from the terminal (or a test's script), one code per read.
#include "platform/keyboard.h"

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/kit/cp437.h"
#include "platform/session.h"
#include "platform/terminal.h"
#include "platform/waits.h"

namespace {

constexpr int kQueueSize = 64;

struct QueuedKey {
    int code = 0;     // kNoPcCode for a character code page 437 lacks
    char32_t ch = 0;  // the character typed, 0 for none
};

struct KeyQueue {
    QueuedKey keys[kQueueSize] = {};
    int head = 0;
    int count = 0;
};

KeyQueue gQueue;
KeySource* gSource = nullptr;
long long gLastPollMs = -1;

void Push(int code, char32_t ch = 0) {
    if (gQueue.count == kQueueSize) return;  // a full type-ahead buffer drops keys, as a PC does
    gQueue.keys[(gQueue.head + gQueue.count) % kQueueSize] = QueuedKey{code, ch};
    ++gQueue.count;
}

QueuedKey Pop() {
    QueuedKey key = gQueue.keys[gQueue.head];
    gQueue.head = (gQueue.head + 1) % kQueueSize;
    --gQueue.count;
    return key;
}

// A character without a PC code waits only for ReadKeyAndChar; the code readers drop it.
void DropCodelessKeys() {
    while (gQueue.count > 0 && gQueue.keys[gQueue.head].code == kNoPcCode) Pop();
}

// Moves one key from the terminal into the queue if one arrives within timeoutMs. Ctrl-Z
// suspends here, whatever window waits for keys, and never reaches the queue: a window that
// takes any key must not take it for one.
void FetchFromTerminal(int timeoutMs) {
    constexpr unsigned char kCtrlZ = 26;
    unsigned char codes[2];
    int count = 0;
    char32_t typed = 0;
    if (!TerminalReadKey(timeoutMs, codes, count, typed)) return;
    if (count == 1 && codes[0] == kCtrlZ) {
        SuspendToShell();
        return;
    }
    if (count == 0) Push(kNoPcCode, typed);
    for (int i = 0; i < count; ++i) Push(codes[i], i == 0 ? typed : 0);
}

// A script's codes enter the queue as the terminal's do: a key at a time, an extended key's two
// codes together.
void FetchFromSource() {
    char32_t ch = 0;
    int code = gSource->ReadCodeAndChar(ch);
    // A script that gives bare codes types what their code-page-437 characters are.
    if (ch == 0 && code >= 0x20 && code != 0x7F) ch = kCp437ToUnicode[code];
    Push(code, ch);
    if (code == 0 && gSource->KeyWaiting()) Push(gSource->ReadCode());
}

}  // namespace

void SetKeySource(KeySource* source) {
    gSource = source;
    gQueue = KeyQueue{};
}

bool KeyPressed() {
    DropCodelessKeys();
    if (gQueue.count > 0) return true;
    if (gSource) {
        if (gSource->KeyWaiting()) FetchFromSource();
        DropCodelessKeys();
        return gQueue.count > 0;
    }
    if (!TerminalActive()) return false;
    // Called once per printed line: this is the line's one clock reading, and the terminal is
    // asked at most once a millisecond.
    long long now = MonotonicMs();
    FlushScreenIfDue();  // a loop that only polls keys still shows its last changes
    if (now == gLastPollMs) return false;
    gLastPollMs = now;
    FetchFromTerminal(0);
    DropCodelessKeys();
    return gQueue.count > 0;
}

uint8_t PeekKey() {
    DropCodelessKeys();
    return gQueue.count > 0 ? static_cast<uint8_t>(gQueue.keys[gQueue.head].code) : 0;
}

uint8_t ReadKey() {
    FlushBeforeWait();
    DropCodelessKeys();
    if (gQueue.count == 0 && !gSource && !TerminalActive()) return ConsoleReadKey();
    while (gQueue.count == 0) {
        if (gSource) {
            FetchFromSource();
        } else {
            FetchFromTerminal(-1);
        }
        DropCodelessKeys();
    }
    return static_cast<uint8_t>(Pop().code);
}

int ReadKeyAndChar(char32_t& ch) {
    FlushBeforeWait();
    if (gQueue.count == 0 && !gSource && !TerminalActive()) {
        uint8_t code = ConsoleReadKey();
        ch = code >= 0x20 && code != 0x7F ? kCp437ToUnicode[code] : 0;
        return code;
    }
    while (gQueue.count == 0) {
        if (gSource) {
            FetchFromSource();
        } else {
            FetchFromTerminal(-1);
        }
    }
    QueuedKey key = Pop();
    ch = key.ch;
    return key.code;
}

bool KeyInputEnded() {
    if (gSource) return gQueue.count == 0 && gSource->InputEnded();
    return !TerminalActive() && ConsoleInputEnded();
}
