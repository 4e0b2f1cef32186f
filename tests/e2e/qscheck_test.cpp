// qscheck run as a separate process: the whole output and the exit code for chosen environments.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "e2e/harness.h"

namespace {

const std::string kBanner = "\nCheck Environment v1.0  - a Quillon v4.0 utility\n\n";
const std::string kNotFound = "\nI could not find `QSPOOL' in your path !\n\n";

// The harness hands an exact environment over in name order, so the names below are chosen
// for the order each case needs.
ConsoleResult RunCheck(std::map<std::string, std::string> env) {
    RunOptions options;
    options.exactEnv = true;
    options.env = std::move(env);
    return RunConsoleProgram(QSCHECK_BIN, options);
}

TEST(Qscheck, ListsUntilAnEntryMentionsQspool) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        std::string expected;
    };
    const std::string longValue = std::string(250, 'x') + "QSPOOL";
    const Case cases[] = {
        {"found in the middle",
         {{"COMSPEC", "C:\\COMMAND.COM"}, {"QSPOOL", "C:\\QS"}, {"TEMP", "C:\\DOS"}},
         kBanner + "COMSPEC=C:\\COMMAND.COM\nQSPOOL=C:\\QS  <--- Found it !\n"},
        {"found in the search path",
         {{"COMSPEC", "C:\\COMMAND.COM"},
          {"HOME", "/home/me"},
          {"PATH", "C:\\DOS;C:\\QSPOOL"},
          {"TERM", "xterm"}},
         kBanner +
             "COMSPEC=C:\\COMMAND.COM\nHOME=/home/me\nPATH=C:\\DOS;C:\\QSPOOL  <--- Found it !\n"},
        {"lower case does not match",
         {{"PATH", "/usr/local/qspool/bin"}, {"qspool", "/etc/Qspool"}},
         kBanner + "PATH=/usr/local/qspool/bin\nqspool=/etc/Qspool\n" + kNotFound},
        {"empty environment", {}, kBanner + kNotFound},
        // Only the first 255 characters of an entry count, for the search as for the listing.
        {"mention past 255 characters",
         {{"LONG", longValue}},
         kBanner + "LONG=" + std::string(250, 'x') + "\n" + kNotFound},
        {"mention ending at 255 characters",
         {{"LONG", longValue.substr(6)}},
         kBanner + "LONG=" + longValue.substr(6) + "  <--- Found it !\n"},
    };
    for (const Case& c : cases) {
        ConsoleResult result = RunCheck(c.env);
        EXPECT_EQ(result.output, c.expected) << c.name;
        EXPECT_EQ(result.exitCode, 0) << c.name;
    }
}

}  // namespace
