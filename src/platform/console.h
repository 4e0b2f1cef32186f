// Console-stage output and input: plain bytes to standard output before the screen is taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

void StdoutWrite(std::string_view text);
void StdoutWriteLine(std::string_view text = {});  // the text, then "\n"
void StdoutFlush();
// "qspool: SUBJECT: reason" and a line end on standard error, after what standard output holds.
void StderrWarning(std::string_view subject, std::string_view reason);
bool StdoutIsTerminal();
// Error and warning lines go to standard error, at once; what standard output holds so far is
// flushed first, so that the two keep their order on a terminal.
void StderrWriteLine(std::string_view text = {});
// Writes all bytes to standard error, unbuffered. Async-signal safe.
void WriteStderr(const char* text, std::size_t n);
// One key read raw, without echo (a byte from standard input when it is not a terminal; end
// of input counts as a key).
uint8_t ConsoleReadKey();
// True once a key read found the end of input (or input that cannot be read): no key will come.
bool ConsoleInputEnded();
