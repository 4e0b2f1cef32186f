// Heap figures from the C library's allocator.
#include "platform/memory.h"

#include <malloc.h>

uint32_t FreeHeapBytes() {
    struct mallinfo2 info = mallinfo2();
    return info.fordblks > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(info.fordblks);
}
