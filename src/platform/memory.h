// Heap figures for the memory window.
#pragma once

#include <cstdint>

uint32_t FreeHeapBytes();  // all free blocks of the heap together
