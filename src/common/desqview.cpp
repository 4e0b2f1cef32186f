// DESQview cooperation: Linux has no DESQview, so it is never found.
#include "common/desqview.h"

uint16_t DvCheck() {
    return 0;
}

// Without DESQview there is no shadow buffer: the screen stays where it is.
uint16_t DvVideoBuffer(uint16_t segment) {
    return segment;
}
