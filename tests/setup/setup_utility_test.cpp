// The setup utility's questions, and one whole run on the cell grid.
#include "setup/setup_utility.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/kit/cp437.h"
#include "platform/kit/kit.h"
#include "settings/config_file.h"
#include "settings/settings.h"
#include "support/fakes.h"

namespace {

// Counts the bells that console output rings.
class BellCounter : public DisplayAdapter {
  public:
    // Counts Bell calls only; Start and Changed do nothing, so the test sees the bells and nothing
    // else of the display.
    int bells = 0;
    void Start() override {}
    void Changed() override {}
    void Bell() override { ++bells; }
};

// The characters of `n` cells of a screen row.
std::string CellText(int row, int col, int n) {
    // Turns each cell's character back into its code-page-437 byte, so that expected text can be
    // written as plain bytes.
    std::string text;
    for (int c = col; c < col + n; ++c)
        text += static_cast<char>(UnicodeToCp437(ScreenCell(row, c).ch));
    return text;
}

// The question window of the utility with a number question written on inside row 11; the
// cursor stands right after it.
class QuestionTest : public ::testing::Test {
  protected:
    // Installs the bell counter, opens the question window and writes the prompt at inside row 11.
    // WindowCursorRestore puts the cursor after the prompt, and row and col record where the typed
    // echo begins.
    void SetUp() override {
        SetDisplayAdapter(&bells);
        InitWindowing(7, 1);
        OpenWindow(6, 5, 18, 70, 7, 9, 4, 6);
        WindowWrite(11, 5, "Question [63] ? ");
        WindowCursorRestore();
        row = CursorRow();
        col = CursorCol();
    }
    void TearDown() override { SetDisplayAdapter(nullptr); }

    FakePlatform fake;
    BellCounter bells;
    int row = 0;
    int col = 0;
};

// One AskNumber case: the keys typed, the current value and range, the value returned, the echo,
// and the bells rung.
struct NumberCase {
    const char* what;
    std::vector<uint8_t> keys;
    int16_t current, low, high;
    int16_t answer;
    const char* echo;  // the cells from the cursor's start on, trailing blanks included
    int bells;
};

// In the first case, 300 is past the upper bound of 200, so it rings once and is erased, and 25 is
// taken. The trailing blank in "25 " is the third digit's cell cleared. 65561 would wrap to 25 in
// 16 bits, which is in range, so refusing it shows the full value is compared.
TEST_F(QuestionTest, AskNumberTakesDigitsAndRefusesValuesOutOfRange) {
    const std::vector<NumberCase> cases = {
        {"300 refused and erased, 25 accepted",
         {'3', '0', '0', 13, '2', '5', 13},
         63,
         25,
         200,
         25,
         "25 ",
         1},
        {"upper bound accepted", {'2', '0', '0', 13}, 63, 25, 200, 200, "200", 0},
        {"a letter beeps and the 2 stays", {'2', 'x', '5', 13}, 63, 25, 200, 25, "25", 1},
        {"backspace on an empty entry beeps",
         {8, '7', 8, 8, '8', '0', 13},
         63,
         25,
         200,
         80,
         "80 ",
         2},
        {"no 16-bit wrap: 65561 is not 25",
         {'6', '5', '5', '6', '1', 13, '3', '0', 13},
         63,
         25,
         200,
         30,
         "30   ",
         1},
        {"a sixth digit is refused",
         {'1', '0', '0', '0', '0', '0', 13, '9', '9', 13},
         63,
         25,
         200,
         99,
         "99    ",
         2},
        {"an extended key beeps once", {0, 75, '6', '0', 13}, 160, 60, 1000, 60, "60", 1},
        {"zero is a value", {'0', 13}, 10, 0, 50, 0, "0 ", 0},
    };
    // SetUp runs again for each case so every case starts from a fresh window and cursor; the bell
    // count is reset by hand at the end of the loop.
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        for (uint8_t k : c.keys) fake.keys.Push(k);
        EXPECT_EQ(AskNumber(c.current, c.low, c.high), c.answer);
        EXPECT_EQ(CellText(row, col, static_cast<int>(std::string(c.echo).size())), c.echo);
        EXPECT_EQ(bells.bells, c.bells);
        // Each case must consume exactly its scripted keys, so no key is left to leak into the
        // next case.
        EXPECT_EQ(fake.keys.Remaining(), 0u);
        bells.bells = 0;
    }
}

// Enter alone returns the current value even though 250 is past the upper bound of 200. The value
// stays shown, and no bell rings.
TEST_F(QuestionTest, AskNumberEnterKeepsTheCurrentValueWithoutRangeTest) {
    fake.keys.Push(13);
    EXPECT_EQ(AskNumber(250, 25, 200), 250);
    EXPECT_EQ(CellText(row, col, 3), "250");
    EXPECT_EQ(bells.bells, 0);
    // The console line is ended: the cursor stands at the start of the next inside row.
    EXPECT_EQ(CursorRow(), row + 1);
    EXPECT_EQ(CursorCol(), 6);
}

// An accepted typed entry leaves the cursor just after its three digits, with no line ended,
// unlike the Enter-only path above.
TEST_F(QuestionTest, AskNumberAcceptedEntryEchoesNothingMore) {
    fake.keys.PushText("120\r");
    EXPECT_EQ(AskNumber(63, 25, 200), 120);
    EXPECT_EQ(CursorRow(), row);
    EXPECT_EQ(CursorCol(), col + 3);
}

// One AskYesNo case: the stored flag, the keys, the value returned, the letter echoed, and the
// bells rung.
struct YesNoCase {
    const char* what;
    uint8_t current;
    std::vector<uint8_t> keys;
    uint8_t answer;
    char echo;
    int bells;
};

TEST_F(QuestionTest, AskYesNoTakesYNOrEnter) {
    const std::vector<YesNoCase> cases = {
        {"Enter keeps Y", 1, {13}, 1, 'Y', 0},
        {"Enter keeps N", 0, {13}, 0, 'N', 0},
        {"lower-case y", 0, {'y'}, 1, 'Y', 0},
        {"lower-case n", 1, {'n'}, 0, 'N', 0},
        {"other keys beep", 1, {'x', '1', 8, 'N'}, 0, 'N', 3},
        {"an extended key beeps once", 0, {0, 72, 'Y'}, 1, 'Y', 1},
        {"a stray flag value is kept and shown as N", 5, {13}, 5, 'N', 0},
    };
    for (const YesNoCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        for (uint8_t k : c.keys) fake.keys.Push(k);
        EXPECT_EQ(AskYesNo(c.current), c.answer);
        // The answer's letter is echoed at the cursor's starting cell, and the cell after it must
        // stay blank.
        EXPECT_EQ(UnicodeToCp437(ScreenCell(row, col).ch), static_cast<uint8_t>(c.echo));
        EXPECT_EQ(ScreenCell(row, col + 1).ch, ' ');
        EXPECT_EQ(bells.bells, c.bells);
        EXPECT_EQ(fake.keys.Remaining(), 0u);
        bells.bells = 0;
    }
}

// Keys from a list; the screen is copied each time one is read.
class SnapshotKeys : public ScriptedKeys {
  public:
    // A full copy of the grid, plus the cursor, taken at one key read.
    struct Snapshot {
        std::array<Cell, kScreenRows * kScreenCols> cells;
        bool cursorVisible;
        int cursorRow, cursorCol;
        Cell At(int r, int c) const { return cells[(r - 1) * kScreenCols + (c - 1)]; }
        std::string Text(int r, int c, int n) const {
            std::string s;
            for (int i = 0; i < n; ++i) s += static_cast<char>(UnicodeToCp437(At(r, c + i).ch));
            return s;
        }
        // The column where `text` starts on the row, 0 when it is not there.
        int Find(int r, std::string_view text) const {
            // Searches the whole row as text; adding 1 turns the string index into a 1-based
            // column.
            size_t at = Text(r, 1, kScreenCols).find(text);
            return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
        }
    };
    std::vector<Snapshot> shots;
    // The copy is taken before the key is handed over, so each snapshot shows the screen as it
    // stood while waiting for that key.
    uint8_t ReadCode() override {
        Snapshot s;
        SaveScreenArea(1, 1, kScreenRows, kScreenCols, s.cells.data());
        s.cursorVisible = CursorVisible();
        s.cursorRow = CursorRow();
        s.cursorCol = CursorCol();
        shots.push_back(s);
        return ScriptedKeys::ReadCode();
    }
};

// A whole run in a fresh current directory: the window, the questions, the record written.
class SetupRunTest : public ::testing::Test {
  protected:
    // A directory named by process id serves as the current directory. QSPOOL and XDG_CONFIG_HOME
    // point at an empty subdirectory, so the config search finds nothing.
    void SetUp() override {
        previous = std::filesystem::current_path();
        work =
            std::filesystem::temp_directory_path() / ("qssetup-unit-" + std::to_string(getpid()));
        std::filesystem::create_directories(work / "empty");
        std::filesystem::current_path(work);
        // The search then looks in an empty directory instead of the root.
        setenv("QSPOOL", (work / "empty").c_str(), 1);
        // And not in the user's own per-user place.
        setenv("XDG_CONFIG_HOME", (work / "empty").c_str(), 1);
        SetKeySource(&keys);
    }
    // The old directory is made current again before the work directory is removed.
    void TearDown() override {
        unsetenv("QSPOOL");
        unsetenv("XDG_CONFIG_HOME");
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(work);
    }

    // Reads the written record as raw bytes.
    std::string ReadConfig() {
        std::ifstream in(work / "QSCONFIG.CFG", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    FakePlatform fake;
    SnapshotKeys keys;
    std::filesystem::path previous, work;
};

// The pushed keys make 21 reads: seven Enters for the flags; then 300, Enter, 120, Enter, Enter,
// 5, Enter, Enter, which is 12; then x and Y. Each read takes one snapshot.
TEST_F(SetupRunTest, DrawsTheWindowAndWritesTheAnswers) {
    ScreenWrite(25, 1, 7, "user screen");
    SetCursorPos(25, 12);
    keys.PushText("\r\r\r\r\r\r\r");     // every flag kept
    keys.PushText("300\r120\r\r5\r\r");  // 300 refused, 120; CPS kept; margin 5; width kept
    keys.PushText("xY");                 // the save question ignores x

    EXPECT_EQ(RunSetup(), 0);

    ASSERT_EQ(keys.shots.size(), 21u);
    const SnapshotKeys::Snapshot& first = keys.shots.front();
    EXPECT_EQ(first.Find(3, "A Quillon v4.0 Utility"), 30);
    const int title = first.Find(6, " Quillon User Configuration Utility v1.0 ");
    ASSERT_GT(title, 0);
    EXPECT_EQ(first.At(6, title).attr, 79);
    EXPECT_EQ(first.At(6, 5).attr, 9);
    // "None found" here comes from the empty search directories set up in SetUp.
    EXPECT_EQ(first.Find(7, "Using Config File: None found - Building a new one."), 7);
    EXPECT_EQ(first.At(7, 25).attr, 7);
    EXPECT_EQ(first.At(7, 26).attr, 14);
    EXPECT_EQ(first.Find(10, "Enable the print sensor [Y] ? "), 10);
    EXPECT_EQ(first.At(10, 35).attr, 14);
    EXPECT_TRUE(first.cursorVisible);
    EXPECT_EQ(first.cursorRow, 10);
    // The 30-character prompt starts at column 10, so the cursor waits at 40. Column 35 is the Y
    // inside the brackets, which is shown in attribute 14.
    EXPECT_EQ(first.cursorCol, 40);

    const SnapshotKeys::Snapshot& last = keys.shots.back();
    EXPECT_EQ(last.Find(12, "Save initial screen & restore when done [N] ? N"), 10);
    EXPECT_EQ(last.Find(17, "Set default page length to [63] (25-200) ? 120"), 10);
    EXPECT_EQ(last.Find(18, "Enter your printers' speed in CPS [160] (60-1000) ? 160"), 10);
    EXPECT_EQ(last.Find(20, "Enter default page width [80] (70-255) ? 80"), 10);
    const int question = last.Find(23, " Save new values ? (Y/N) ");
    ASSERT_GT(question, 0);
    EXPECT_EQ(last.At(23, question).attr, 47);
    EXPECT_FALSE(last.cursorVisible);

    // Little-endian values: page length 120 at offsets 3 and 4, CPS 160 kept at 5 and 6, margin 5
    // at 11 and 12, and width 80 kept at 13 and 14.
    const std::array<uint8_t, 15> expected = {1, 0, 0, 120, 0, 160, 0, 0, 0, 0, 0, 5, 0, 80, 0};
    EXPECT_EQ(ReadConfig(), std::string(expected.begin(), expected.end()));
    // The 1500 ms is the same pause as when no config file is found; the extra 2000 ms comes only
    // with saving, as the run that answers N shows.
    EXPECT_EQ(fake.clock.SleptMs, 1500 + 2000);

    // The user's screen and cursor are back.
    EXPECT_EQ(CellText(25, 1, 11), "user screen");
    // The 22 cells where "A Quillon v4.0 Utility" stood are blank again.
    EXPECT_EQ(CellText(3, 30, 22), std::string(22, ' '));
    EXPECT_EQ(OpenWindowCount(), 0);
    EXPECT_TRUE(CursorVisible());
    EXPECT_EQ(CursorRow(), 25);
    EXPECT_EQ(CursorCol(), 12);
}

// Eleven Enters keep the seven flags and the four numbers; N then declines the save, so no file is
// written and only the 1500 ms pause occurs.
TEST_F(SetupRunTest, AnswerNWritesNothing) {
    keys.PushText("\r\r\r\r\r\r\r\r\r\r\rN");
    EXPECT_EQ(RunSetup(), 0);
    EXPECT_FALSE(std::filesystem::exists(work / "QSCONFIG.CFG"));
    EXPECT_EQ(fake.clock.SleptMs, 1500);
}

}  // namespace
