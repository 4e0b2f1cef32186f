// qssetup in a terminal: the questions, the record it writes and where, and its failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "e2e/harness.h"

namespace {

// The built-in values with the screen saved off, as the utility starts without a file.
const std::string kSetupDefaults = Bytes({1, 0, 0, 63, 0, 160, 0, 0, 0, 0, 0, 0, 0, 80, 0});
// Sensor off, duplicates, screen saved, page length 250 (beyond what the question accepts),
// 600 CPS, page numbers, headers, stamp, no edge watch, margin 10, width 132.
const std::string kOlderFile = Bytes({0, 1, 1, 250, 0, 88, 2, 1, 1, 1, 0, 10, 0, 132, 0});

RunOptions Options(const TempDir& cwd, const TempDir& qspoolDir) {
    RunOptions options;
    options.cwd = cwd.path();
    options.env["QSPOOL"] = qspoolDir.path();
    return options;
}

// Enter on all seven yes/no and four number questions.
const std::string kKeepEverything(11, '\r');

// Keys typed before the terminal is in raw mode would be echoed and see Enter turned into a
// line feed, so every run waits for the first question.
void WaitForFirstQuestion(TerminalSession& session) {
    ASSERT_TRUE(session.WaitForText("Enable the print sensor [")) << DescribeScreen(session);
}

void ExpectEndedCleanly(TerminalSession& session) {
    ASSERT_TRUE(session.WaitForExit()) << DescribeScreen(session);
    EXPECT_EQ(session.ExitCode(), 0);
    EXPECT_FALSE(session.AltScreenActive());
    EXPECT_TRUE(session.CursorVisible());
}

// Only the files named are left in the directory: no temporary file stays behind.
void ExpectOnlyFiles(const TempDir& dir, std::initializer_list<std::string> names) {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        ++count;
        EXPECT_NE(std::find(names.begin(), names.end(), entry.path().filename().string()),
                  names.end())
            << "unexpected " << entry.path();
    }
    EXPECT_EQ(count, names.size());
}

TEST(SetupProgram, WithoutAnyFileEnterEverywhereWritesTheShownDefaults) {
    TempDir cwd, emptyQspoolDir;
    TerminalSession session(QSSETUP_BIN, Options(cwd, emptyQspoolDir));
    ASSERT_TRUE(session.WaitForText("No configuration file found. Loading default values..."))
        << DescribeScreen(session);
    ASSERT_TRUE(session.WaitForText("Using Config File: None found - Building a new one."))
        << DescribeScreen(session);
    EXPECT_TRUE(session.WaitForText("A Quillon v4.0 Utility"));
    EXPECT_TRUE(session.WaitForText("Quillon User Configuration Utility v1.0"));
    WaitForFirstQuestion(session);
    session.SendText(kKeepEverything);
    ASSERT_TRUE(session.WaitForText(" Save new values ? (Y/N) ")) << DescribeScreen(session);
    EXPECT_NE(session.ScreenText().find("Save initial screen & restore when done [N] ? N"),
              std::string::npos)
        << DescribeScreen(session);
    EXPECT_NE(session.ScreenText().find("Set default page length to [63] (25-200) ? 63"),
              std::string::npos);
    session.SendText("y");
    ASSERT_TRUE(session.WaitForText("** Successfull creation of User Config file ! **"))
        << DescribeScreen(session);
    ExpectEndedCleanly(session);
    EXPECT_EQ(cwd.Read("QSCONFIG.CFG"), kSetupDefaults);
    ExpectOnlyFiles(cwd, {"QSCONFIG.CFG"});
}

TEST(SetupProgram, EnterTypedDuringTheStartPauseAnswersTheFirstQuestion) {
    TempDir cwd, emptyQspoolDir;
    TerminalSession session(QSSETUP_BIN, Options(cwd, emptyQspoolDir));
    ASSERT_TRUE(session.WaitForText("No configuration file found. Loading default values..."))
        << DescribeScreen(session);
    // Typed while the terminal still edits lines: Enter arrives as a line feed.
    ASSERT_TRUE(session.LineModesOn());
    session.SendText("\r");
    ASSERT_TRUE(session.WaitForText("Allow duplicate documents in Queue ["))
        << DescribeScreen(session);
    EXPECT_NE(session.ScreenText().find("Enable the print sensor [Y] ? Y"), std::string::npos)
        << DescribeScreen(session);
    session.SendText(std::string(10, '\r') + "n");
    ExpectEndedCleanly(session);
}

TEST(SetupProgram, CtrlCLeavesWithoutWriting) {
    TempDir cwd, emptyQspoolDir;
    TerminalSession session(QSSETUP_BIN, Options(cwd, emptyQspoolDir));
    WaitForFirstQuestion(session);
    session.SendText("\r\r\x03");
    ASSERT_TRUE(session.WaitForExit()) << DescribeScreen(session);
    EXPECT_EQ(session.ExitCode(), 130);
    EXPECT_FALSE(session.AltScreenActive());
    EXPECT_TRUE(session.LineModesOn());
    ExpectOnlyFiles(cwd, {});
}

TEST(SetupProgram, FileFoundThroughQspoolIsProposedAndTheAnswersGoToTheCurrentDirectory) {
    TempDir cwd, qspoolDir;
    qspoolDir.Write("QSCONFIG.CFG", kOlderFile);
    TerminalSession session(QSSETUP_BIN, Options(cwd, qspoolDir));
    ASSERT_TRUE(session.WaitForText("Enable the print sensor [N] ? ")) << DescribeScreen(session);
    session.SendText("y\r\r\r\r\r\r");  // sensor on, the other flags kept
    session.SendText("\r");             // page length 250 kept although above 200
    session.SendText("2000\r900\r");    // 2000 refused, 900 taken
    session.SendText("\r");             // margin 10 kept
    session.SendText("1");              // width: 1 typed and taken back, then 99
    session.SendKey(Key::Backspace);
    session.SendText("99\r");
    ASSERT_TRUE(session.WaitForText(" Save new values ? (Y/N) ")) << DescribeScreen(session);
    EXPECT_NE(session.ScreenText().find("Set default page length to [250] (25-200) ? 250"),
              std::string::npos)
        << DescribeScreen(session);
    session.SendText("Y");
    ExpectEndedCleanly(session);

    const std::string written = Bytes({1, 1, 1, 250, 0, 0x84, 3, 1, 1, 1, 0, 10, 0, 99, 0});
    EXPECT_EQ(cwd.Read("QSCONFIG.CFG"), written);
    EXPECT_EQ(qspoolDir.Read("QSCONFIG.CFG"), kOlderFile);

    // The spooler reads the same values back.
    RunOptions listing = Options(cwd, qspoolDir);
    listing.args = {"/DC"};
    ConsoleResult result = RunConsoleProgram(QSPOOL_BIN, listing);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    for (const char* line : {"Duplicate docs allowed = Yes", "Save initial screen    = Yes",
                             "Source code date/time  = Yes", "Print page numbers     = Yes",
                             "Print page headers     = Yes", "Print sensor on        = Yes",
                             "Watch edge for runoff  = No ", "Page length set to     = 250",
                             "Printer CPS set to     = 900", "Page width set to      = 99",
                             "Left margin set to     = 10"}) {
        EXPECT_NE(result.output.find(line), std::string::npos) << line << "\n" << result.output;
    }
}

// --user writes to ~/.config/qspool/ (XDG_CONFIG_HOME unset), creating both folders for the
// user alone; the next run finds the file there, shows where, and the spooler reads it.
TEST(SetupProgram, UserSwitchWritesThePerUserPlaceAndTheNextRunFindsIt) {
    TempDir cwd, home, emptyQspoolDir;
    RunOptions options = Options(cwd, emptyQspoolDir);
    options.args = {"--user"};
    options.env["HOME"] = home.path();
    options.env["XDG_CONFIG_HOME"] = "";
    {
        TerminalSession session(QSSETUP_BIN, options);
        WaitForFirstQuestion(session);
        session.SendText(kKeepEverything);
        ASSERT_TRUE(session.WaitForText(" Save new values ? (Y/N) ")) << DescribeScreen(session);
        session.SendText("y");
        ASSERT_TRUE(session.WaitForText("** Successfull creation of User Config file ! **"))
            << DescribeScreen(session);
        ExpectEndedCleanly(session);
    }
    EXPECT_EQ(home.Read(".config/qspool/QSCONFIG.CFG"), kSetupDefaults);
    ExpectOnlyFiles(cwd, {});
    for (const char* dir : {".config", ".config/qspool"}) {
        EXPECT_EQ(std::filesystem::status(home.File(dir)).permissions(),
                  std::filesystem::perms::owner_all)
            << dir;
    }

    {
        TerminalSession session(QSSETUP_BIN, options);
        ASSERT_TRUE(session.WaitForText("Using Config File: ~/.config/qspool/"))
            << DescribeScreen(session);
        session.SendText("n" + kKeepEverything.substr(1));  // sensor off, then not saved
        ASSERT_TRUE(session.WaitForText(" Over-write existing config file ? (Y/N) "))
            << DescribeScreen(session);
        session.SendText("n");
        ExpectEndedCleanly(session);
    }
    EXPECT_EQ(home.Read(".config/qspool/QSCONFIG.CFG"), kSetupDefaults);
    ExpectOnlyFiles(cwd, {});

    options.args = {"/DC"};
    ConsoleResult result = RunConsoleProgram(QSPOOL_BIN, options);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("Read from " + home.File(".config/qspool/QSCONFIG.CFG") + "\n"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("Print sensor on        = Yes"), std::string::npos);
}

TEST(SetupProgram, ExistingFileIsKeptOnNAndReplacedOnY) {
    TempDir cwd, emptyQspoolDir;
    cwd.Write("QSCONFIG.CFG", kOlderFile);
    for (char answer : {'N', 'Y'}) {
        SCOPED_TRACE(answer);
        TerminalSession session(QSSETUP_BIN, Options(cwd, emptyQspoolDir));
        WaitForFirstQuestion(session);
        session.SendText("y" + kKeepEverything.substr(1));  // sensor on, the rest kept
        ASSERT_TRUE(session.WaitForText(" Over-write existing config file ? (Y/N) "))
            << DescribeScreen(session);
        session.SendText(std::string(1, answer));
        ExpectEndedCleanly(session);
        std::string expected = kOlderFile;
        if (answer == 'Y') expected[0] = 1;
        EXPECT_EQ(cwd.Read("QSCONFIG.CFG"), expected);
        ExpectOnlyFiles(cwd, {"QSCONFIG.CFG"});
    }
}

TEST(SetupProgram, FailedWriteShowsTheErrorLineAndEndsNormally) {
    TempDir cwd, qspoolDir;
    qspoolDir.Write("QSCONFIG.CFG", kOlderFile);
    // Tests run as root, which ignores permission bits. A directory in the file's place makes
    // the write fail for anyone: a file cannot be renamed over a directory.
    std::filesystem::create_directory(cwd.File("QSCONFIG.CFG"));
    TerminalSession session(QSSETUP_BIN, Options(cwd, qspoolDir));
    WaitForFirstQuestion(session);
    session.SendText(kKeepEverything);
    ASSERT_TRUE(session.WaitForText(" Save new values ? (Y/N) ")) << DescribeScreen(session);
    session.SendText("Y");
    ASSERT_TRUE(session.WaitForText("** ERROR: Unable to create Config file ! **"))
        << DescribeScreen(session);
    EXPECT_EQ(session.ScreenText().find("Successfull"), std::string::npos);
    ExpectEndedCleanly(session);
    EXPECT_TRUE(std::filesystem::is_directory(cwd.File("QSCONFIG.CFG")));
    ExpectOnlyFiles(cwd, {"QSCONFIG.CFG"});
}

TEST(SetupProgram, ShortConfigFileEndsWithCode100) {
    TempDir cwd, emptyQspoolDir;
    cwd.Write("QSCONFIG.CFG", kOlderFile.substr(0, 10));
    TerminalSession session(QSSETUP_BIN, Options(cwd, emptyQspoolDir));
    ASSERT_TRUE(session.WaitForExit()) << DescribeScreen(session);
    EXPECT_EQ(session.ExitCode(), 100) << DescribeScreen(session);
    EXPECT_EQ(cwd.Read("QSCONFIG.CFG"), kOlderFile.substr(0, 10));
}

}  // namespace
