// --help, -h, --version and -V of the three programs: answered at once, on standard output,
// exit code 0, whatever else the command line holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace {

// Runs each of the three programs with each of the six cases, 18 console runs, all in one shared
// directory, so the emptiness check after the loops covers every run.
TEST(StandardOptionsTest, EveryProgramAnswersHelpAndVersion) {
    const struct {
        const char* program;
        const char* name;
        // Compared as a prefix of the whole output, so it includes the first line's newline and
        // must match it exactly.
        const char* helpStart;  // the help text's first line
    } programs[] = {
        {QSPOOL_BIN, "qspool", "Usage: qspool [SWITCH]... [FILE|-]...\n"},
        {QSSETUP_BIN, "qssetup", "Usage: qssetup [--user]\n"},
        {QSCHECK_BIN, "qscheck", "Usage: qscheck\n"},
    };
    const struct {
        std::vector<std::string> args;
        // True selects the exact one-line version check; false selects the looser help checks.
        bool version;
    } cases[] = {
        {{"--help"}, false},
        {{"-h"}, false},
        {{"--version"}, true},
        {{"-V"}, true},
        // Asked for among switches and documents, it still answers alone.
        {{"/PL:500", "NOPE.TXT", "--version"}, true},
        {{"/DM", "-h"}, false},
    };
    // The test itself never writes here, so any entry found at the end came from one of the
    // programs.
    TempDir dir;
    for (const auto& p : programs) {
        for (const auto& c : cases) {
            // The last argument is the help or version request in every case, so the trace reads
            // e.g. "qspool --version" even for the mixed case with /PL:500 and NOPE.TXT before it.
            SCOPED_TRACE(std::string(p.name) + " " + c.args.back());
            RunOptions options;
            options.args = c.args;
            options.cwd = dir.path();
            // Standard error is captured apart, so a help or version text sent there, or any
            // warning, fails the empty-errors check instead of blending into the output.
            options.separateErrors = true;
            ConsoleResult result = RunConsoleProgram(p.program, options);
            EXPECT_EQ(result.exitCode, 0);
            EXPECT_EQ(result.errors, "");
            if (c.version) {
                // Exactly one line: name, a space, QS_VERSION and a newline, e.g. "qscheck " +
                // QS_VERSION + "\n"; any extra text fails.
                EXPECT_EQ(result.output, std::string(p.name) + " " + QS_VERSION + "\n");
            } else {
                // rfind from position 0 is a starts-with test: it returns 0 only when helpStart
                // begins the output.
                EXPECT_EQ(result.output.rfind(p.helpStart, 0), 0u) << result.output;
                EXPECT_NE(result.output.find("--version"), std::string::npos) << result.output;
                // "Tap any key" is the paging prompt /? shows on a terminal; its absence shows the
                // help text does not wait for a key.
                EXPECT_EQ(result.output.find("Tap any key"), std::string::npos);
            }
        }
    }
    // Nothing was printed, set up or written on the way.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// getline strips each newline, so the width check below measures text only; a final line without a
// newline is kept, and a trailing newline adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The shape a Linux user reads: usage line, one line per switch, where things go, the
// environment, exit statuses, the man page; no line wider than a terminal.
TEST(StandardOptionsTest, HelpTextsHaveTheShapeLinuxUsersRead) {
    const struct {
        const char* program;
        const char* manPage;
        // Each start must begin exactly one line, so a missing entry and a repeated one both fail
        // the count.
        std::vector<std::string> lineStarts;  // each begins a line of its own
    } programs[] = {
        {QSPOOL_BIN,
         "See qspool(1).",
         {"  /CO:N ",
          "  /DD+, /DD- ",
          "  /DT+, /DT- ",
          "  /DM ",
          "  /DC ",
          "  /DV ",
          "  /H, /? ",
          "  /LM:N ",
          "  /OP, /OS ",
          "  /PH+, /PH- ",
          "  /PL:N ",
          "  /PN+, /PN- ",
          "  /PS:N ",
          "  /PW:N ",
          "  /S+, /S-, /SF ",
          "  /SS+, /SS- ",
          "  /ST ",
          "  /WE+, /WE- ",
          "  /WF:FILE ",
          "  -h, --help ",
          "  -V, --version ",
          "The printout goes where QSPOOL_LPT1 says; unset, it is appended to LPT1.PRN.",
          "  PATH ",
          "  /dev/usb/lp0 ",
          "  |COMMAND ",
          "  cups:QUEUE ",
          "  pdf:PATH ",
          "Environment:",
          "  QSPOOL_LPT1 ",
          "  QSPOOL_LPT1_STATUS ",
          "  QSPOOL ",
          "  XDG_CONFIG_HOME ",
          "  TERM ",
          "Keys while printing: ",
          "Exit status: 0 "}},
        {QSSETUP_BIN,
         "See qssetup(1).",
         {"  --user ", "  -h, --help ", "  -V, --version ", "Environment:", "  QSPOOL ",
          "  XDG_CONFIG_HOME ", "Keys: ", "Exit status: 0 "}},
        {QSCHECK_BIN,
         "See qscheck(1).",
         {"  -h, --help ", "  -V, --version ", "Environment:", "  QSPOOL ",
          "Exit status: always 0."}},
    };
    for (const auto& p : programs) {
        SCOPED_TRACE(p.program);
        RunOptions options;
        options.args = {"--help"};
        ConsoleResult result = RunConsoleProgram(p.program, options);
        const std::vector<std::string> lines = Lines(result.output);
        // Asserted so front() and back() below never run on an empty vector.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front().rfind("Usage: ", 0), 0u) << result.output;
        // The man page pointer must be the very last line; a trailing blank line would be the last
        // element and fail.
        EXPECT_EQ(lines.back(), p.manPage) << result.output;
        // At most 79 characters leaves an 80-column terminal's last column free, so no line wraps.
        for (const std::string& line : lines) EXPECT_LE(line.size(), 79u) << line;
        for (const std::string& start : p.lineStarts) {
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                    [&](const std::string& l) { return l.rfind(start, 0) == 0; }),
                      1)
                << start << "\n"
                << result.output;
        }
    }
}

// The keys of a run in two lines: the one that names them and the next.
TEST(StandardOptionsTest, QspoolHelpNamesTheKeysOfARunInTwoLines) {
    RunOptions options;
    options.args = {"--help"};
    const std::vector<std::string> lines = Lines(RunConsoleProgram(QSPOOL_BIN, options).output);
    auto keys = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("Keys while printing: ", 0) == 0;
    });
    ASSERT_NE(keys, lines.end());
    // keys[1] and keys[2] are read below, so both must exist: the second line of the list and the
    // blank line after it.
    ASSERT_LT(keys + 2, lines.end());
    // Joined with a space so a key entry split across the line break still matches as one phrase.
    const std::string both = *keys + " " + keys[1];
    for (const char* key :
         {"Q or Ctrl-C quit", "A abort", "N drop", "P pause", "V queue", "Up/Down copies",
          "+/- speed", "O output", "S sensor", "U headers", "D settings", "H help"}) {
        EXPECT_NE(both.find(key), std::string::npos) << key;
    }
    // The key list takes exactly two lines: the third is empty.
    EXPECT_EQ(keys[2], "");
}

}  // namespace
