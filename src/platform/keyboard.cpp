// The key queue: PC key codes from the terminal (or a test's script), one code per read.
#include "platform/keyboard.h"

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/terminal.h"
#include "platform/waits.h"

namespace {

constexpr int kQueueSize = 64;

struct KeyQueue {
    uint8_t codes[kQueueSize] = {};
    int head = 0;
    int count = 0;
};

KeyQueue gQueue;
KeySource* gSource = nullptr;
long long gLastPollMs = -1;

void Push(uint8_t code) {
    if (gQueue.count == kQueueSize) return;  // a full type-ahead buffer drops keys, as a PC does
    gQueue.codes[(gQueue.head + gQueue.count) % kQueueSize] = code;
    ++gQueue.count;
}

uint8_t Pop() {
    uint8_t code = gQueue.codes[gQueue.head];
    gQueue.head = (gQueue.head + 1) % kQueueSize;
    --gQueue.count;
    return code;
}

// Moves one key from the terminal into the queue if one arrives within timeoutMs.
void FetchFromTerminal(int timeoutMs) {
    unsigned char codes[2];
    int count = 0;
    if (!TerminalReadKey(timeoutMs, codes, count)) return;
    for (int i = 0; i < count; ++i) Push(codes[i]);
}

// A script's codes enter the queue as the terminal's do: a key at a time, an extended key's two
// codes together.
void FetchFromSource() {
    uint8_t code = gSource->ReadCode();
    Push(code);
    if (code == 0 && gSource->KeyWaiting()) Push(gSource->ReadCode());
}

}  // namespace

void SetKeySource(KeySource* source) {
    gSource = source;
    gQueue = KeyQueue{};
}

bool KeyPressed() {
    if (gQueue.count > 0) return true;
    if (gSource) {
        if (gSource->KeyWaiting()) FetchFromSource();
        return gQueue.count > 0;
    }
    if (!TerminalActive()) return false;
    FlushScreenIfDue();  // a loop that only polls keys still shows its last changes
    // Called once per printed line: ask the terminal at most once a millisecond.
    long long now = MonotonicMs();
    if (now == gLastPollMs) return false;
    gLastPollMs = now;
    FetchFromTerminal(0);
    return gQueue.count > 0;
}

uint8_t ReadKey() {
    FlushBeforeWait();
    if (gQueue.count > 0) return Pop();
    if (gSource) {
        FetchFromSource();
        return Pop();
    }
    if (!TerminalActive()) return ConsoleReadKey();
    while (gQueue.count == 0) FetchFromTerminal(-1);
    return Pop();
}

bool KeyInputEnded() {
    if (gSource) return gQueue.count == 0 && gSource->InputEnded();
    return !TerminalActive() && ConsoleInputEnded();
}
