// The command line: normalising, switches, work files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The words of a work-file line, in order: blanks separate them, and a run in double quotes
// (quotes removed) may hold blanks.
std::vector<std::string> WorkFileLineWords(std::string_view line);
// The switch words first, then the document words, each in their order. A switch is upper-cased
// up to its ":"; document words keep their spelling.
std::vector<std::string> NormalizeCommandLine(const std::vector<std::string>& words);
// A word is a switch when it holds "/", except a path ("docs/a.txt", "/home/me/a.txt").
bool IsSwitchWord(std::string_view word);
void ApplySwitch(std::string_view word);
int32_t SwitchValue(std::string_view word);
[[noreturn]] void ReportInvalidSwitch(std::string_view word);
// The message, then the values the switch accepts on a line of their own.
[[noreturn]] void ReportOutOfRange(std::string_view word, int32_t low, int32_t high);
// Lines of any length; the directory listings read for one work file are read once.
void LoadWorkFile(std::string_view word);
void ProcessWorkFileLine(std::string_view line);
// Queues the document words of the command line with the page-width increase.
void QueueCommandLineDocument(std::string_view word);
