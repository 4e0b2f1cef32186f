// Page furniture of Manual documents: page estimate, header, stamp and page-number footers.
#pragma once

#include <cstdint>
#include <string>

#include "settings/settings.h"

// Each takes the document and the settings it works on: the program passes its print job and
// gSettings.
// Settings are writable where a line goes to the printer, whose error window can switch
// output or the sensor off.
void PageSetup(PrintJob& job, const Settings& settings);
double EstimatePages(PrintJob& job, const Settings& settings);
// Auto or Manual in the page mode field, as PageSetup decided.
void ShowPageMode(const PrintJob& job);
// The line in the document's encoding: the viewing window shows it as the printer has it.
void ShowFurnitureLine(std::string& text, const Settings& settings,
                       TextEncoding encoding = TextEncoding::Cp437);
void HeaderBlock(PrintJob& job, Settings& settings);
void DocumentStamp(PrintJob& job, Settings& settings);
// The foot of the page job.PageCounter (0-based) when its last lines are reached, and the last
// page's foot at the end of a copy.
void PageNumberBlock(PrintJob& job, Settings& settings);
