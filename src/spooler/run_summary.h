// The closing summary: one line on standard output saying what the run printed where.
#pragma once

#include <string>
#include <string_view>

// "qspool: 3 documents, 12 pages to LPT1.PRN", then what was left out ("; 1 aborted",
// "; 2 skipped", "; 1 not printed"), from
// the figures in RunState; device is what stood for the printer.
std::string RunSummaryLine(std::string_view device);
// From the moment the screen is taken: every way out writes the line once the terminal is back.
void ReportRunSummaryAtExit();
