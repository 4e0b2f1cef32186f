// The command line: normalising, switches, work files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The space-separated words of a line, in order.
std::vector<std::string> CommandLineWords(std::string_view line);
std::string NormalizeCommandLine(std::string_view text);
// A word is a switch when it holds "/", except a path ("docs/a.txt", "/home/me/a.txt").
bool IsSwitchWord(std::string_view word);
void ApplySwitch(std::string_view word);
int32_t SwitchValue(std::string_view word);
[[noreturn]] void ReportInvalidSwitch(std::string_view word);
[[noreturn]] void ReportOutOfRange(std::string_view word);
void LoadWorkFile(std::string_view word);
void ProcessWorkFileLine(std::string_view line);
// Queues the document words of the command line with the page-width increase.
void QueueCommandLineDocument(std::string_view word);
