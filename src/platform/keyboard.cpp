// The key queue: whole keys from the terminal (or a test's script), read whole or a code at a
// time.
#include "platform/keyboard.h"

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/key_decoder.h"
#include "platform/session.h"
#include "platform/terminal.h"
#include "platform/waits.h"

namespace {

constexpr int kQueueSize = 64;

struct QueuedKey {
    TypedKey key;
    // A special key whose first code (0) a one-code read has taken: its scan code waits alone.
    bool leadTaken = false;
};

struct KeyQueue {
    QueuedKey keys[kQueueSize] = {};
    int head = 0;
    int count = 0;
};

KeyQueue gQueue;
KeySource* gSource = nullptr;
long long gLastPollMs = -1;

// A whole key or none: a full type-ahead buffer drops keys, as a PC's does, but never the
// second code of a special key without its first.
void Push(TypedKey key) {
    if (gQueue.count == kQueueSize) return;
    gQueue.keys[(gQueue.head + gQueue.count) % kQueueSize] = QueuedKey{key, false};
    ++gQueue.count;
}

QueuedKey& Head() {
    return gQueue.keys[gQueue.head];
}

void Pop() {
    gQueue.head = (gQueue.head + 1) % kQueueSize;
    --gQueue.count;
}

// The key at the head of the queue as the next read sees it: a scan code left alone is the
// character of that code, as on a PC.
TypedKey HeadKey() {
    const QueuedKey& queued = Head();
    if (!queued.leadTaken) return queued.key;
    return KeyOfCode(queued.key.Code.Code);
}

// A character without a PC code waits only for ReadKeyAndChar; the code readers drop it.
void DropCodelessKeys() {
    while (gQueue.count > 0 && Head().key.Code.Kind == KeyKind::None) Pop();
}

// Moves one key from the terminal into the queue if one arrives within timeoutMs. Ctrl-Z
// suspends here, whatever window waits for keys, and never reaches the queue: a window that
// takes any key must not take it for one.
void FetchFromTerminal(int timeoutMs) {
    TypedKey key;
    if (!TerminalReadKey(timeoutMs, key)) return;
    if (key.Code == kKeyCtrlZ) {
        SuspendToShell();
        return;
    }
    Push(key);
}

// A script's codes enter the queue as the terminal's keys do: a special key's two codes
// together.
void FetchFromSource() {
    char32_t ch = 0;
    int code = gSource->ReadCodeAndChar(ch);
    if (code == kNoPcCode) {
        Push(TypedKey{Key{}, ch});
    } else if (ch != 0) {
        Push(TypedKey{CharacterKey(static_cast<uint8_t>(code)), ch});
    } else if (code == 0 && gSource->KeyWaiting()) {
        Push(TypedKey{SpecialKey(gSource->ReadCode()), 0});
    } else {
        Push(KeyOfCode(static_cast<uint8_t>(code)));
    }
}

// Waits until the queue holds a key; false when keys come from the console stage instead.
bool WaitForQueuedKey(bool dropCodeless) {
    if (dropCodeless) DropCodelessKeys();
    if (gQueue.count == 0 && !gSource && !TerminalActive()) return false;
    while (gQueue.count == 0) {
        if (gSource) {
            FetchFromSource();
        } else {
            FetchFromTerminal(-1);
        }
        if (dropCodeless) DropCodelessKeys();
    }
    return true;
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

Key PeekKey() {
    DropCodelessKeys();
    return gQueue.count > 0 ? HeadKey().Code : Key{};
}

uint8_t ReadKey() {
    FlushBeforeWait();
    if (!WaitForQueuedKey(true)) return ConsoleReadKey();
    QueuedKey& queued = Head();
    if (queued.key.Code.Kind == KeyKind::Special && !queued.leadTaken) {
        queued.leadTaken = true;
        return 0;
    }
    uint8_t code = queued.key.Code.Code;
    Pop();
    return code;
}

TypedKey ReadKeyAndChar() {
    FlushBeforeWait();
    if (!WaitForQueuedKey(false)) return KeyOfCode(ConsoleReadKey());
    TypedKey key = HeadKey();
    Pop();
    return key;
}

bool KeyInputEnded() {
    if (gSource) return gQueue.count == 0 && gSource->InputEnded();
    return !TerminalActive() && ConsoleInputEnded();
}
