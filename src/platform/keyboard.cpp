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

KeyQueue g_queue;
KeySource* g_source = nullptr;
long long g_lastPollMs = -1;

void Push(uint8_t code) {
    if (g_queue.count == kQueueSize) return;  // a full type-ahead buffer drops keys, as a PC does
    g_queue.codes[(g_queue.head + g_queue.count) % kQueueSize] = code;
    ++g_queue.count;
}

uint8_t Pop() {
    uint8_t code = g_queue.codes[g_queue.head];
    g_queue.head = (g_queue.head + 1) % kQueueSize;
    --g_queue.count;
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
    uint8_t code = g_source->ReadCode();
    Push(code);
    if (code == 0 && g_source->KeyWaiting()) Push(g_source->ReadCode());
}

}  // namespace

void SetKeySource(KeySource* source) {
    g_source = source;
    g_queue = KeyQueue{};
}

bool KeyPressed() {
    if (g_queue.count > 0) return true;
    if (g_source) {
        if (g_source->KeyWaiting()) FetchFromSource();
        return g_queue.count > 0;
    }
    if (!TerminalActive()) return false;
    FlushScreenIfDue();  // a loop that only polls keys still shows its last changes
    // Called once per printed line: ask the terminal at most once a millisecond.
    long long now = MonotonicMs();
    if (now == g_lastPollMs) return false;
    g_lastPollMs = now;
    FetchFromTerminal(0);
    return g_queue.count > 0;
}

uint8_t ReadKey() {
    FlushBeforeWait();
    if (g_queue.count > 0) return Pop();
    if (g_source) {
        FetchFromSource();
        return Pop();
    }
    if (!TerminalActive()) return ConsoleReadKey();
    while (g_queue.count == 0) FetchFromTerminal(-1);
    return Pop();
}
