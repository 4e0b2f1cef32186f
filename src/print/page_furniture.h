// Page furniture of Manual documents: page estimate, header, stamp and page-number footers.
#pragma once

#include <cstdint>
#include <string>

#include "settings/settings.h"

// Each takes the run and the settings it works on: the program passes gRun and gSettings.
// Settings are writable where a line goes to the printer, whose error window can switch
// output or the sensor off.
void PageSetup(RunState& run, const Settings& settings);
double EstimatePages(RunState& run, const Settings& settings);
// The line in the document's encoding: the viewing window shows it as the printer has it.
void ShowFurnitureLine(std::string& text, const Settings& settings,
                       TextEncoding encoding = TextEncoding::Cp437);
void HeaderBlock(RunState& run, Settings& settings);
void DocumentStamp(RunState& run, Settings& settings);
// The foot of the page run.PageCounter (0-based) when its last lines are reached, and the last
// page's foot at the end of a copy.
void PageNumberBlock(RunState& run, Settings& settings);
