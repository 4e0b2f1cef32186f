// The screen following a document's job on a printer that reports it: sheets out, pages left,
// per cent, time left, the lines of the page on the printer, and its alarms.
#pragma once

#include <string_view>

#include "settings/settings.h"

// True when the document about to print is to be followed on the paper: a printer that
// reports its jobs, the sensor on and output to the printer.
bool FollowingPrinterJobs(const Settings& settings);
// The lines each page of the document's first copy shows, kept while it is handed over so
// that the view can show the page on the printer. Kept up to a bound; past it the view shows
// the pages it has.
void BeginJobPages(TextEncoding encoding);
void RecordJobPageLine(int64_t page, std::string_view display);
void EndJobPages();

enum class JobEnd { Completed, Canceled, Refused, Left };
// Follows the job of the document just handed over until the printer is done with it, the
// user cancels it (AbortRequested, set by a key of `pollCommands`), or output or the sensor
// is switched off (the job is then left to the printer). Keys are answered meanwhile.
// `sheetsOut` is what came out on paper by the end.
JobEnd FollowPrinterJob(PrintJob& job, Settings& settings, void (*pollCommands)(PrintJob& job),
                        int& sheetsOut);
// The screen's words for a job canceled with sheets out, in the viewing window.
void ShowJobCanceled(int sheetsOut, int totalSheets);
