// Text, number and date formatting: the small pure functions behind every field and parser.
#include "common/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "common/text_width.h"
#include "platform/clock.h"

// Indexed by LocalDateTime::Weekday; DateLongText checks the range 0..6 before reading it.
const char* const DayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
// Entry 0 is empty, so a 1-based month number indexes the table directly.
const char* const MonthNames[13] = {"",        "January",  "February", "March",  "April",
                                    "May",     "June",     "July",     "August", "September",
                                    "October", "November", "December"};
// FileDateText reads entry 0 for a packed month of 0, which leaves nothing between the two dashes.
const char* const MonthAbbrev[13] = {"",    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

namespace {

// Clamps a width argument to 0..255 so callers can use it as an unsigned size: Width(300) is 255
// and Width(-4) is 0.
std::size_t Width(int n) {
    if (n < 0) return 0;
    if (n > 255) return 255;
    return static_cast<std::size_t>(n);
}

// Two digits of v, zero-filled: the last two when v has more.
std::string TwoDigits(int v) {
    // The sign is dropped: -5 gives "05", and a year of 1998 gives "98".
    if (v < 0) v = -v;
    std::string t(2, '0');
    t[0] = static_cast<char>('0' + (v / 10) % 10);
    t[1] = static_cast<char>('0' + v % 10);
    return t;
}

}  // namespace

// In code page 437 one byte is one column, so a byte cut and a byte fill suffice. In UTF-8 the cut
// keeps whole characters and the fill makes up the columns still short: "ab" followed by a wide
// character, padded to 3, keeps "ab" and adds one fill, because the wide character would need
// columns 3 and 4.
std::string PadRight(std::string_view s, int n, char fill, TextEncoding encoding) {
    std::size_t w = Width(n);
    if (SingleByteEncoding(encoding)) {
        std::string t(s.substr(0, w));
        t.resize(w, fill);
        return t;
    }
    std::string t(s.substr(0, CutAtColumns(s, static_cast<int>(w), encoding)));
    // CutAtColumns never passes w columns, so this subtraction cannot wrap.
    t.append(w - static_cast<std::size_t>(TextColumns(t, encoding)), fill);
    return t;
}

std::string PadLeft(std::string_view s, int n, char fill, TextEncoding encoding) {
    std::size_t w = Width(n);
    auto columns = static_cast<std::size_t>(TextColumns(s, encoding));
    // An over-long text keeps its start, as PadRight cuts from the right: "abcdef" in 4 gives
    // "abcd".
    if (columns >= w) return PadRight(s, static_cast<int>(w), fill, encoding);
    std::string t(w - columns, fill);
    t.append(s);
    return t;
}

std::string Centre(std::string_view s, int n, char fill, TextEncoding encoding) {
    std::size_t w = Width(n);
    auto columns = static_cast<std::size_t>(TextColumns(s, encoding));
    // Too wide: the middle is kept. In a single-byte encoding "abcdefg" in 3 drops (7-3)/2 = 2
    // bytes on the left and gives "cde".
    if (columns > w) {
        if (SingleByteEncoding(encoding)) return std::string(s.substr((s.size() - w) / 2, w));
        // Drop whole characters from the left until the middle begins; a wide character cut
        // there leaves a fill column.
        std::size_t skip = (columns - w) / 2;
        // CutAtColumns stops before a wide character that would run past skip, so droppedColumns
        // can fall one short of it.
        std::size_t dropped = CutAtColumns(s, static_cast<int>(skip), encoding);
        std::size_t droppedColumns =
            static_cast<std::size_t>(TextColumns(s.substr(0, dropped), encoding));
        std::string t;
        // That wide character lies half outside the window: it is skipped whole and one fill takes
        // its remaining column, leaving w - 1 columns for PadRight.
        if (droppedColumns < skip) {
            int step;
            // Only the byte length in step is used; the decoded character is not needed.
            DecodeUtf8(s.data() + dropped, s.data() + s.size(), step);
            dropped += static_cast<std::size_t>(step);
            t.push_back(fill);
        }
        t += PadRight(s.substr(dropped), static_cast<int>(w - t.size()), fill, encoding);
        return t;
    }
    // The odd column of fill goes to the right: "ab" in 5 gives one fill, "ab", then two fills.
    std::string t((w - columns) / 2, fill);
    t.append(s);
    t.append(w - columns - (w - columns) / 2, fill);
    return t;
}

std::string TruncateText(int n, std::string_view s, TextEncoding encoding) {
    // Keeps the start of s that fits in n columns; an n of 0 or less gives an empty text.
    return std::string(s.substr(0, CutAtColumns(s, static_cast<int>(Width(n)), encoding)));
}

// Only ASCII a to z change; bytes 128 and up, whether code page 437 letters or UTF-8 sequences,
// pass through untouched.
std::string UpperText(std::string_view s) {
    std::string t(s);
    for (char& c : t) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return t;
}

std::string Strip(char mode, char ch, std::string_view s) {
    // Mode letters are case-insensitive: L strips leading ch, R trailing, B both ends, A every
    // occurrence; any other mode returns s unchanged.
    if (mode >= 'a' && mode <= 'z') mode = static_cast<char>(mode - 'a' + 'A');
    switch (mode) {
        case 'L':
        case 'R':
        case 'B': {
            std::size_t begin = 0;
            std::size_t end = s.size();
            if (mode != 'R') {
                while (begin < end && s[begin] == ch) ++begin;
            }
            // end never moves below begin, so a text made only of ch comes back empty.
            if (mode != 'L') {
                while (end > begin && s[end - 1] == ch) --end;
            }
            return std::string(s.substr(begin, end - begin));
        }
        case 'A': {
            std::string t;
            t.reserve(s.size());
            for (char c : s) {
                if (c != ch) t.push_back(c);
            }
            return t;
        }
        default:
            return std::string(s);
    }
}

std::string PathField(std::string_view dir, TextEncoding encoding) {
    // The result is always 15 columns: a path of up to 15 is padded, and a longer one shows its
    // first 14 columns and a '+' in the fifteenth.
    if (TextColumns(dir, encoding) <= 15) return PadRight(dir, 15, ' ', encoding);
    std::string t = PadRight(dir, 14, ' ', encoding);
    t.push_back('+');
    return t;
}

// Only a blank separates words; tabs and other bytes belong to words. "  ab  cd " counts 2.
int WordCount(std::string_view s) {
    int count = 0;
    bool between = true;
    for (char c : s) {
        if (c == ' ') {
            between = true;
        } else if (between) {
            between = false;
            ++count;
        }
    }
    return count;
}

// Counting starts at p even inside a word: in "hello world" from p = 3, "llo" is word 1 and 3 is
// returned. Returns 0 when n is below 1, p is past the end, or there are fewer than n words.
int WordStart(std::string_view s, int p, int n) {
    if (p < 1) p = 1;
    if (s.empty() || n < 1 || static_cast<std::size_t>(p) > s.size()) return 0;
    int count = 0;
    bool between = true;
    for (std::size_t i = static_cast<std::size_t>(p) - 1; i < s.size(); ++i) {
        if (s[i] == ' ') {
            between = true;
        } else if (between) {
            between = false;
            if (++count == n) return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

// Words first to first+count-1: a is where word first starts, and b is where the word after the
// range starts, counting from a. In "one two three four" with first 2 and count 2, a is 5 and b is
// 15, and the blank before "four" is trimmed to give "two three". A count of 0 gives an empty
// text.
std::string ExtractWords(int first, int count, std::string_view s) {
    if (s.empty()) return {};
    int a = WordStart(s, 1, first);
    if (a == 0) return {};
    // The count of words after the range is an 8-bit figure: a count of 255 wraps to 0,
    // which finds no word and so takes the rest of the text.
    int b = WordStart(s, a, static_cast<uint8_t>(count + 1));
    std::size_t e = s.size();
    if (b != 0) {
        e = static_cast<std::size_t>(b) - 1;
        while (e > static_cast<std::size_t>(a) && s[e - 1] == ' ') --e;
    }
    std::size_t begin = static_cast<std::size_t>(a) - 1;
    return std::string(s.substr(begin, e - begin));
}

std::string IntText(int64_t v) {
    char digits[16];
    auto result = std::to_chars(digits, digits + sizeof digits, v);
    return std::string(digits, result.ptr);
}

// Gives d decimals (0..255) right-aligned with blanks to at least w columns; a longer text is
// returned whole and never cut. Non-finite values print as NAN, INF or -INF.
std::string RealText(double x, int w, int d) {
    std::size_t places = Width(d);
    std::string t;
    if (!std::isfinite(x)) {
        t = std::isnan(x) ? "NAN" : (x < 0 ? "-INF" : "INF");
        return PadLeft(t, static_cast<int>(std::max(Width(w), t.size())), ' ');
    }
    // Round the shortest decimal form that reads back as x, so a figure such as 2.25 or
    // 2.675 rounds as written (half away from zero) and not by its binary neighbour.
    char buffer[400];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x), std::chars_format::fixed);
    std::string_view shortest(buffer, static_cast<std::size_t>(result.ptr - buffer));
    std::size_t point = shortest.find('.');
    std::string whole(shortest.substr(0, point));
    std::string fraction;
    if (point != std::string_view::npos) fraction = shortest.substr(point + 1);
    // The shortest form settles the rounding by its first dropped digit alone: 2.675 with 2 places
    // has fraction "675", the digit at index 2 is '5', so "267" becomes "268" and the text is
    // "2.68".
    bool roundUp = fraction.size() > places && fraction[places] >= '5';
    fraction.resize(places, '0');
    std::string digits = whole + fraction;
    // The carry runs left through nines and adds a leading 1 when it passes the first digit: 9.96
    // with 1 place turns "99" into "100", giving "10.0".
    if (roundUp) {
        std::size_t i = digits.size();
        while (i > 0) {
            --i;
            if (digits[i] == '9') {
                digits[i] = '0';
            } else {
                ++digits[i];
                break;
            }
            if (i == 0) digits.insert(digits.begin(), '1');
        }
    }
    // A value that rounds to all zeros loses its sign: -0.004 with 2 places prints "0.00", as does
    // -0.0.
    bool zero = digits.find_first_not_of('0') == std::string::npos;
    if (std::signbit(x) && !zero) t.push_back('-');
    t.append(digits, 0, digits.size() - places);
    if (places > 0) {
        t.push_back('.');
        t.append(digits, digits.size() - places, places);
    }
    if (t.size() >= Width(w)) return t;
    return std::string(Width(w) - t.size(), ' ') + t;
}

// A width of 20, then stripping the leading blanks, gives the figure with no padding: 3.14159 with
// 2 places is "3.14".
std::string RealTextTrimmed(double x, int d) {
    return Strip('L', ' ', RealText(x, 20, d));
}

std::string CommaText(int64_t v) {
    // Only non-negative figures are expected; a negative one keeps its sign in front of the
    // grouped digits rather than getting a comma straight after the sign.
    uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude);
    std::string t(buffer, result.ptr);
    // Commas are placed only for 4 to 7 digits: 1234567 gives "1,234,567", while 12345678 and
    // longer keep their digits ungrouped.
    switch (t.size()) {
        case 4:
            t.insert(1, ",");
            break;
        case 5:
            t.insert(2, ",");
            break;
        case 6:
            t.insert(3, ",");
            break;
        case 7:
            t.insert(4, ",");
            t.insert(1, ",");
            break;
        default:
            break;
    }
    return v < 0 ? "-" + t : t;
}

namespace {

// value / base^k in the first unit where it reads at least 1 (or the last unit), as "2.0G" below
// 10 and "512M" or "1,023K" from there on; then the following units, until one fits in width.
std::string ShortUnitText(int64_t value, int width, double base) {
    static const char kUnits[] = "KMGTPE";
    // Negative values are shown as 0.
    double v = static_cast<double>(value < 0 ? 0 : value);
    int unit = 0;
    // The unit starts at K and climbs while the scaled value reaches base, stopping at E:
    // 5,000,000 at base 1024 is 4882.8K, then 4.77M.
    double scaled = v / base;
    while (unit + 1 < 6 && scaled >= base) {
        scaled /= base;
        ++unit;
    }
    std::string best;
    for (; unit < 6; ++unit, scaled /= base) {
        // Tenths decide the one-decimal form: 4.77 gives "4.8M", while 9.96 rounds to 10.0 and
        // falls through to the whole form "10M".
        double tenths = RoundHalfAway(scaled * 10) / 10;
        std::string t;
        if (tenths < 10) {
            t = RealTextTrimmed(tenths, 1) + kUnits[unit];
            if (static_cast<int>(t.size()) <= width) return t;
        }
        double whole = RoundHalfAway(scaled);
        // 1023.6K rounds to 1,024K: the next unit says it as 1.0M.
        if (whole >= base && unit + 1 < 6) continue;
        if (whole == 0) break;  // "0M" would say nothing is there
        auto n = static_cast<int64_t>(whole);
        t = CommaText(n) + kUnits[unit];
        if (static_cast<int>(t.size()) <= width) return t;
        t = IntText(n) + kUnits[unit];
        if (static_cast<int>(t.size()) <= width) return t;
        // The first whole form that did not fit is kept and returned once every later unit has
        // failed too.
        if (best.empty()) best = t;
    }
    return best;  // no width holds it: the shortest form there is
}

}  // namespace

// With width 5 and 123456 bytes, "123,456" and "123456" are too long; 123456 / 1024 is 120.56K,
// whose tenths pass 10, so it shows as "121K".
std::string SizeFieldText(int64_t bytes, int width) {
    std::string t = CommaText(bytes);
    if (static_cast<int>(t.size()) <= width) return t;
    t = IntText(bytes);
    if (static_cast<int>(t.size()) <= width) return t;
    return ShortUnitText(bytes, width, 1024);
}

std::string CountFieldText(int64_t count, int width) {
    std::string t = IntText(count);
    if (static_cast<int>(t.size()) <= width) return t;
    return ShortUnitText(count, width, 1000);
}

std::string RealFieldText(double x, int width, int d) {
    // RealText pads to width, so its length exceeds width only when the figure itself does; each
    // pass drops one decimal.
    for (int places = d; places >= 0; --places) {
        std::string t = RealText(x, width, places);
        if (static_cast<int>(t.size()) <= width) return t;
    }
    double rounded = RoundHalfAway(x);
    // The guard keeps the conversion of large values inside int64_t; they then show in units of
    // 1000.
    auto n = rounded >= 9.2e18 ? INT64_MAX : static_cast<int64_t>(rounded);
    return PadLeft(CountFieldText(n, width), width, ' ');
}

// Leading blanks, one sign and a '$' for hexadecimal are allowed; any other byte, a trailing
// blank, or no digits at all give 0. "-$10" reads as -16, and "-2147483648" reads as 0 because its
// magnitude passes 2^31 - 1.
int32_t StrToLong(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    bool hex = i < s.size() && s[i] == '$';
    if (hex) ++i;
    if (i >= s.size()) return 0;
    uint64_t magnitude = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else {
            return 0;
        }
        magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
        // Hexadecimal fills all 32 bits ($FFFFFFFF is -1); decimal stops below 2^31.
        if (magnitude > (hex ? 0xFFFFFFFFull : 0x7FFFFFFFull)) return 0;
    }
    uint32_t bits = static_cast<uint32_t>(magnitude);
    // The negation wraps in 32 unsigned bits, so "-$80000000" reads as INT32_MIN.
    if (negative) bits = 0u - bits;
    return static_cast<int32_t>(bits);
}

int16_t StrToInt(std::string_view s) {
    // Values outside 16 bits keep their low 16 bits (70000 reads as 4464); callers
    // range-check what they get.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(StrToLong(s))));
}

double RoundHalfAway(double x) {
    // std::round already rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    return std::round(x);
}

std::string FileDateText(uint32_t packed) {
    // The date sits in the high 16 bits: day in bits 0 to 4, month in bits 5 to 8, and years since
    // 1980 in bits 9 to 15. A year field of 18 gives 1998, shown as "98", so the text reads as the
    // day, the month abbreviation and a two-digit year, separated by dashes.
    uint32_t date = packed >> 16;
    int day = static_cast<int>(date & 31);
    unsigned month = (date >> 5) & 15;
    int year = 1980 + static_cast<int>(date >> 9);
    // A damaged entry may carry month 13 to 15: it gets no abbreviation, like month 0.
    const char* abbrev = month <= 12 ? MonthAbbrev[month] : "";
    return TwoDigits(day) + "-" + abbrev + "-" + TwoDigits(year);
}

std::string TimeText() {
    LocalDateTime now = ReadClock();
    std::string hour;
    // Hours before noon print unpadded with a.m., so hour 0 shows as "0". Hour 12 prints "12" with
    // p.m., and later hours subtract 12 and pad to two columns, as in " 3:07:09 p.m.".
    if (now.Hour < 12) {
        hour = IntText(now.Hour);
    } else if (now.Hour == 12) {
        hour = "12";
    } else {
        hour = PadLeft(IntText(now.Hour - 12), 2, ' ');
    }
    return hour + ":" + TwoDigits(now.Minute) + ":" + TwoDigits(now.Second) +
           (now.Hour < 12 ? " a.m." : " p.m.");
}

std::string DateLongText() {
    LocalDateTime now = ReadClock();
    // A weekday or month out of range gives an empty name. The result reads as the weekday, the
    // month name, the unpadded day, a comma and the year.
    const char* day = now.Weekday >= 0 && now.Weekday <= 6 ? DayNames[now.Weekday] : "";
    const char* month = now.Month >= 1 && now.Month <= 12 ? MonthNames[now.Month] : "";
    return std::string(day) + " " + month + " " + IntText(now.Day) + ", " + IntText(now.Year);
}
