// Standard input as a document: piped or redirected into qspool, or named "-", spooled to a
// temporary file shown as "(stdin)" that every way out removes, keys read from the terminal;
// and the closing summary line.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "e2e/harness.h"

namespace {

std::string Lines(const std::string& prefix, int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += prefix + std::to_string(i) + "\n";
    return text;
}

// LF line ends reach the printer as CR LF.
std::string Printed(const std::string& prefix, int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += prefix + std::to_string(i) + "\r\n";
    return text;
}

// The run's printer, its configuration, a private TMPDIR to watch for the spooled copy.
class StandardInputTest : public ::testing::Test {
  protected:
    StandardInputTest() {
        dir.Write("QSCONFIG.CFG", ConfigRecordBytes({}));
        options.cwd = dir.path();
        options.env["QSPOOL_LPT1"] = dir.File("out.prn");
        options.env["TMPDIR"] = tmp.path();
    }
    void OffLine() {
        dir.Write("panel", "8\n");
        options.env["QSPOOL_LPT1_STATUS"] = dir.File("panel");
    }
    bool SpooledCopyExists() const {
        for (const auto& entry : std::filesystem::directory_iterator(tmp.path())) {
            if (std::filesystem::exists(entry.path() / "(stdin)")) return true;
        }
        return false;
    }
    bool TmpEmpty() const { return std::filesystem::is_empty(tmp.path()); }
    // What the program wrote after it last left the alternate screen.
    static std::string AfterScreen(const TerminalSession& s) {
        const std::string& raw = s.RawOutput();
        size_t left = raw.rfind("\x1b[?1049l");
        return left == std::string::npos ? std::string() : raw.substr(left);
    }

    TempDir dir;
    TempDir tmp;
    RunOptions options;
};

TEST_F(StandardInputTest, APipeIsPrintedAsStdinWithKeysFromTheTerminal) {
    OffLine();
    options.stdinPipe = Lines("piped ", 5);
    TerminalSession s(QSPOOL_BIN, options);

    // The off-line printer holds the run with the copy on disk and the name on screen.
    ASSERT_TRUE(s.WaitForText("Printer ERROR")) << DescribeScreen(s);
    EXPECT_NE(s.ScreenText().find("(stdin)"), std::string::npos) << DescribeScreen(s);
    EXPECT_TRUE(SpooledCopyExists());
    // A key typed on the terminal steers the run although standard input was the pipe.
    s.SendText("s");
    ASSERT_TRUE(s.WaitForExit()) << DescribeScreen(s);
    EXPECT_EQ(s.ExitCode(), 0);
    EXPECT_EQ(dir.Read("out.prn"), Printed("piped ", 5) + "\f\r\n");
    EXPECT_TRUE(TmpEmpty());
    EXPECT_NE(AfterScreen(s).find("qspool: 1 document, 1 page to " + dir.File("out.prn") + "\r\n"),
              std::string::npos)
        << AfterScreen(s);
}

TEST_F(StandardInputTest, DashReadsARedirectedFileAmongOtherDocuments) {
    dir.Write("notes.txt", Lines("note ", 3));
    dir.Write("A.TXT", Lines("a ", 2));
    options.stdinFile = dir.File("notes.txt");
    options.args = {"/CO:2", "-", "A.TXT"};
    TerminalSession s(QSPOOL_BIN, options);
    ASSERT_TRUE(s.WaitForExit()) << DescribeScreen(s);
    EXPECT_EQ(s.ExitCode(), 0);
    std::string copy = Printed("note ", 3) + "\f\r\n";
    std::string other = Printed("a ", 2) + "\f\r\n";
    EXPECT_EQ(dir.Read("out.prn"), copy + copy + other + other);
    EXPECT_TRUE(TmpEmpty());
    EXPECT_NE(AfterScreen(s).find("qspool: 2 documents, 4 pages to "), std::string::npos)
        << AfterScreen(s);
}

// Only a pipe or a file with something in it is a document when none is named.
TEST_F(StandardInputTest, EmptyOrTerminalInputIsNoDocument) {
    options.stdinPipe = "";
    TerminalSession piped(QSPOOL_BIN, options);
    ASSERT_TRUE(piped.WaitForExit()) << DescribeScreen(piped);
    EXPECT_EQ(piped.ExitCode(), 1);
    EXPECT_NE(piped.ScreenText().find("No documents found to print !"), std::string::npos);

    options.stdinPipe.reset();
    TerminalSession typed(QSPOOL_BIN, options);
    ASSERT_TRUE(typed.WaitForExit()) << DescribeScreen(typed);
    EXPECT_EQ(typed.ExitCode(), 1);
    EXPECT_TRUE(TmpEmpty());
    EXPECT_EQ(dir.Read("out.prn"), "");
}

TEST_F(StandardInputTest, TheCopyIsRemovedWhenTheRunIsQuit) {
    // Slow scrolling to the screen only: the run is still on its first lines when Q comes.
    options.args = {"/OS"};
    options.stdinPipe = Lines("line ", 2000);
    TerminalSession s(QSPOOL_BIN, options);
    ASSERT_TRUE(s.WaitForText("line 2")) << DescribeScreen(s);
    EXPECT_TRUE(SpooledCopyExists());
    s.SendText("q");
    ASSERT_TRUE(s.WaitForText("Are you SURE you want to quit ? (Y/N)")) << DescribeScreen(s);
    s.SendText("y");
    ASSERT_TRUE(s.WaitForExit()) << DescribeScreen(s);
    EXPECT_EQ(s.ExitCode(), 0);
    EXPECT_TRUE(TmpEmpty());
    EXPECT_NE(
        AfterScreen(s).find(
            "qspool: 0 documents shown on the screen only, nothing printed; 1 not printed\r\n"),
        std::string::npos)
        << AfterScreen(s);
}

TEST_F(StandardInputTest, TheCopyIsRemovedOnAFatalErrorWithTheErrorOnStandardError) {
    OffLine();
    dir.Write("B.TXT", Lines("b ", 2));
    options.args = {"-", "B.TXT"};
    options.stdinPipe = Lines("piped ", 2);
    options.stderrFile = dir.File("errors");
    TerminalSession s(QSPOOL_BIN, options);
    ASSERT_TRUE(s.WaitForText("Printer ERROR")) << DescribeScreen(s);
    std::remove(dir.File("B.TXT").c_str());
    s.SendText("s");
    ASSERT_TRUE(s.WaitForExit()) << DescribeScreen(s);
    EXPECT_EQ(s.ExitCode(), 2);
    EXPECT_TRUE(TmpEmpty());
    std::string errors = dir.Read("errors");
    EXPECT_EQ(errors.rfind("ERROR: 2 - File not found (", 0), 0u) << errors;
    EXPECT_NE(errors.find("B.TXT). qspool halted.\n"), std::string::npos) << errors;
    EXPECT_EQ(s.ScreenText().find("halted"), std::string::npos) << DescribeScreen(s);
    EXPECT_NE(AfterScreen(s).find("qspool: 1 document, 1 page to " + dir.File("out.prn") +
                                  "; 1 not printed\r\n"),
              std::string::npos)
        << AfterScreen(s);
}

TEST_F(StandardInputTest, TheCopyIsRemovedOnSigterm) {
    options.args = {"/OS"};
    options.stdinPipe = Lines("line ", 2000);
    TerminalSession s(QSPOOL_BIN, options);
    ASSERT_TRUE(s.WaitForText("line 2")) << DescribeScreen(s);
    EXPECT_TRUE(SpooledCopyExists());
    s.Signal(SIGTERM);
    ASSERT_TRUE(s.WaitForExit()) << DescribeScreen(s);
    EXPECT_EQ(s.ExitCode(), 128 + SIGTERM);
    EXPECT_FALSE(s.AltScreenActive());
    EXPECT_TRUE(TmpEmpty());
}

// An endless input, as `dmesg -w` gives: a line every 10 ms for as long as it is read.
constexpr char kEndlessInput[] = "trap : INT; while :; do echo line; sleep 0.01; done | \"$0\"";

TEST_F(StandardInputTest, AnEndlessInputShowsItsProgressAndCtrlCAsksWhetherToPrintIt) {
    for (char answer : {'n', 'y'}) {
        SCOPED_TRACE(answer);
        options.args = {"-c", kEndlessInput, QSPOOL_BIN};
        TerminalSession s("/bin/sh", options);
        ASSERT_TRUE(s.WaitForText("qspool: reading standard input: ")) << DescribeScreen(s);
        s.SendText("\x03");
        ASSERT_TRUE(s.WaitForText("Print what was read ? (Y/N)")) << DescribeScreen(s);
        s.SendText(std::string(1, answer));
        ASSERT_TRUE(s.WaitForExit()) << DescribeScreen(s);
        EXPECT_TRUE(TmpEmpty());
        if (answer == 'n') {
            EXPECT_EQ(s.ExitCode(), 130);
            EXPECT_EQ(dir.Read("out.prn"), "");
        } else {
            EXPECT_EQ(s.ExitCode(), 0);
            std::string printed = dir.Read("out.prn");
            EXPECT_TRUE(printed.starts_with("line\r\nline\r\n")) << printed.substr(0, 40);
            EXPECT_NE(AfterScreen(s).find("qspool: 1 document, "), std::string::npos)
                << AfterScreen(s);
        }
    }
}

// The copy stops while its file system still has room, here a 4 MB file system of its own.
TEST_F(StandardInputTest, AnEndlessInputStopsBeforeItsFileSystemIsFull) {
    RunOptions run;
    run.cwd = dir.path();
    run.env["QSPOOL_LPT1"] = dir.File("out.prn");
    run.separateErrors = true;
    run.args = {"-c",
                "mount -t tmpfs -o size=4m tmpfs \"$1\" || exit 99; yes | TMPDIR=\"$1\" \"$0\"; "
                "status=$?; df -k \"$1\" | tail -1; exit $status",
                QSPOOL_BIN, tmp.path()};
    run.args.insert(run.args.begin(), {"-rm", "/bin/sh"});
    ConsoleResult result = RunConsoleProgram("/usr/bin/unshare", run);
    if (result.exitCode == 99 || result.errors.starts_with("unshare:")) {
        GTEST_SKIP() << "no private tmpfs here: " << result.errors;
    }
    EXPECT_EQ(result.exitCode, 1) << result.errors;
    EXPECT_NE(result.errors.find("qspool: (stdin): stopped after "), std::string::npos)
        << result.errors;
    EXPECT_NE(result.errors.find(" is nearly full ("), std::string::npos) << result.errors;
    // Used, available: the copy was removed, so the file system is empty again.
    EXPECT_NE(result.output.find(" 0 "), std::string::npos) << result.output;
    EXPECT_EQ(dir.Read("out.prn"), "");
}

}  // namespace
