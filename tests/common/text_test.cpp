// Text, number and date formatting: fitting, words, numbers, dates and the clock.
#include "common/text.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "support/fakes.h"

namespace {

// Each result is computed when the array is built, so a case pairs a call's output with the text
// it must equal, and op labels any failure.
struct FitCase {
    const char* op;
    std::string result;
    std::string expected;
};

// PadRight clamps its width: a negative or zero width gives an empty string, and 300 gives 255
// characters. Centre gives the larger share of odd fill or surplus to the right. "abc" in 8 has 5
// of fill, 2 left and 3 right, and "1234567" in 4 drops 3, one from the left and two from the
// right. PathField is 15 wide, and a longer path keeps 14 characters and ends with "+".
TEST(TextFitting, FitsTextsIntoColumns) {
    const FitCase cases[] = {
        {"PadRight short", PadRight("Que Empty", 42, ' '), "Que Empty" + std::string(33, ' ')},
        {"PadRight long", PadRight("ABCDEFGHIJKLMN", 12, ' '), "ABCDEFGHIJKL"},
        {"PadRight 0", PadRight("abc", 0, '*'), ""},
        {"PadRight over 255", PadRight("a", 300, '.'), "a" + std::string(254, '.')},
        {"PadRight negative", PadRight("abc", -4, '.'), ""},
        {"PadLeft short", PadLeft("7", 4, ' '), "   7"},
        {"PadLeft keeps left part", PadLeft("100", 2, '0'), "10"},
        {"PadLeft 0", PadLeft("abc", 0, ' '), ""},
        {"Centre exact", Centre("Scanning", 8, ' '), "Scanning"},
        {"Centre odd fill goes right", Centre("abc", 8, '-'), "--abc---"},
        {"Centre long takes middle", Centre("1234567", 4, ' '), "2345"},
        {"Centre long odd drop right", Centre("123456", 3, ' '), "234"},
        {"Centre 0", Centre("abc", 0, ' '), ""},
        {"Truncate", TruncateText(3, "abcdef"), "abc"},
        {"Truncate shorter", TruncateText(10, "abc"), "abc"},
        {"Truncate 0", TruncateText(0, "abc"), ""},
        {"Upper", UpperText("az AZ 09 {}\x82"), "AZ AZ 09 {}\x82"},
        {"PathField 15", PathField("/home/me/docs/x"), "/home/me/docs/x"},
        {"PathField 16", PathField("/home/me/docs/xy"), "/home/me/docs/+"},
        {"PathField short", PathField("/tmp/"), "/tmp/          "},
    };
    for (const FitCase& c : cases) EXPECT_EQ(c.result, c.expected) << c.op;
}

// Mode L strips leading copies of the given character, R trailing ones, B or b both ends and A
// every occurrence. An unknown mode returns the text unchanged.
TEST(TextFitting, StripsByMode) {
    struct Case {
        char mode;
        const char* in;
        const char* expected;
    };
    const Case cases[] = {
        {'L', "  a b  ", "a b  "},
        {'R', "  a b  ", "  a b"},
        {'B', "  a b  ", "a b"},
        {'b', "  a b  ", "a b"},
        {'A', "a b c", "abc"},
        {'B', "    ", ""},
        {'L', "   ", ""},
        {'R', "   ", ""},
        {'A', "   ", ""},
        {'X', "  a  ", "  a  "},
        {'B', "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Strip(c.mode, ' ', c.in), c.expected) << c.mode << " [" << c.in << "]";
    }
    EXPECT_EQ(Strip('B', '0', "0012300"), "123");
}

// CommaText groups thousands only up to 9,999,999; from 10,000,000 on it gives plain digits, for
// either sign.
TEST(TextNumbers, IntAndCommaText) {
    EXPECT_EQ(IntText(0), "0");
    EXPECT_EQ(IntText(-42), "-42");
    EXPECT_EQ(IntText(INT32_MIN), "-2147483648");
    const std::pair<int32_t, const char*> commas[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {12345, "12,345"},
        {123456, "123,456"},
        {1234567, "1,234,567"},
        {9999999, "9,999,999"},
        {10000000, "10000000"},
        {INT32_MAX, "2147483647"},
        {-1234, "-1,234"},
        {-1234567, "-1,234,567"},
    };
    for (const auto& [v, expected] : commas) EXPECT_EQ(CommaText(v), expected) << v;
}

// Halves round away from zero on the decimal value as written: 2.675 and 1.005 are stored as
// doubles just below the half, yet give 2.68 and 1.01. A width that is too small is ignored rather
// than cutting digits, and a negative value that rounds to zero prints as 0 with no sign.
TEST(TextNumbers, RealTextRoundsHalvesAwayFromZero) {
    struct Case {
        double x;
        int w;
        int d;
        const char* expected;
    };
    const Case cases[] = {
        {2.25, 0, 1, "2.3"},
        {-2.25, 0, 1, "-2.3"},
        {2.5, 0, 0, "3"},
        {3.5, 0, 0, "4"},
        {-0.5, 0, 0, "-1"},
        {0.125, 0, 2, "0.13"},
        {2.675, 0, 2, "2.68"},
        {1.005, 0, 2, "1.01"},
        {9.995, 0, 2, "10.00"},
        {99.5, 5, 0, "  100"},
        {0.4, 0, 0, "0"},
        {-0.4, 0, 0, "0"},
        {12.0, 8, 2, "   12.00"},
        {123456.0, 3, 0, "123456"},
        {0.0, 4, 1, " 0.0"},
        {1e-7, 0, 3, "0.000"},
        {1234.5678, 10, 3, "  1234.568"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RealText(c.x, c.w, c.d), c.expected) << c.x << " " << c.w << " " << c.d;
    }
    EXPECT_EQ(RealTextTrimmed(42.5, 0), "43");
    EXPECT_EQ(RealTextTrimmed(-3.25, 1), "-3.3");
    EXPECT_EQ(RoundHalfAway(2.5), 3.0);
    EXPECT_EQ(RoundHalfAway(-2.5), -3.0);
    EXPECT_EQ(RoundHalfAway(2.4999), 2.0);
}

// Only a whole-string number is read. Leading spaces are allowed, but a trailing space or a tab is
// not; an optional sign comes before "$", and "$" takes hex digits in either case. Anything else
// gives 0. StrToLong gives 0 outside the range the table shows, while StrToInt keeps the low 16
// bits: 70000 is 65536 + 4464, so it gives 4464.
TEST(TextNumbers, StrToIntReadsOrGivesZero) {
    struct Case {
        const char* in;
        int32_t asLong;
        int16_t asInt;
    };
    const Case cases[] = {
        {"63", 63, 63},
        {"  -5", -5, -5},
        {"+7", 7, 7},
        {"$1F", 31, 31},
        {"$1f", 31, 31},
        {"-$10", -16, -16},
        {"007", 7, 7},
        {"63 ", 0, 0},
        {"1a", 0, 0},
        {"", 0, 0},
        {"   ", 0, 0},
        {"-", 0, 0},
        {"+-1", 0, 0},
        {"$", 0, 0},
        {"$G", 0, 0},
        {"1.5", 0, 0},
        {"\t5", 0, 0},
        {"70000", 70000, 4464},
        {"-32768", -32768, -32768},
        {"32768", 32768, -32768},
        {"2147483647", 2147483647, -1},
        {"2147483648", 0, 0},
        {"-2147483648", 0, 0},
        {"$FFFF", 65535, -1},
        {"$FFFFFFFF", -1, -1},
        {"$100000000", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StrToLong(c.in), c.asLong) << "[" << c.in << "]";
        EXPECT_EQ(StrToInt(c.in), c.asInt) << "[" << c.in << "]";
    }
}

// Packs a date into the high 16 bits: years since 1980 from bit 9, the month in bits 5 to 8 and
// the day in bits 0 to 4. For 1987-3-5 the packed value is (7 << 9) | (3 << 5) | 5 = 3685.
uint32_t PackedDate(int year, int month, int day) {
    return static_cast<uint32_t>(((year - 1980) << 9) | (month << 5) | day) << 16;
}

// The low 16 bits are ignored, the year shows as two digits, and a month outside 1..12 leaves the
// month name empty.
TEST(TextDates, FileDateText) {
    EXPECT_EQ(FileDateText(PackedDate(1987, 3, 5) | 0x1234), "05-Mar-87");
    EXPECT_EQ(FileDateText(PackedDate(2005, 12, 31)), "31-Dec-05");
    EXPECT_EQ(FileDateText(PackedDate(2000, 1, 17)), "17-Jan-00");
    EXPECT_EQ(FileDateText(PackedDate(1999, 0, 9)), "09--99");
    EXPECT_EQ(FileDateText(PackedDate(1999, 14, 9)), "09--99");  // damaged month
}

TEST(TextDates, ClockTexts) {
    struct Case {
        int hour, minute, second;
        const char* expected;
    };
    const Case cases[] = {
        {13, 7, 2, " 1:07:02 p.m."}, {0, 0, 0, "0:00:00 a.m."},     {12, 30, 0, "12:30:00 p.m."},
        {9, 5, 9, "9:05:09 a.m."},   {11, 59, 59, "11:59:59 a.m."}, {23, 59, 59, "11:59:59 p.m."},
    };
    // The fake clock is installed for the texts to read and removed at the end, so later tests get
    // the real clock again. Hours use a 12-hour form in which midnight shows as 0 and noon as 12
    // p.m.
    FakeClock clock;
    SetClock(&clock);
    for (const Case& c : cases) {
        clock.now = LocalDateTime{1987, 3, 3, 2, c.hour, c.minute, c.second};
        EXPECT_EQ(TimeText(), c.expected) << c.hour;
    }
    clock.now = LocalDateTime{1987, 3, 3, 2, 10, 0, 0};
    EXPECT_EQ(DateLongText(), "Tuesday March 3, 1987");
    clock.now = LocalDateTime{2024, 12, 29, 0, 10, 0, 0};
    EXPECT_EQ(DateLongText(), "Sunday December 29, 2024");
    SetClock(nullptr);
}

// Only ranges are checked, since the real time is unknown: Weekday lies in 0..6, and MonotonicMs
// never goes backwards between two reads.
TEST(TextDates, RealClockIsPlausible) {
    LocalDateTime now = ReadClock();
    EXPECT_GE(now.Year, 2020);
    EXPECT_GE(now.Month, 1);
    EXPECT_LE(now.Month, 12);
    EXPECT_GE(now.Weekday, 0);
    EXPECT_LE(now.Weekday, 6);
    long long a = MonotonicMs();
    EXPECT_GE(MonotonicMs(), a);
}

}  // namespace
