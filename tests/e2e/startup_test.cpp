// qspool's console stage as a process: listings, usage, sensor test, every start-up error, and
// one whole run that prints what the command line and a work file queue.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace {

// Sensor off, duplicates on, screen not saved, page length 250, 600 CPS, page numbers, headers,
// stamp, edge watch off, margin 10, width 132.
const std::string kUserConfig = Bytes({0, 1, 0, 250, 0, 88, 2, 1, 1, 1, 0, 10, 0, 132, 0});

// Compared byte for byte, so the padding after "No " and the heading's trailing space are part of
// the expected text.
const std::string kBuiltInListing =
    "\n**  Quillon Default Values  ** \n\n"
    "Duplicate docs allowed = No \nSave initial screen    = Yes\n"
    "Source code date/time  = No \nPrint page numbers     = No \n"
    "Print page headers     = No \nPrint sensor on        = Yes\n"
    "Watch edge for runoff  = No \n\n"
    "Page length set to     = 63\nPrinter CPS set to     = 160\n"
    "Page width set to      = 80\nLeft margin set to     = 0\n\n";

// kUserConfig as /DC lists it.
const std::string kUserListing =
    "\n**  User Configuration File default values **\n\n"
    "Duplicate docs allowed = Yes\nSave initial screen    = No \n"
    "Source code date/time  = Yes\nPrint page numbers     = Yes\n"
    "Print page headers     = Yes\nPrint sensor on        = No \n"
    "Watch edge for runoff  = No \n\n"
    "Page length set to     = 250\nPrinter CPS set to     = 600\n"
    "Page width set to      = 132\nLeft margin set to     = 10\n\n";

// kUserListing as /DC writes it for the file it read.
std::string UserListingFrom(const std::string& file) {
    std::string listing = kUserListing;
    // find('\n', 1) skips the leading newline at index 0 and finds the one that ends the heading,
    // so "Read from FILE" lands just below the heading and above the blank line.
    listing.insert(listing.find('\n', 1) + 1, "Read from " + file + "\n");
    return listing;
}

// Compared byte for byte with the program's output, so any change to wording, spelling or spacing
// fails both usage tests.
const std::string kUsagePage1 =
    "Quillon version 4.0\n"
    "Syntax: QSPOOL filename(s)  or\n"
    "        QSPOOL /switche(s) filename(s) /switche(s)\n"
    " I.E.   QSPOOL /PN+ /DT+ TEST.DOC /S- README.TXT\n"
    "\n"
    "   Options:\n"
    "   /CO:xx       Number of copies to print per doc, 1-99\n"
    "   /DD+ or -    Duplicate documents in Queue\n"
    "   /DM          Display Quillon default values\n"
    "   /DC          Display User Configuration File defaults\n"
    "   /DV          Enable Quillon to run in DESQview\n"
    "   /DT+ or -    Print current date & time document was printed(MANUAL MODE)\n"
    "   /H or /?     Displays this help screen\n"
    "   /LM:xxx      Set Left margin(MANUAL mode only)\n"
    "   /OP          Output document to printer(default)\n"
    "   /OS          Output document to screen only\n"
    "   /PH+ or -    Print a header comment at top of each page(MANUAL MODE)\n"
    "   /PL:xxx      Set page length\n"
    "   /PN+ or -    Print page-numbers (MANUAL MODE) \n"
    "   /PS:xxxx     Set your printer speed in characters per second\n"
    "   /PW:xxx      Set page width (MANUAL mode only)\n";

// Its syntax lines differ from page 1's in the closing switch word and the /S example, and the
// expected text keeps each as printed.
const std::string kUsagePage2 =
    "\n"
    "Syntax: QSPOOL filename(s)  or\n"
    "        QSPOOL /switche(s) filename(s) /switch(s)\n"
    " I.E.   QSPOOL /PN+ /DT+ TEST.DOC /S+ README.TXT\n"
    "\n"
    "   /S+ or -     Print sensor\n"
    "   /SS+ or -    Save the video screen & restore when finished\n"
    "   /ST          Print sensor test\n"
    "   /WE+ or -    'Watch Edge ' - keep text within page margin\n"
    "   /WF:filename Work file\n"
    "\n"
    "Note: The wildcards * & ? are accepted in the filename. Switches are not\n"
    "case sensitive. Enter them in either upper or lower case.  Also,\n"
    "the characters `+' and `-' in a switch mean you are either\n"
    "turning something on(+) or off(-).\n"
    "\n";

// The text shown before the key press; the verdict line and "End of test." follow it in each
// expected output.
const std::string kSensorIntro =
    "\n"
    "Quillon v4.0 Print Sensor Test\n"
    "\n"
    "This  procedure  will  tell  you  whether or not you will be able to\n"
    "utilize the built-in printer sensing option. You should try this test\n"
    "with your printer both on and off for best results.\n"
    "\n"
    "If  the  results of this test do not reflect the true status of your\n"
    "printer then you should always run Quillon with the print sensor\n"
    "off. \n"
    "\n"
    "Press any key to run the test...\n"
    "\n";

// Appended after any per-argument messages when nothing is left to print.
const std::string kEmptyQueue =
    "\nNo documents found to print !\nType `qspool /h' or `qspool /?' for help.\n\n";

class StartupTest : public ::testing::Test {
  protected:
    // A configuration file in the current directory spares every run the "not found" pause.
    StartupTest() { cwd.Write("QSCONFIG.CFG", kUserConfig); }

    // QSPOOL points at an empty directory, so a configuration there is found only where a test
    // writes one; the printer is a file in the current directory that the error tests check stays
    // empty.
    RunOptions Options(std::vector<std::string> args) const {
        RunOptions options;
        options.args = std::move(args);
        options.cwd = cwd.path();
        options.env["QSPOOL_LPT1"] = cwd.File("printer.out");
        options.env["QSPOOL"] = elsewhere.path();
        return options;
    }
    // The input string is fed to the program; left empty by default.
    ConsoleResult Run(std::vector<std::string> args, std::string input = {}) const {
        RunOptions options = Options(std::move(args));
        options.input = std::move(input);
        return RunConsoleProgram(QSPOOL_BIN, options);
    }

    TempDir cwd;
    TempDir elsewhere;
};

// /DM lists the values as set by the switches before it: /PL:100 after /DM leaves 63 in the
// listing, before it shows 100.
TEST_F(StartupTest, ListingsShowTheSettingsAsTheSwitchFindsThem) {
    const struct {
        std::vector<std::string> args;
        std::string output;
    } cases[] = {
        {{"/dm"}, kBuiltInListing},
        {{"/DM", "/PL:100"}, kBuiltInListing},
        {{"/PL:100", "/DM"},
         "\n**  Quillon Default Values  ** \n\n"
         "Duplicate docs allowed = No \nSave initial screen    = Yes\n"
         "Source code date/time  = No \nPrint page numbers     = No \n"
         "Print page headers     = No \nPrint sensor on        = Yes\n"
         "Watch edge for runoff  = No \n\n"
         "Page length set to     = 100\nPrinter CPS set to     = 160\n"
         "Page width set to      = 80\nLeft margin set to     = 0\n\n"},
        {{"/DC"}, UserListingFrom(cwd.File("QSCONFIG.CFG"))},
        // A directory called dm in a work file's path is no /DM: the file is read.
        {{"/WF:" + cwd.path() + "/dm/jobs"},
         "\nLoading work file. " + UserListingFrom(cwd.File("QSCONFIG.CFG"))},
        {{"/WF:./dm/jobs"}, "\nLoading work file. " + UserListingFrom(cwd.File("QSCONFIG.CFG"))},
        // The file is not read because of /DM, so /DC lists the start values under its heading.
        {{"/DC", "/DM"},
         "\n**  User Configuration File default values **" +
             kBuiltInListing.substr(kBuiltInListing.find("\n\n"))},
    };
    // The dm directory's work file holds the one line /dc, so both /WF cases list the user
    // configuration after "Loading work file.".
    std::filesystem::create_directories(cwd.File("dm"));
    cwd.Write("dm/jobs", "/dc\n");
    for (const auto& c : cases) {
        // Labels a case by its first one or two arguments, e.g. "/PL:100 /DM".
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        ConsoleResult result = Run(c.args);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.exitCode, 0);
    }
}

TEST_F(StartupTest, ConfigFileListingWithoutAnyFileIsOneEmptyLine) {
    // Without the fixture's file, and with QSPOOL pointing at an empty directory, /DC finds
    // nothing and still ends with code 0.
    std::remove(cwd.File("QSCONFIG.CFG").c_str());
    ConsoleResult result = Run({"/dc"});
    EXPECT_EQ(result.output, "\nNo configuration file found...\n\n");
    EXPECT_EQ(result.exitCode, 0);
}

TEST_F(StartupTest, ConfigFileFromTheQspoolDirectory) {
    std::remove(cwd.File("QSCONFIG.CFG").c_str());
    // A lower-case name in the QSPOOL directory is found, and /DC reports it under that path.
    elsewhere.Write("qsconfig.cfg", kUserConfig);
    ConsoleResult result = Run({"/DC"});
    EXPECT_EQ(result.output, UserListingFrom(elsewhere.File("qsconfig.cfg"))) << result.output;
    EXPECT_EQ(result.exitCode, 0);
}

// The per-user place comes after the current directory and QSPOOL's; found there, the run
// starts without the not-found pause, and /DC says where the values came from.
TEST_F(StartupTest, ConfigFileFromTheUserConfigDirectory) {
    std::remove(cwd.File("QSCONFIG.CFG").c_str());
    TempDir config;
    config.Write("qspool/QSCONFIG.CFG", kUserConfig);
    const std::string userFile = config.File("qspool/QSCONFIG.CFG");
    const struct {
        const char* what;
        std::map<std::string, std::string> env;
        std::string file;
    } cases[] = {
        {"XDG_CONFIG_HOME", {{"XDG_CONFIG_HOME", config.path()}}, userFile},
        {"HOME/.config without XDG_CONFIG_HOME",
         {{"XDG_CONFIG_HOME", ""}, {"HOME", elsewhere.path()}},
         elsewhere.File(".config/qspool/QSCONFIG.CFG")},
        {"QSPOOL's directory first",
         {{"XDG_CONFIG_HOME", config.path()}, {"QSPOOL", elsewhere.path() + "/qs"}},
         elsewhere.File("qs/QSCONFIG.CFG")},
    };
    // These files sit in subdirectories of elsewhere, not in it, so the QSPOOL value from Options
    // still finds nothing and each case's environment decides: XDG first in case one, HOME/.config
    // when XDG_CONFIG_HOME is empty, QSPOOL's directory over XDG in case three.
    elsewhere.Write(".config/qspool/QSCONFIG.CFG", kUserConfig);
    elsewhere.Write("qs/QSCONFIG.CFG", kUserConfig);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunOptions options = Options({"/DC"});
        // Overrides are applied after Options, so case three's QSPOOL replaces the fixture's
        // value.
        for (const auto& [name, value] : c.env) options.env[name] = value;
        ConsoleResult result = RunConsoleProgram(QSPOOL_BIN, options);
        EXPECT_EQ(result.output, UserListingFrom(c.file));
        EXPECT_EQ(result.exitCode, 0);
    }

    // A run that prints: no "No configuration file found..." and no pause, the file's values.
    cwd.Write("DOC.TXT", "one line\n");
    RunOptions options = Options({"DOC.TXT"});
    options.env["XDG_CONFIG_HOME"] = config.path();
    // Kept apart so the exit-code message can show what went to standard error.
    options.separateErrors = true;
    ConsoleResult result = RunConsoleProgram(QSPOOL_BIN, options);
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.output.find("No configuration file"), std::string::npos) << result.output;
    // Left margin 10 from the file.
    EXPECT_NE(cwd.Read("printer.out").find("\n" + std::string(10, ' ') + "one line\r\n"),
              std::string::npos)
        << cwd.Read("printer.out");
}

// Piped, the usage text has no pages to turn: nothing waits for a key, and no input is read.
TEST_F(StartupTest, UsageIntoAPipeShowsBothPagesWithoutWaiting) {
    // Run supplies an empty input rather than a terminal, so both pages come out at once; each of
    // the three words gives the same text and exit code 1.
    for (const char* word : {"/H", "/?", "/help"}) {
        SCOPED_TRACE(word);
        ConsoleResult result = Run({word});
        EXPECT_EQ(result.output, kUsagePage1 + kUsagePage2);
        EXPECT_EQ(result.exitCode, 1);
    }
}

TEST_F(StartupTest, UsageOnATerminalWaitsForAKeyBetweenItsPages) {
    TerminalSession s(QSPOOL_BIN, Options({"/?"}));
    ASSERT_TRUE(s.WaitForText("*** Tap any key for more ***")) << DescribeScreen(s);
    // Before the key, the last switch line of page 2 is absent, which proves the wait between
    // pages.
    EXPECT_EQ(s.ScreenText().find("/WF:filename Work file"), std::string::npos);
    s.SendText("x");
    ASSERT_TRUE(s.WaitForExit()) << DescribeScreen(s);
    EXPECT_NE(s.ScreenText().find("/WF:filename Work file"), std::string::npos);
    EXPECT_EQ(s.ExitCode(), 1);
}

TEST_F(StartupTest, SensorTestReportsThePortAndEndsWithCode1) {
    const struct {
        const char* status;
        const char* verdict;
    } cases[] = {
        {"144\n", "The sensor shows your printer to be on-line.\n"},
        {"8\n", "The sensor shows your printer to be off-line.\n"},
    };
    // The status file's contents decide the verdict line, paired as in the cases; the test ends
    // with code 1 either way.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        cwd.Write("status", c.status);
        RunOptions options = Options({"/st"});
        options.env["QSPOOL_LPT1_STATUS"] = cwd.File("status");
        // One character answers the "Press any key to run the test..." prompt.
        options.input = " ";
        ConsoleResult result = RunConsoleProgram(QSPOOL_BIN, options);
        EXPECT_EQ(result.output, kSensorIntro + c.verdict + "\nEnd of test.\n");
        EXPECT_EQ(result.exitCode, 1);
    }
}

// Every case ends with code 1, and the printer file is checked once after the loop to show none of
// them printed.
TEST_F(StartupTest, StartUpErrorsReportAndEndBeforeTheScreenIsTaken) {
    cwd.Write("A.TXT", "text\n");
    // An empty /WF: name is reported with empty parentheses; missing files and unmatched patterns
    // are each reported, then the empty-queue text follows.
    const struct {
        std::vector<std::string> args;
        std::string output;
    } cases[] = {
        {{"A.TXT", "/x"},
         "\nThe switch `/X' is invalid !\n\n"
         "Type \" qspool /H or /? \" for a listing of all valid switches.\n\n"},
        {{"A.TXT", "/pl:201"},
         "\nThe value of switch `/PL:201' is out of range !\nAllowed values: 0 to 200.\n\n"},
        {{"A.TXT", "/WF:nope"}, "\nERROR:  Work file (nope) not found!\n"},
        {{"A.TXT", "/WF:"}, "\nERROR:  Work file () not found!\n"},
        {{"A.TXT", "/DV"}, "\nDESQview is not active !\n"},
        {{}, kEmptyQueue},
        {{"/PN+", "NOPE.TXT", "*.DOC"},
         "qspool: NOPE.TXT: No such file or directory\nqspool: *.DOC: No file matches\n" +
             kEmptyQueue},
        {{"sub"}, "qspool: sub: Is a directory\n" + kEmptyQueue},
    };
    // The subdirectory holds a file, so naming it is reported as "Is a directory" rather than as a
    // missing file.
    std::filesystem::create_directories(cwd.File("sub"));
    cwd.Write("sub/B.TXT", "b");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.back());
        ConsoleResult result = Run(c.args);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.exitCode, 1);
    }
    EXPECT_EQ(cwd.Read("printer.out"), "");
}

TEST_F(StartupTest, ShortConfigFileEndsWithCode100) {
    // kUserConfig has 15 bytes; keeping the first 14 leaves a record one byte short, which ends
    // with "Runtime error 100" and exit code 100.
    cwd.Write("QSCONFIG.CFG", kUserConfig.substr(0, 14));
    cwd.Write("A.TXT", "text\n");
    ConsoleResult result = Run({"A.TXT"});
    EXPECT_NE(result.output.find("Runtime error 100"), std::string::npos) << result.output;
    EXPECT_EQ(result.exitCode, 100);
}

// Work-file documents print first: /WF: is a switch, and switches come before documents.
TEST_F(StartupTest, QueuedDocumentsPrintInOrderWithTheirCopies) {
    // Replaces the fixture's record for this run only.
    cwd.Write("QSCONFIG.CFG", Bytes({1, 0, 0, 63, 0, 160, 0, 0, 0, 0, 0, 0, 0, 80, 0}));
    cwd.Write("first.txt", "alpha line\n");
    std::filesystem::create_directories(cwd.File("jobs"));
    // The work file names WORK.TXT while the file on disk is work.txt, and the test expects its
    // line printed.
    cwd.Write("jobs/list", "WORK.TXT\n");
    cwd.Write("work.txt", "work line\n");
    TerminalSession session(QSPOOL_BIN,
                            Options({"first.txt", "/co:2", "/wf:" + cwd.path() + "/jobs/list"}));
    ASSERT_TRUE(session.WaitForExit()) << DescribeScreen(session);
    EXPECT_EQ(session.ExitCode(), 0);
    // After exit the terminal has left the alternate screen and the cursor is shown again.
    EXPECT_FALSE(session.AltScreenActive());
    EXPECT_TRUE(session.CursorVisible());

    std::string printed = cwd.Read("printer.out");
    size_t work = printed.find("work line\r\n");
    size_t alpha1 = printed.find("alpha line\r\n");
    // Searching from just past the first copy finds the second one, so /CO:2 produced two copies
    // of first.txt.
    size_t alpha2 = printed.find("alpha line\r\n", alpha1 + 1);
    ASSERT_NE(work, std::string::npos) << printed;
    ASSERT_NE(alpha1, std::string::npos) << printed;
    // The work file's document comes first although first.txt precedes /WF: on the command line.
    EXPECT_LT(work, alpha1);
    // /CO:2 holds for every document queued after it, the work file's included.
    EXPECT_NE(printed.find("work line\r\n", work + 1), std::string::npos) << printed;
    EXPECT_NE(alpha2, std::string::npos) << printed;
}

}  // namespace
