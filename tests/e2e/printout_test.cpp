// What reaches the printer file, end to end: copies of every document, no blank sheet after a
// document's own last form feed, and no printer file at all from a run that prints nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace {

// One copy as the printer gets it: CR LF line ends, then the copy's closing form feed.
std::string Copy(const std::string& line) {
    return line + "\r\n\f\r\n";
}

std::string Times(const std::string& text, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += text;
    return out;
}

class PrintoutTest : public ::testing::Test {
  protected:
    PrintoutTest() {
        dir.Write("QSCONFIG.CFG", ConfigRecordBytes({}));
        options.cwd = dir.path();
        options.env["QSPOOL_LPT1"] = dir.File("out.prn");
    }
    std::string Print(const std::vector<std::string>& args) {
        options.args = args;
        TerminalSession s(QSPOOL_BIN, options);
        EXPECT_TRUE(s.WaitForExit()) << DescribeScreen(s);
        EXPECT_EQ(s.ExitCode(), 0) << DescribeScreen(s);
        return dir.Read("out.prn");
    }
    TempDir dir;
    RunOptions options;
};

TEST_F(PrintoutTest, CopiesHoldForEveryDocumentQueuedAfterThem) {
    dir.Write("a.txt", "alpha\n");
    dir.Write("b.txt", "beta\n");
    EXPECT_EQ(Print({"/CO:3", "a.txt", "b.txt"}), Times(Copy("alpha"), 3) + Times(Copy("beta"), 3));
}

// A work file's switches come before that line's documents, and hold on for later lines.
TEST_F(PrintoutTest, AWorkFileLinesCopiesApplyToItsDocuments) {
    dir.Write("a.txt", "alpha\n");
    dir.Write("b.txt", "beta\n");
    dir.Write("c.txt", "gamma\n");
    dir.Write("jobs", "a.txt\nb.txt /CO:3\n/CO:2 c.txt\n");
    EXPECT_EQ(Print({"/WF:" + dir.File("jobs")}),
              Copy("alpha") + Times(Copy("beta"), 3) + Times(Copy("gamma"), 2));
}

// `pr -f` ends each page with a form feed: the copy's closing one would eject an empty sheet.
TEST_F(PrintoutTest, ADocumentEndingInAFormFeedGetsNoSecondOne) {
    dir.Write("report.txt", "page one\n\fpage two\n\f");
    dir.Write("plain.txt", "text\n");
    std::string report = "page one\r\n\fpage two\r\n\f\r\n";
    EXPECT_EQ(Print({"/CO:2", "report.txt", "plain.txt"}),
              report + report + Times(Copy("text"), 2));
}

TEST_F(PrintoutTest, ARunThatPrintsNothingCreatesNoPrinterFile) {
    options.env.erase("QSPOOL_LPT1");  // LPT1.PRN in the current directory
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string input;
    } cases[] = {
        {"built-in values", {"/DM"}, ""},
        {"usage", {"/H"}, " "},
        {"sensor test", {"/ST"}, " "},
        {"empty queue", {}, ""},
        {"a name matching nothing", {"nothing*.txt"}, ""},
    };
    for (const auto& c : cases) {
        options.args = c.args;
        options.input = c.input;
        ConsoleResult result = RunConsoleProgram(QSPOOL_BIN, options);
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            left.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(left, std::vector<std::string>{"QSCONFIG.CFG"}) << c.name << result.output;
    }
    // The sensor test found the file's directory writable: the printer reads on-line.
    options.args = {"/ST"};
    options.input = " ";
    EXPECT_NE(RunConsoleProgram(QSPOOL_BIN, options).output.find("to be on-line"),
              std::string::npos);
}

}  // namespace
