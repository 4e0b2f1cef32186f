// Every example command line of the README and the man pages, run as written in a terminal
// against a file printer: what a user copies from the documentation must work.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace {

std::string ReadSource(const std::string& relative) {
    std::ifstream in(std::string(QS_SOURCE_DIR) + "/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A line runs one of the programs when a command of it (after VAR=value words, and after
// "|", "&&" or ";") is qspool, qssetup or qscheck. "qspool: 3 documents" is output, not a
// command, and a line with "..." is a synopsis.
bool RunsAProgram(const std::string& line) {
    if (line.find("...") != std::string::npos) return false;
    static const std::regex program(
        R"((^|[|;&]\s*)([A-Za-z_][A-Za-z0-9_]*=('[^']*'|\S*)\s+)*(qspool|qssetup|qscheck)(\s|$))");
    return std::regex_search(line, program);
}

// The README's examples: indented code lines, a trailing "# comment" taken off.
std::vector<std::string> ReadmeExamples() {
    std::vector<std::string> commands;
    std::istringstream in(ReadSource("README.md"));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("    ", 0) != 0) continue;
        line = line.substr(4);
        if (size_t comment = line.find("  #"); comment != std::string::npos) {
            line = line.substr(0, comment);
        }
        line = std::regex_replace(line, std::regex(R"(\s+$)"), "");
        if (RunsAProgram(line)) commands.push_back(line);
    }
    return commands;
}

// A man page's examples: the "$ " lines between .EX and .EE, roff escapes undone.
std::vector<std::string> ManPageExamples(const std::string& page) {
    std::vector<std::string> commands;
    std::istringstream in(ReadSource("man/" + page));
    bool inExample = false;
    for (std::string line; std::getline(in, line);) {
        if (line == ".EX") inExample = true;
        if (line == ".EE") inExample = false;
        if (!inExample || line.rfind("$ ", 0) != 0) continue;
        line = line.substr(2);
        for (const auto& [escape, text] :
             std::vector<std::pair<std::string, std::string>>{{R"(\-)", "-"},
                                                              {R"(\(aq)", "'"},
                                                              {R"(\(dq)", "\""},
                                                              {R"(\%)", ""},
                                                              {R"(\&)", ""},
                                                              {R"(\e)", "\\"}}) {
            for (size_t at = line.find(escape); at != std::string::npos;
                 at = line.find(escape, at + text.size())) {
                line.replace(at, escape.size(), text);
            }
        }
        if (RunsAProgram(line)) commands.push_back(line);
    }
    return commands;
}

// Left out, and said so: an example that needs a real printer (a CUPS queue, a device, lp or
// ssh) or root (sudo, and dmesg where the kernel keeps its log from other users).
bool NeedsARealPrinterOrRoot(const std::string& command) {
    static const std::regex needs(R"(cups:|/dev/|\blp\b|\bssh\b|\bsudo\b)");
    static const bool kernelLogReadable = std::system("dmesg >/dev/null 2>&1") == 0;
    return std::regex_search(command, needs) ||
           (!kernelLogReadable && command.find("dmesg") != std::string::npos);
}

// A home with a configuration of its own (so no run pauses for a missing one), the documents
// the examples name, and a working directory; the printer is a file.
struct ExampleWorld {
    TempDir home;
    std::string work = home.File("work");

    ExampleWorld() {
        home.Write(".config/qspool/QSCONFIG.CFG", ConfigRecordBytes({.sensor = 0}));
        home.Write(".qspool/QSCONFIG.CFG", ConfigRecordBytes({.sensor = 0}));
        std::filesystem::create_directories(home.File("letters"));
        for (const char* name :
             {"REPORT.TXT", "NOTES.TXT", "report.txt", "notes.txt", "docs/a.txt", "docs/b.txt"}) {
            home.Write(std::string("work/") + name, std::string("A line of ") + name + "\n");
        }
    }

    void Run(const std::string& command) const {
        SCOPED_TRACE(command);
        RunOptions options;
        options.args = {"-c", command};
        options.cwd = work;
        options.env["HOME"] = home.path();
        options.env["XDG_CONFIG_HOME"] = "";
        options.env["PATH"] = std::filesystem::path(QSPOOL_BIN).parent_path().string() + ":" +
                              "/usr/local/bin:/usr/bin:/bin";
        options.env["QSPOOL_LPT1"] = home.File("printer.out");
        options.env["LESS"] = "-FX";  // a listing shorter than the screen: less ends by itself
        options.stderrFile = home.File("errors");
        std::filesystem::remove(home.File("errors"));
        TerminalSession session("/bin/sh", options);
        if (command.find("qssetup") != std::string::npos) {
            ASSERT_TRUE(session.WaitForText("Enable the print sensor ["))
                << DescribeScreen(session);
            session.SendText(std::string(11, '\r') + "n");  // every value kept, nothing saved
        }
        ASSERT_TRUE(session.WaitForExit()) << DescribeScreen(session);
        // The usage pages and the sensor test end with 1, as the documentation says.
        const bool endsWithOne = std::regex_search(command, std::regex(R"(/(H|\?|ST)\b)"));
        EXPECT_EQ(session.ExitCode(), endsWithOne ? 1 : 0) << DescribeScreen(session);
        EXPECT_EQ(home.Read("errors"), "");
        EXPECT_TRUE(session.LineModesOn());
    }

    void RunAll(const std::vector<std::string>& commands) const {
        ASSERT_FALSE(commands.empty());
        for (const std::string& command : commands) {
            if (NeedsARealPrinterOrRoot(command)) {
                std::cout << "[ skipped  ] needs a printer or root: " << command << "\n";
                continue;
            }
            std::cout << "[ example  ] " << command << "\n";
            Run(command);
        }
    }
};

TEST(DocumentationExamplesTest, ReadmeExamplesRun) {
    ExampleWorld().RunAll(ReadmeExamples());
}

TEST(DocumentationExamplesTest, ManPageExamplesRun) {
    for (const char* page : {"qspool.1.in", "qssetup.1.in", "qscheck.1.in"}) {
        SCOPED_TRACE(page);
        ExampleWorld().RunAll(ManPageExamples(page));
    }
}

// The extraction itself: output lines and build commands are no examples.
TEST(DocumentationExamplesTest, OnlyLinesThatRunAProgramAreExamples) {
    const struct {
        const char* line;
        bool example;
    } cases[] = {
        {"qspool REPORT.TXT NOTES.TXT", true},
        {"dmesg | qspool", true},
        {"QSPOOL_LPT1=$HOME/printout.prn qspool REPORT.TXT", true},
        {"QSPOOL_LPT1='|ssh host lp -d office' qspool REPORT.TXT", true},
        {"cd ~/letters && qssetup", true},
        {"qspool: 3 documents, 12 pages to LPT1.PRN; 1 aborted", false},
        {"qspool [SWITCH]... [FILE|-]...", false},
        {"bash scripts/run.sh", false},
        {"sudo cmake --install build", false},
    };
    for (const auto& c : cases) EXPECT_EQ(RunsAProgram(c.line), c.example) << c.line;
}

}  // namespace
