// Terminals that cannot show the screen, and qssetup with no terminal at all: a message on
// standard error and exit status 1, never a blind run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "e2e/harness.h"

namespace {

// The harness's environment without TERM, or with TERM as given.
RunOptions WithTerm(const TempDir& dir, std::optional<std::string> term) {
    RunOptions options;
    options.cwd = dir.path();
    options.exactEnv = true;
    options.env["PATH"] = "/usr/local/bin:/usr/bin:/bin";
    options.env["LANG"] = "C.UTF-8";
    options.env["QSPOOL_LPT1"] = dir.File("out.prn");
    if (term) options.env["TERM"] = *term;
    return options;
}

TEST(TerminalTypesTest, TerminalThatCannotShowTheScreenEndsWithAMessage) {
    struct Case {
        std::optional<std::string> term;
        const char* why;
    };
    const Case cases[] = {
        {std::nullopt, "TERM is not set"},
        {"", "TERM is not set"},
        {"nosuchterminal", "the terminal type \"nosuchterminal\" is unknown here"},
        {"dumb", "the terminal type \"dumb\" cannot place the cursor"},
    };
    for (const char* program : {QSPOOL_BIN, QSSETUP_BIN}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(program) + " TERM=" + c.term.value_or("(unset)"));
            TempDir dir;
            dir.Write("QSCONFIG.CFG", ConfigRecordBytes({.sensor = 0}));
            dir.Write("DOC.TXT", "a line\r\n");
            RunOptions options = WithTerm(dir, c.term);
            options.args = {"DOC.TXT"};
            TerminalSession s(program, options);
            ASSERT_TRUE(s.WaitForExit()) << DescribeScreen(s);
            EXPECT_EQ(s.ExitCode(), 1) << DescribeScreen(s);
            EXPECT_NE(s.RawOutput().find("cannot show its 80-column screen: " + std::string(c.why)),
                      std::string::npos)
                << DescribeScreen(s);
            EXPECT_EQ(s.RawOutput().find("\x1b[?1049h"), std::string::npos);
            EXPECT_TRUE(s.LineModesOn());
            EXPECT_EQ(dir.Read("out.prn"), "");
        }
    }
}

// Whether this machine's terminfo knows the type (ncurses looks in its system directories
// whatever TERMINFO says, so a type cannot be hidden from it).
bool TerminfoKnows(const std::string& term) {
    return std::system(("infocmp " + term + " >/dev/null 2>&1").c_str()) == 0;
}

// An xterm-like emulator whose entry is missing is drawn as xterm-256color, with one line on
// standard error; both programs take the screen.
TEST(TerminalTypesTest, XtermLikeEmulatorWithoutItsEntryRunsAsXterm256color) {
    int checked = 0;
    for (const char* term : {"xterm-kitty", "wezterm", "foot-extra", "xterm-qspool-absent"}) {
        SCOPED_TRACE(term);
        if (TerminfoKnows(term)) continue;  // installed here: its own entry is used
        ++checked;
        for (const char* program : {QSPOOL_BIN, QSSETUP_BIN}) {
            SCOPED_TRACE(program);
            TempDir dir;
            dir.Write("QSCONFIG.CFG", ConfigRecordBytes({.sensor = 0}));
            dir.Write("DOC.TXT", "a line\r\n");
            RunOptions options = WithTerm(dir, term);
            options.args = {"DOC.TXT"};
            options.stderrFile = dir.File("errors");
            TerminalSession s(program, options);
            if (program == std::string(QSSETUP_BIN)) {
                ASSERT_TRUE(s.WaitForText("Enable the print sensor [")) << DescribeScreen(s);
                s.SendText(std::string(11, '\r') + "n");
            }
            ASSERT_TRUE(s.WaitForExit()) << DescribeScreen(s);
            EXPECT_EQ(s.ExitCode(), 0) << dir.Read("errors");
            EXPECT_NE(s.RawOutput().find("\x1b[?1049h"), std::string::npos);
            EXPECT_TRUE(s.LineModesOn());
            const std::string name = std::filesystem::path(program).filename().string();
            EXPECT_EQ(dir.Read("errors"), name + ": the terminal type \"" + term +
                                              "\" is unknown here; using xterm-256color\n");
            if (program == std::string(QSPOOL_BIN)) {
                EXPECT_EQ(dir.Read("out.prn"), "a line\r\n\f\r\n");
            }
        }
    }
    EXPECT_GT(checked, 0);
}

TEST(TerminalTypesTest, SetupWithoutATerminalSaysSoAndEnds) {
    TempDir dir;
    RunOptions options;
    options.cwd = dir.path();
    ConsoleResult result = RunConsoleProgram(QSSETUP_BIN, options, 3000);
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_EQ(result.output,
              "qssetup: needs a terminal to ask its questions; run it in a "
              "terminal window.\n");
    EXPECT_EQ(dir.Read("QSCONFIG.CFG"), "");
}

}  // namespace
