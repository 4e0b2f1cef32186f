// Information windows (memory, user settings) and the Yes/No rendering of a flag.
#pragma once

#include <cstdint>
#include <string>

#include "settings/settings.h"

void ShowMemoryStatistics();
void ShowUserSettings(const PrintJob& job);
std::string YesNoText(uint8_t flag);
