// Everything that reaches the printer: line form, sensor, the error window and the siren.
#pragma once

#include <cstdint>
#include <string>

#include "settings/settings.h"

inline constexpr int kPrinterCount = 3;
extern uint8_t SensorReadyStatus[kPrinterCount];
extern uint16_t SensorTries[kPrinterCount];

void InitPrinterSensor();
bool PrinterReady(uint16_t printer);
// The line as the printer gets it: left margin, then cut at the page width when WatchEdge is on.
std::string& FormatPrinterLine(std::string& line, const Settings& settings,
                               TextEncoding encoding = TextEncoding::Cp437);
// Formats the line and sends it when output goes to the printer, through the error window when
// the sensor finds the printer not ready (which may switch output or the sensor off).
void PrintLine(std::string& line, PrintJob& job, Settings& settings);
// While another program holds the printer, shows in the viewing window that this one waits
// for it and for how long, and polls the command keys (a quit ends the run); ends once the
// printer is ours, output goes to the screen, or the document is aborted.
void AwaitPrinter(PrintJob& job, Settings& settings, void (*pollCommands)(PrintJob& job));
// From now on a wait on the printer (a full pipe, a slow device, a command that has not ended)
// keeps the keys working: it shows in the viewing window where it waits, hands typed keys to
// pollCommands (at most one command at a time), and goes on without the printer for now once
// output is switched to the screen or the document aborted. While the run ends, the wait shows
// how long it may still last, and Q, Esc or Ctrl-C stop it.
void WatchPrinterWaits(void (*pollCommands)(PrintJob& job), PrintJob& job, Settings& settings);
void PrinterErrorWindow(const std::string& line, PrintJob& job, Settings& settings);
// The printer-error window with its texts, row 4 of its inside left free for the reason.
void OpenPrinterErrorWindow();
void Siren(int start, int end, int step, int toneMs, int repeats, int pauseMs);
// The three bytes 12, 13, 10, tested; nothing when the printer is already at the top of a sheet.
void PrinterFormFeed(PrintJob& job);
