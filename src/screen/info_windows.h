// Information windows (memory, user settings) and the Yes/No rendering of a flag.
#pragma once

#include <cstdint>
#include <string>

void ShowMemoryStatistics();
void ShowUserSettings();
std::string YesNoText(uint8_t flag);
