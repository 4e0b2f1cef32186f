// Text, number and date formatting: the small pure functions behind every field and parser.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Texts are byte strings of at most 255 bytes in code page 437. Width arguments are counts
// from 0 to 255 (larger values are taken as 255, negative ones as 0); positions are 1-based.

std::string PadRight(std::string_view s, int n, char fill);
std::string PadLeft(std::string_view s, int n, char fill);
std::string Centre(std::string_view s, int n, char fill);
std::string TruncateText(int n, std::string_view s);
std::string UpperText(std::string_view s);
std::string Strip(char mode, char ch, std::string_view s);
std::string PathField(std::string_view dir);

int WordCount(std::string_view s);
int WordStart(std::string_view s, int p, int n);
std::string ExtractWords(int first, int count, std::string_view s);

std::string IntText(int32_t v);
std::string RealText(double x, int w, int d);
std::string RealTextTrimmed(double x, int d);
std::string CommaText(int32_t v);
// The 32-bit value that StrToInt reads, 0 on any error; callers that must not wrap to 16 bits
// range-check this one.
int32_t StrToLong(std::string_view s);
int16_t StrToInt(std::string_view s);

// Half away from zero, as every shown page and progress figure is rounded.
double RoundHalfAway(double x);

std::string FileDateText(uint32_t packed);
std::string TimeText();
std::string DateLongText();

// Name tables (DayNames 0 = Sunday; MonthNames 1..12; MonthAbbrev 0..12 with entry 0 empty).
extern const char* const DayNames[7];
extern const char* const MonthNames[13];
extern const char* const MonthAbbrev[13];
