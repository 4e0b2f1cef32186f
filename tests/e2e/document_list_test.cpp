// The documents a user names: long shell-expanded lists, names with blanks and any letters,
// words that name nothing, duplicates by identity, and the printer's own file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace {

class DocumentListTest : public ::testing::Test {
  protected:
    DocumentListTest() { cwd.Write("QSCONFIG.CFG", ConfigRecordBytes({.sensor = 0})); }

    RunOptions Options(std::vector<std::string> args) const {
        RunOptions options;
        options.args = std::move(args);
        options.cwd = cwd.path();
        options.env["QSPOOL_LPT1"] = cwd.File("printer.out");
        return options;
    }
    // The run to its end; its exit code.
    int RunToTheEnd(TerminalSession& session, int timeoutMs = 30000) {
        EXPECT_TRUE(session.WaitForExit(timeoutMs)) << DescribeScreen(session);
        EXPECT_FALSE(session.AltScreenActive());
        return session.ExitCode();
    }
    std::string Printed() const { return cwd.Read("printer.out"); }

    TempDir cwd;
};

// Each document holds one line naming it; a document is printed as its line and a form feed.
std::string PrintedAs(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n\f\r\n";
    return bytes;
}

TEST_F(DocumentListTest, AShellExpandedListOfLongNamesIsPrintedWholeAndInOrder) {
    std::vector<std::string> args;
    std::vector<std::string> lines;
    // Eight names of about 90 bytes pass every length a DOS command line or a text field had;
    // given last first, so that sorting them would show. Each document ends with its 400 ms
    // pause, so a longer list costs time and proves nothing more.
    for (int i = 7; i >= 0; --i) {
        char number[8];
        std::snprintf(number, sizeof number, "%03d", i);
        std::string name = "Quarterly report (final) – Résumé of chapter " + std::string(number) +
                           " with a name longer than any DOS line.txt";
        cwd.Write(name, "document " + std::string(number) + "\n");
        args.push_back(name);
        lines.push_back("document " + std::string(number));
    }
    TerminalSession session(QSPOOL_BIN, Options(args));
    EXPECT_EQ(RunToTheEnd(session), 0);
    EXPECT_EQ(Printed(), PrintedAs(lines));
}

TEST_F(DocumentListTest, WordsThatNameNothingAreWarnedAndTheRestIsPrinted) {
    cwd.Write("README.txt", "readme\n");
    cwd.Write("TODO.txt", "todo\n");
    cwd.MakeDir("folder");
    symlink("gone.txt", cwd.File("dangling.txt").c_str());
    // A 200-character absolute path.
    std::string deep = cwd.path() + "/" + std::string(90, 'p') + "/";
    deep += std::string(200 - deep.size() - 8, 'q') + "/far.txt";
    ASSERT_EQ(deep.size(), 200u);
    std::filesystem::create_directories(std::filesystem::path(deep).parent_path());
    cwd.Write(deep.substr(cwd.path().size() + 1), "far\n");
    cwd.Write("locked.txt", "locked\n");
    chmod(cwd.File("locked.txt").c_str(), 0);
    bool root = geteuid() == 0;

    TerminalSession session(
        QSPOOL_BIN, Options({"README.txt", "nosuchfile.txt", "folder", "dangling.txt", "locked.txt",
                             "*.none", deep, "TODO.txt"}));
    EXPECT_EQ(RunToTheEnd(session), 2);
    EXPECT_EQ(Printed(),
              PrintedAs(root ? std::vector<std::string>{"readme", "locked", "far", "todo"}
                             : std::vector<std::string>{"readme", "far", "todo"}));
    // Before the screen is taken, one line each on standard error.
    std::string before = session.RawOutput().substr(0, session.RawOutput().find("\x1b[?1049h"));
    for (const char* line : {"qspool: nosuchfile.txt: No such file or directory\r\n",
                             "qspool: folder: Is a directory\r\n",
                             "qspool: dangling.txt: No such file or directory\r\n",
                             "qspool: *.none: No file matches\r\n"}) {
        EXPECT_NE(before.find(line), std::string::npos) << line << "\n" << before;
    }
    if (root) {
        std::printf("[ NOTE     ] running as root: an unreadable document cannot be tested\n");
    } else {
        EXPECT_NE(before.find("qspool: locked.txt: Permission denied\r\n"), std::string::npos)
            << before;
    }
}

TEST_F(DocumentListTest, AListThatNamesNothingWarnsAndEndsAsAnEmptyQueue) {
    RunOptions options = Options({"nosuchfile.txt", "/pn+"});
    ConsoleResult result = RunConsoleProgram(QSPOOL_BIN, options);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output,
              "qspool: nosuchfile.txt: No such file or directory\n\n"
              "No documents found to print !\nType `qspool /h' or `qspool /?' for help.\n\n");
}

TEST_F(DocumentListTest, DuplicatesAreTheSameFileAndExactSpellingsComeFirst) {
    cwd.Write("projA/README", "readme of A\n");
    cwd.Write("projB/README", "readme of B\n");
    symlink("projA/README", cwd.File("link-to-A").c_str());
    cwd.Write("readme.txt", "lower\n");
    cwd.Write("Readme.txt", "capital\n");
    cwd.Write("README.TXT", "upper\n");

    TerminalSession session(QSPOOL_BIN,
                            Options({"projA/README", "projB/README", "link-to-A", "PROJA/readme",
                                     "readme.txt", "README.TXT", "Readme.txt", "rEADME.txt"}));
    EXPECT_EQ(RunToTheEnd(session), 0);
    // rEADME.txt is no exact name: the first case-blind match in name order, already queued.
    EXPECT_EQ(Printed(), PrintedAs({"readme of A", "readme of B", "lower", "upper", "capital"}));
}

TEST_F(DocumentListTest, WorkFileNamesInQuotesWithBlanksAndAnyLetters) {
    cwd.Write("My Report (final).txt", "report\n");
    cwd.Write("Übersicht März.txt", "overview\n");
    std::string far = std::string(150, 'x') + "/" + std::string(150, 'y') + "/notes.txt";
    cwd.Write(far, "notes\n");
    cwd.Write("jobs", "\"My Report (final).txt\" \"Übersicht März.txt\"\r\n\"" + cwd.path() + "/" +
                          far + "\"\n");
    TerminalSession session(QSPOOL_BIN, Options({"/wf:jobs"}));
    EXPECT_EQ(RunToTheEnd(session), 0);
    EXPECT_EQ(Printed(), PrintedAs({"report", "overview", "notes"}));
}

TEST_F(DocumentListTest, ThePrintersOwnFileIsNeverPrinted) {
    cwd.Write("doc.txt", "text\n");
    cwd.Write("LPT1.PRN", "earlier output\r\n");
    RunOptions options = Options({"*"});
    options.env.erase("QSPOOL_LPT1");  // the default printer file in the current directory
    TerminalSession session(QSPOOL_BIN, options);
    EXPECT_EQ(RunToTheEnd(session), 2);
    EXPECT_NE(session.RawOutput().find("qspool: LPT1.PRN: Is the printer's output file\r\n"),
              std::string::npos);
    // QSCONFIG.CFG is a document like any other here.
    std::string printed = cwd.Read("LPT1.PRN");
    EXPECT_EQ(printed.substr(0, 16), "earlier output\r\n");
    EXPECT_NE(printed.find("text\r\n"), std::string::npos);
    EXPECT_LT(printed.size(), 200u);
}

TEST_F(DocumentListTest, ManualModeKeepsTheTextBesideAFormFeed) {
    std::string document;
    for (int i = 1; i <= 100; ++i) {
        document += (i == 80 ? std::string("\fChapter 2: Results") : "line " + std::to_string(i));
        document += "\r\n";
    }
    cwd.Write("report.txt", document);
    TerminalSession session(QSPOOL_BIN, Options({"report.txt"}));
    EXPECT_EQ(RunToTheEnd(session), 0);
    std::string printed = Printed();
    EXPECT_NE(printed.find("line 79\r\nChapter 2: Results\r\nline 81\r\n"), std::string::npos)
        << printed;
}

TEST_F(DocumentListTest, AReadOnlyConfigurationFileIsFound) {
    // Page numbers on: the printout shows the configuration was read.
    cwd.Write("QSCONFIG.CFG", ConfigRecordBytes({.sensor = 0, .pageNumbers = 1}));
    chmod(cwd.File("QSCONFIG.CFG").c_str(), 0444);
    if (geteuid() == 0) {
        GTEST_SKIP() << "root may write any file: a read-only configuration cannot be tested";
    }
    cwd.Write("doc.txt", "text\n");
    TerminalSession session(QSPOOL_BIN, Options({"doc.txt"}));
    EXPECT_EQ(RunToTheEnd(session), 0);
    EXPECT_EQ(session.RawOutput().find("No configuration file found"), std::string::npos);
    EXPECT_NE(Printed().find("Page"), std::string::npos) << Printed();
}

}  // namespace
