// DESQview cooperation: Linux has no DESQview, so it is never found.
#include "common/desqview.h"

uint16_t DvCheck() {
    return 0;
}
