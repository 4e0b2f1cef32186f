// Text, number and date formatting: the small pure functions behind every field and parser.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/kit/cp437.h"

// Texts are byte strings of at most 255 characters in code page 437 (one byte each) or UTF-8.
// Width arguments are counts from 0 to 255 (larger values are taken as 255, negative ones as
// 0); positions are 1-based. The fitting operations count columns in the text's encoding (a
// UTF-8 character one, a wide one two) and never split a character; where a wide character
// would straddle the edge, a fill character stands in its place.

std::string PadRight(std::string_view s, int n, char fill,
                     TextEncoding encoding = TextEncoding::Cp437);
std::string PadLeft(std::string_view s, int n, char fill,
                    TextEncoding encoding = TextEncoding::Cp437);
std::string Centre(std::string_view s, int n, char fill,
                   TextEncoding encoding = TextEncoding::Cp437);
std::string TruncateText(int n, std::string_view s, TextEncoding encoding = TextEncoding::Cp437);
std::string UpperText(std::string_view s);
std::string Strip(char mode, char ch, std::string_view s);
std::string PathField(std::string_view dir, TextEncoding encoding = TextEncoding::Cp437);

std::string IntText(int64_t v);
std::string RealText(double x, int w, int d);
std::string RealTextTrimmed(double x, int d);
std::string CommaText(int64_t v);
// Figures fitted whole into a screen field of `width` columns (the text is at most that long;
// the caller aligns it). A byte count: CommaText, else its digits alone, else in a short unit
// of 1024 (K, M, G, T, P, E): one decimal below 10 ("2.0G"), else whole with commas ("512M",
// "1,023K"). A count (pages, lines): its digits, else in a short unit of 1000 the same way.
std::string SizeFieldText(int64_t bytes, int width);
std::string CountFieldText(int64_t count, int width);
// RealText(x, width, d) when it fits, else with fewer decimals, else CountFieldText of x rounded,
// right-aligned in width.
std::string RealFieldText(double x, int width, int d);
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
