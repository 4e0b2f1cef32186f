// Everything that reaches the printer: line form, sensor, the error window and the siren.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int kPrinterCount = 3;
extern uint8_t SensorReadyStatus[kPrinterCount];
extern uint16_t SensorDelayLoops[kPrinterCount];
extern uint16_t SensorTries[kPrinterCount];

void InitPrinterSensor();
bool PrinterReady(uint16_t printer);
std::string& FormatPrinterLine(std::string& line);
void PrintLine(std::string& line);
void PrinterErrorWindow(const std::string& line);
void Siren(int start, int end, int step, int toneMs, int repeats, int pauseMs);
// The three bytes 12, 13, 10, tested.
void PrinterFormFeed();
