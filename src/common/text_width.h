// How wide a text is: characters and columns in code page 437 (one byte each) or UTF-8, cuts
// that never split a character, and tab expansion.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/kit/cp437.h"

inline constexpr int kTabColumns = 8;

// Bytes of the first n characters of s (all of s when it has fewer).
std::size_t CutAtChars(std::string_view s, std::size_t n, TextEncoding encoding);
// Bytes of the longest start of s that fits in `columns` columns without splitting a character.
// Zero-width characters after the last one that fits stay with it.
std::size_t CutAtColumns(std::string_view s, int columns, TextEncoding encoding);
// s, written in `from`, in the encoding `to`: a character code page 437 lacks becomes "?".
std::string RecodeText(std::string_view s, TextEncoding from, TextEncoding to);
// How a file name or path is shown: UTF-8 when it is valid UTF-8, else its bytes in code page
// 437.
TextEncoding NameEncoding(std::string_view name);
// s with every tab replaced by the blanks up to the next multiple of 8 columns, counted from
// the start of s, into `out` (its storage is reused: no allocation once it is large enough).
void ExpandTabs(std::string_view s, TextEncoding encoding, std::string& out);
// Overstrike as the screen shows it: X BS X and _ BS X (or X BS _) leave the character once, any
// other pair its later character; a backspace with no character on one side stays. `out` gets s
// so changed (its storage reused).
void CollapseOverstrike(std::string_view s, TextEncoding encoding, std::string& out);
