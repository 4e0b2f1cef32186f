// The kit and renderer in a real terminal: cells, colours, keys, and the terminal given back.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace {

class KitTerminalTest : public ::testing::Test {
  protected:
    // Starts the demo and waits until its windows are drawn.
    void Start(std::vector<std::string> args = {}) {
        RunOptions options;
        options.args = std::move(args);
        session_ = std::make_unique<TerminalSession>(KIT_DEMO_BIN, options);
        ASSERT_TRUE(session_->WaitForText("Keys:")) << DescribeScreen(*session_);
        ASSERT_TRUE(session_->AltScreenActive());
    }
    TerminalSession& s() { return *session_; }
    std::unique_ptr<TerminalSession> session_;
};

TEST_F(KitTerminalTest, WindowsShowWithTheirGlyphsAndColours) {
    Start();
    EXPECT_EQ(s().RowText(1).substr(0, 44), std::string(36, ' ') + "Kit demo");
    EXPECT_TRUE(s().RowText(2).starts_with("╒═══════")) << DescribeScreen(s());
    EXPECT_TRUE(s().RowText(4).starts_with("├───────")) << DescribeScreen(s());
    EXPECT_EQ(s().CellChar(14, 10), U'╔');
    EXPECT_EQ(s().CellChar(14, 49), U'╗');
    EXPECT_NE(s().RowText(14).find("═ Demo ═"), std::string::npos) << DescribeScreen(s());
    EXPECT_NE(s().RowText(15).find("║é ☺ ■ glyphs"), std::string::npos) << DescribeScreen(s());

    struct Case {
        int row, col, attr;
    };
    const Case cases[] = {
        {1, 37, 15},   // bright white on black
        {2, 1, 3},     // frame in cyan
        {5, 4, 143},   // blinking bright white
        {5, 20, 14},   // yellow
        {5, 30, 31},   // bright white on blue
        {5, 50, 116},  // red on light grey
        {15, 11, 79},  // bright white on red
        {14, 10, 15},  // frame
        {1, 1, 7},     // the cleared base screen
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s().CellAttr(c.row, c.col), c.attr) << "row " << c.row << " col " << c.col;
    }
    // The top window is plain: its cursor shows where the program put it.
    EXPECT_TRUE(s().WaitFor([&] { return s().CursorVisible(); }));
    EXPECT_EQ(s().CursorRow(), 18);
    EXPECT_EQ(s().CursorCol(), 13);
}

TEST_F(KitTerminalTest, KeysArriveAsPcCodes) {
    Start();
    struct Case {
        const char* name;
        std::function<void(TerminalSession&)> send;
        const char* codes;
    };
    const Case cases[] = {
        {"F1", [](TerminalSession& t) { t.SendKey(Key::F1); }, " 0 59"},
        {"Up", [](TerminalSession& t) { t.SendKey(Key::Up); }, " 0 72"},
        {"PgDn", [](TerminalSession& t) { t.SendKey(Key::PgDn); }, " 0 81"},
        {"Home", [](TerminalSession& t) { t.SendKey(Key::Home); }, " 0 71"},
        {"End", [](TerminalSession& t) { t.SendKey(Key::End); }, " 0 79"},
        {"Esc", [](TerminalSession& t) { t.SendKey(Key::Esc); }, " 27"},
        {"Enter", [](TerminalSession& t) { t.SendKey(Key::Enter); }, " 13"},
        {"Backspace", [](TerminalSession& t) { t.SendKey(Key::Backspace); }, " 8"},
        {"Ctrl-A", [](TerminalSession& t) { t.SendText("\x01"); }, " 1"},
        {"Ctrl-J", [](TerminalSession& t) { t.SendText("\n"); }, " 10"},
        {"e acute", [](TerminalSession& t) { t.SendText("é"); }, " 130"},
        {"double corner, a character", [](TerminalSession& t) { t.SendText("╚"); }, " 200"},
        {"no code page byte, then a", [](TerminalSession& t) { t.SendText("€a"); }, " 97"},
    };
    std::string expected = "Keys:";
    for (const Case& c : cases) {
        c.send(s());
        expected += c.codes;
        EXPECT_TRUE(s().WaitFor([&] { return s().RowText(24).starts_with(expected + " "); }, 5000))
            << c.name << "\n"
            << DescribeScreen(s());
    }
}

TEST_F(KitTerminalTest, ResizeRedrawsWhileAKeyIsAwaited) {
    Start();
    // The demo waits for a key with its cursor at row 18, column 13. An 80 x 24 terminal shows
    // rows 2 to 25; a smaller one a notice in its middle; a bigger one the screen at its top left.
    struct Case {
        int rows, cols;
        bool notice;
        int skip;  // grid rows left out at the top
    };
    const Case cases[] = {{15, 60, true, 0}, {20, 40, true, 0},  {23, 80, true, 0},
                          {24, 79, true, 0}, {24, 80, false, 1}, {30, 100, false, 0},
                          {25, 80, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.cols));
        s().Resize(c.rows, c.cols);
        if (c.notice) {
            // On one line in the middle row where it fits, else ending there.
            const std::string size =
                "this terminal is " + std::to_string(c.cols) + " × " + std::to_string(c.rows);
            ASSERT_TRUE(s().WaitFor([&] {
                std::string middle = s().RowText(c.rows / 2 + 1);
                std::string above = s().RowText(c.rows / 2);
                return middle.find(size) != std::string::npos &&
                       (middle + above).find("kit_demo needs 80 × 24;") != std::string::npos &&
                       !s().CursorVisible();
            })) << DescribeScreen(s());
            continue;
        }
        bool drawn = s().WaitFor([&] {
            return s().RowText(2 - c.skip).starts_with("╒══") &&
                   s().CellChar(14 - c.skip, 10) == U'╔' && s().CursorVisible() &&
                   s().CursorRow() == 18 - c.skip && s().CursorCol() == 13;
        });
        EXPECT_TRUE(drawn) << DescribeScreen(s());
        // Beyond the 80 x 25 screen the terminal stays blank.
        for (int row = 1; row <= c.rows; ++row) {
            for (int col = 81; col <= c.cols; ++col) EXPECT_EQ(s().CellChar(row, col), U' ');
        }
        for (int row = 26; row <= c.rows; ++row) {
            EXPECT_EQ(s().RowText(row).find_first_not_of(' '), std::string::npos) << row;
        }
    }
    s().SendText("a");
    EXPECT_TRUE(s().WaitFor([&] { return s().RowText(24).starts_with("Keys: 97 "); }))
        << DescribeScreen(s());
}

TEST_F(KitTerminalTest, AbsurdTerminalSizeIsClampedAndTheScreenStaysUsable) {
    Start();
    s().ClaimSize(65535, 65535);
    s().SendText("a");
    ASSERT_TRUE(s().WaitFor([&] { return s().RowText(24).starts_with("Keys: 97 "); }))
        << DescribeScreen(s());
    s().Resize(25, 80);
    EXPECT_TRUE(s().WaitFor([&] { return s().RowText(2).starts_with("╒══"); }))
        << DescribeScreen(s());
    s().SendText("q");
    ASSERT_TRUE(s().WaitForExit());
    EXPECT_EQ(s().ExitCode(), 0);
}

TEST(ConsoleStageKeyTest, ReadRawAndTheTerminalModesComeBack) {
    struct Case {
        const char* name;
        const char* typed;
        const char* shown;  // nullptr: the program ends by the key's signal
        int exitCode;
    };
    const Case cases[] = {
        {"Enter", "\r", "key 13", 0},
        {"letter", "a", "key 97", 0},
        {"Ctrl-C", "\x03", nullptr, 128 + SIGINT},
    };
    for (const Case& c : cases) {
        RunOptions options;
        options.args = {"wait"};
        TerminalSession t(KIT_DEMO_BIN, options);
        ASSERT_TRUE(t.WaitForText("Press a key")) << c.name << "\n" << DescribeScreen(t);
        // Type only once the key read has the terminal.
        bool raw = t.WaitFor([&] { return !t.LineModesOn(); }, 0);
        for (int tries = 0; !raw && tries < 1000; ++tries) {
            t.WaitFor([] { return false; }, 5);
            raw = !t.LineModesOn();
        }
        ASSERT_TRUE(raw) << c.name;
        t.SendText(c.typed);
        if (c.shown != nullptr) {
            // The line goes by before the windows cover it.
            EXPECT_TRUE(t.WaitForText("Keys:")) << c.name << "\n" << DescribeScreen(t);
            EXPECT_NE(t.RawOutput().find(c.shown), std::string::npos) << c.name;
            t.SendText("q");
        }
        ASSERT_TRUE(t.WaitForExit()) << c.name;
        EXPECT_EQ(t.ExitCode(), c.exitCode) << c.name;
        EXPECT_TRUE(t.LineModesOn()) << c.name;
    }
}

TEST_F(KitTerminalTest, EndingWithSavedScreenGivesBackTheUsersScreen) {
    Start();
    s().SendText("q");
    ASSERT_TRUE(s().WaitForExit());
    EXPECT_EQ(s().ExitCode(), 0);
    EXPECT_FALSE(s().AltScreenActive());
    EXPECT_TRUE(s().CursorVisible());
    // The console stage's line is back, the cursor below it where it was.
    EXPECT_EQ(s().RowText(1).substr(0, 13), "console stage") << DescribeScreen(s());
    EXPECT_EQ(s().CursorRow(), 2);
    EXPECT_EQ(s().CursorCol(), 1);
}

TEST_F(KitTerminalTest, EndingWithoutSavedScreenLeavesItClearedAndTheCursorHome) {
    Start({"clear"});
    s().SendText("q");
    ASSERT_TRUE(s().WaitForExit());
    EXPECT_EQ(s().ExitCode(), 0);
    EXPECT_FALSE(s().AltScreenActive());
    EXPECT_TRUE(s().CursorVisible());
    EXPECT_EQ(s().ScreenText().find_first_not_of(" \n"), std::string::npos) << DescribeScreen(s());
    EXPECT_EQ(s().CursorRow(), 1);
    EXPECT_EQ(s().CursorCol(), 1);
}

TEST_F(KitTerminalTest, SigtermRestoresTheTerminal) {
    Start();
    s().SendText("h");  // the demo hides its cursor, so the restore has something to undo
    ASSERT_TRUE(s().WaitFor([&] { return !s().CursorVisible(); })) << DescribeScreen(s());
    s().Signal(SIGTERM);
    ASSERT_TRUE(s().WaitForExit());
    EXPECT_EQ(s().ExitCode(), 128 + SIGTERM);
    EXPECT_FALSE(s().AltScreenActive());
    EXPECT_TRUE(s().CursorVisible());
    EXPECT_EQ(s().RowText(1).substr(0, 13), "console stage") << DescribeScreen(s());
}

TEST_F(KitTerminalTest, TooManyWindowsEndsWithTheMessageAfterTheTerminalIsBack) {
    RunOptions options;
    options.args = {"overflow"};
    TerminalSession t(KIT_DEMO_BIN, options);
    ASSERT_TRUE(t.WaitForExit());
    EXPECT_EQ(t.ExitCode(), 0);
    EXPECT_FALSE(t.AltScreenActive());
    EXPECT_TRUE(t.CursorVisible());
    EXPECT_NE(t.ScreenText().find("Too many windows open"), std::string::npos) << DescribeScreen(t);
    EXPECT_NE(t.RawOutput().find("\x1b[?1049h"), std::string::npos);  // it was on the alt screen
}

}  // namespace
