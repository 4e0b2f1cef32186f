// Cooperation with the DESQview multitasker: there is none on Linux, so the check answers 0.
#pragma once

#include <cstdint>

uint16_t DvCheck();
