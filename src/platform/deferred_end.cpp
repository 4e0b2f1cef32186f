// A terminating signal whose ending waits for a safe point in the main flow.
#include "platform/deferred_end.h"

volatile sig_atomic_t gDeferredEndSignal = 0;

namespace {

void (*gDeferredEnding)(int sig) = nullptr;

}  // namespace

void SetDeferredEnding(void (*end)(int sig)) {
    gDeferredEnding = end;
}

void EndOnDeferredSignal() {
    int sig = gDeferredEndSignal;
    if (sig == 0 || gDeferredEnding == nullptr) return;
    gDeferredEnding(sig);
}
