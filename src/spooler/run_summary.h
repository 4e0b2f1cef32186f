// The closing summary: one line on standard output saying what the run printed where.
#pragma once

#include <string>
#include <string_view>

// "qspool: 3 documents, 12 pages to LPT1.PRN", then what was left out ("; 1 aborted",
// "; 2 skipped", "; 1 not printed", "; 1 refused by the printer"), from the figures in
// RunState; device is what stood for the printer, refused the jobs it did not take.
std::string RunSummaryLine(std::string_view device, int refused = 0,
                           std::string_view leftJobIds = {});
// From the moment the screen is taken: every way out writes the line once the terminal is back.
void ReportRunSummaryAtExit();
