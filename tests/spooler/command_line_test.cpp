// Command line: normalising, switch words, the switch table, its reports, work files.
#include "spooler/command_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <variant>

#include "common/text.h"
#include "platform/console.h"
#include "platform/files.h"
#include "queue/document_queue.h"
#include "settings/settings.h"
#include "support/fakes.h"
#include "support/scratch_dir.h"

namespace {

// The reports go to standard error, the listings to standard output; a death test matches the
// child's standard error, so standard output is sent there too.
std::string Literal(std::string_view text) {
    // Escapes every regular-expression metacharacter with a backslash and anchors both ends, so a
    // death test passes only when the child's whole standard error equals the text; for example
    // "(NOPE)" becomes "^\(NOPE\)$".
    std::string pattern = "^";
    for (char c : text) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) pattern += '\\';
        pattern += c;
    }
    return pattern + "$";
}
// The dup2 runs inside the death test's child, so only the child's standard output is joined to
// its standard error; the statement must then end that child with exactly the given exit code.
#define EXPECT_REPORT(statement, code, text)    \
    EXPECT_EXIT(                                \
        {                                       \
            dup2(STDERR_FILENO, STDOUT_FILENO); \
            statement;                          \
        },                                      \
        ::testing::ExitedWithCode(code), Literal(text))

// Each test starts from the default settings and a freshly initialised queue, and TearDown
// initialises the queue again so documents queued by one test are not seen by the next.
class CommandLineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetDefaults();
        InitQueue();
    }
    void TearDown() override { InitQueue(); }
    FakePlatform fakes;
};

struct QueuedDocument {
    std::string Name;
    int16_t PageWidth;
    int16_t LeftMargin;
};

// Walks DocumentQueue from its first node along NodeNext, copying each entry with NodeRead, so the
// result keeps queue order; an empty queue gives an empty vector.
std::vector<QueuedDocument> Queued() {
    std::vector<QueuedDocument> documents;
    QueueEntry entry;
    for (ListNode* node = ListFirst(DocumentQueue); node != nullptr; node = NodeNext(node)) {
        NodeRead(node, &entry);
        documents.push_back({entry.Name, entry.PageWidth, entry.LeftMargin});
    }
    return documents;
}

// Switch words move ahead of documents and are upper-cased, each group keeping its own order;
// document words keep their case and every character, including blanks, tabs, empty words,
// non-ASCII letters and a 300-character name.
TEST(NormalizeCommandLine, MovesSwitchesInFrontAndKeepsDocumentSpelling) {
    using Words = std::vector<std::string>;
    const struct {
        Words in;
        Words out;
    } cases[] = {
        {{}, {}},
        {{"/pn+", "test.doc", "/s+", "readme.txt"}, {"/PN+", "/S+", "test.doc", "readme.txt"}},
        {{"My Report (final).txt"}, {"My Report (final).txt"}},
        {{"docs/a.txt", "/home/me/b.txt", "/wf:/home/Me/Jobs"},
         {"/WF:/home/Me/Jobs", "docs/a.txt", "/home/me/b.txt"}},
        {{"tab\there", "", "Ärger.txt"}, {"tab\there", "", "Ärger.txt"}},
        {{"/co:2", std::string(300, 'a')}, {"/CO:2", std::string(300, 'a')}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NormalizeCommandLine(c.in), c.out) << testing::PrintToString(c.in);
    }
}

// Only the space separates words, a tab stays inside one; quotes are dropped wherever they stand
// and may join blanks into a word, an empty pair still gives an empty word, and an unclosed quote
// runs to the end of the line.
TEST(WorkFileLineWords, BlanksSeparateAndQuotesHoldBlanks) {
    using Words = std::vector<std::string>;
    const struct {
        const char* line;
        Words words;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"a.txt  /pn+ b.txt ", {"a.txt", "/pn+", "b.txt"}},
        {"\"My Report (final).txt\" b.txt", {"My Report (final).txt", "b.txt"}},
        {"docs/\"two words\"/x.txt", {"docs/two words/x.txt"}},
        {"/WF:\"my jobs\"", {"/WF:my jobs"}},
        {"\"\" a", {"", "a"}},
        {"\"open to the end ", {"open to the end "}},
        {"tab\tinside", {"tab\tinside"}},
        {"Übersicht.txt \"Café menu.txt\"", {"Übersicht.txt", "Café menu.txt"}},
    };
    for (const auto& c : cases) EXPECT_EQ(WorkFileLineWords(c.line), c.words) << c.line;
}

// A leading slash makes a switch unless another slash comes before any colon, so
// "/WF:/HOME/ME/JOBS" stays a switch while "/HOME/ME/A.TXT" and "/HOME/ME:X/A.TXT" are documents.
TEST(IsSwitchWord, PathsAreDocuments) {
    const struct {
        const char* word;
        bool isSwitch;
    } cases[] = {
        {"/PN+", true},
        {"/", true},
        {"/WF:/HOME/ME/JOBS", true},
        {"/WF:JOBS", true},
        {"A.TXT", false},
        {"DOCS/A.TXT", false},
        {"/HOME/ME/A.TXT", false},
        {"X/DM", false},
        {"/HOME/ME:X/A.TXT", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSwitchWord(c.word), c.isSwitch) << c.word;
}

// The value is read from at most five characters after the first colon: "/PL:000063" reads
// "00006", giving 6. A leading "$" reads hexadecimal ("$1F" is 31); no colon, nothing after it, a
// stray letter or a second colon all give 0.
TEST(SwitchValue, FirstFiveCharactersAfterTheColon) {
    const struct {
        const char* word;
        int32_t value;
    } cases[] = {
        {"/PL:63", 63},   {"/PL", 0},     {"/PL:", 0},          {"/PL:000063", 6}, {"/CO:-5", -5},
        {"/COPIES:7", 7}, {"/PL:12A", 0}, {"/PS:99999", 99999}, {"/PL:$1F", 31},   {"/WF:A:12", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(SwitchValue(c.word), c.value) << c.word;
}

// Lower-case words are accepted, "/OS" writes two settings (printer output off and a line delay of
// 50), characters after the sign are ignored as in "/S+X", and "/PL" without a value sets 0, which
// lies within the allowed range.
TEST_F(CommandLineTest, SwitchTableSetsItsSetting) {
    using Field = std::variant<uint8_t Settings::*, int16_t Settings::*>;
    const struct {
        const char* word;
        Field field;
        int expected;
    } cases[] = {
        {"/CO:5", &Settings::Copies, 5},           {"/COPIES:7", &Settings::Copies, 7},
        {"/CO:99", &Settings::Copies, 99},         {"/DD+", &Settings::DuplicatesAllowed, 1},
        {"/DD-", &Settings::DuplicatesAllowed, 0}, {"/DT+", &Settings::DateTimeStamp, 1},
        {"/dt-", &Settings::DateTimeStamp, 0},     {"/LM:50", &Settings::LeftMargin, 50},
        {"/LM:0", &Settings::LeftMargin, 0},       {"/OP", &Settings::OutputToPrinter, 1},
        {"/OS", &Settings::OutputToPrinter, 0},    {"/OS", &Settings::LineDelay, 50},
        {"/PH+", &Settings::PageHeaders, 1},       {"/PH-", &Settings::PageHeaders, 0},
        {"/PL:200", &Settings::PageLength, 200},   {"/PL", &Settings::PageLength, 0},
        {"/PL:000063", &Settings::PageLength, 6},  {"/PN+", &Settings::PageNumbers, 1},
        {"/PN-", &Settings::PageNumbers, 0},       {"/PS:60", &Settings::PrinterCps, 60},
        {"/PS:2000", &Settings::PrinterCps, 2000}, {"/PW:255", &Settings::PageWidth, 255},
        {"/PW:0", &Settings::PageWidth, 0},        {"/S+", &Settings::SensorOn, 1},
        {"/S+X", &Settings::SensorOn, 1},          {"/S-", &Settings::SensorOn, 0},
        {"/SF", &Settings::SensorOn, 0},           {"/SS+", &Settings::SaveScreen, 1},
        {"/SS-", &Settings::SaveScreen, 0},        {"/WE+", &Settings::WatchEdge, 1},
        {"/WE-", &Settings::WatchEdge, 0},
    };
    for (const auto& c : cases) {
        // Defaults come back before each case so no earlier switch leaves its value behind.
        SetDefaults();
        // A value the switch cannot give, so that a switch that writes nothing is caught.
        std::visit([](auto member) { gSettings.*member = 77; }, c.field);
        ApplySwitch(c.word);
        // Read back through the same member and widened to int, so both widths compare with one
        // expected value.
        int actual = std::visit([](auto member) { return int(gSettings.*member); }, c.field);
        EXPECT_EQ(actual, c.expected) << c.word;
    }
}

// While a work file loads, a /WF switch returns without reporting the absent file (a report would
// end the program), and the loading flag is left as it was.
TEST_F(CommandLineTest, WorkFileSwitchIsIgnoredWhileAWorkFileLoads) {
    gRun.WorkFileLoading = 1;
    ApplySwitch("/WF:NO_SUCH_FILE");
    EXPECT_EQ(gRun.WorkFileLoading, 1);
}

// An unknown switch is echoed upper-cased ("/x" reports "/X"); a value out of range names the
// allowed span. "/CO" without a value reads 0, below the least copy count of 1, while "/DD" and
// "/S" without a sign are invalid.
TEST_F(CommandLineTest, BadSwitchesAreReportedAndEndTheProgram) {
    const std::string invalid1 = "\nThe switch `";
    const std::string invalid2 =
        "' is invalid !\n\nType \" qspool /H or /? \" for a listing of all valid switches.\n\n";
    const std::string range1 = "\nThe value of switch `";
    const std::string range2 = "' is out of range !\nAllowed values: ";
    const struct {
        const char* word;
        std::string report;
    } cases[] = {
        {"/X", invalid1 + "/X" + invalid2},
        {"/x", invalid1 + "/X" + invalid2},
        {"/DD", invalid1 + "/DD" + invalid2},
        {"/DDX", invalid1 + "/DDX" + invalid2},
        {"/D", invalid1 + "/D" + invalid2},
        {"/S", invalid1 + "/S" + invalid2},
        {"/SX", invalid1 + "/SX" + invalid2},
        {"/WX", invalid1 + "/WX" + invalid2},
        {"/CX:5", invalid1 + "/CX:5" + invalid2},
        {"/", invalid1 + "/" + invalid2},
        {"/PL:201", range1 + "/PL:201" + range2 + "0 to 200.\n\n"},
        {"/CO", range1 + "/CO" + range2 + "1 to 99.\n\n"},
        {"/CO:0", range1 + "/CO:0" + range2 + "1 to 99.\n\n"},
        {"/CO:100", range1 + "/CO:100" + range2 + "1 to 99.\n\n"},
        {"/LM:-1", range1 + "/LM:-1" + range2 + "0 to 50.\n\n"},
        {"/LM:51", range1 + "/LM:51" + range2 + "0 to 50.\n\n"},
        {"/PS:59", range1 + "/PS:59" + range2 + "60 to 2000.\n\n"},
        {"/PS:2001", range1 + "/PS:2001" + range2 + "60 to 2000.\n\n"},
        {"/PW:256", range1 + "/PW:256" + range2 + "0 to 255.\n\n"},
        // 65600 would wrap to 64 in 16 bits and pass as a page length.
        {"/PL:65600", range1 + "/PL:65600" + range2 + "0 to 200.\n\n"},
        {"/DV", "\nDESQview is not active !\n"},
    };
    // SCOPED_TRACE adds the switch word to any failure inside the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_REPORT(ApplySwitch(c.word), 1, c.report);
    }
}

// The listing switches print and end with exit code 0; "/DMX" shows that characters after "/DM"
// are ignored.
TEST_F(CommandLineTest, ListingSwitchesEndTheProgram) {
    EXPECT_REPORT(ApplySwitch("/DMX"), 0,
                  "\n**  Quillon Default Values  ** \n\n"
                  "Duplicate docs allowed = No \nSave initial screen    = Yes\n"
                  "Source code date/time  = No \nPrint page numbers     = No \n"
                  "Print page headers     = No \nPrint sensor on        = Yes\n"
                  "Watch edge for runoff  = No \n\n"
                  "Page length set to     = 63\nPrinter CPS set to     = 160\n"
                  "Page width set to      = 80\nLeft margin set to     = 0\n\n");
    // With this configuration path, "/DC" prints only a newline.
    gRun.ConfigPath = "None found";
    EXPECT_REPORT(ApplySwitch("/DC"), 0, "\n");
}

// Each queued document records the page width plus the left margin, while the width setting itself
// stays put: 80 + 10 gives 90 for both A and B.
TEST_F(CommandLineTest, CommandLineDocumentsGetTheMarginAddedOnce) {
    ScratchDir dir;
    WorkingDirectory inside(dir.path());
    dir.Write("A.TXT", "a");
    dir.Write("B.TXT", "b");
    gSettings.LeftMargin = 10;
    QueueCommandLineDocument("A.TXT");
    QueueCommandLineDocument("B.TXT");
    // The setting still reads 80, so B did not get 80 + 10 + 10.
    EXPECT_EQ(gSettings.PageWidth, 80);
    gSettings.PageWidth = 250;
    gSettings.LeftMargin = 50;
    dir.Write("C.TXT", "c");
    QueueCommandLineDocument("C.TXT");

    auto queued = Queued();
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_EQ(queued[0].PageWidth, 90);
    EXPECT_EQ(queued[1].PageWidth, 90);
    // 250 + 50 would be 300; the stored width stops at 255.
    EXPECT_EQ(queued[2].PageWidth, 255);
}

// Settings on a line apply to documents after them: A gets margin 5, B margin 0, the nested
// /WF:JOBS is ignored, and of /PL:10 and /PL:20 the last wins. A's width stays 80, so the margin
// is not added here. CR LF and LF both end a line; names are stored as spelt on disk.
TEST_F(CommandLineTest, WorkFileLinesApplyInOrderWithoutTheMarginIncrease) {
    ScratchDir dir;
    WorkingDirectory inside(dir.path());
    dir.Write("A.TXT", "a");
    dir.Write("B.TXT", "b");
    dir.Write("C.TXT", "c");
    // Upper case as the command line delivers it: the file names are found case-blind.
    dir.Write("jobs", "/LM:5 a.txt\r\n/lm:0 B.TXT /WF:JOBS\nc.txt /PL:10 /PL:20\n");
    testing::internal::CaptureStdout();
    // The scratch directory part of the path is upper-cased too, so every directory on the way
    // must be matched case-blind as well.
    ApplySwitch(UpperText("/WF:" + dir.path() + "/JOBS"));
    // Flushed before reading the capture so output still buffered by the program is included.
    StdoutFlush();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nLoading work file. . . . . \n");
    // The loading flag is cleared once the file has been read.
    EXPECT_EQ(gRun.WorkFileLoading, 0);
    EXPECT_EQ(gSettings.PageLength, 20);

    auto queued = Queued();
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_EQ(queued[0].Name, "A.TXT");
    EXPECT_EQ(queued[0].LeftMargin, 5);
    EXPECT_EQ(queued[0].PageWidth, 80);
    EXPECT_EQ(queued[1].Name, "B.TXT");
    EXPECT_EQ(queued[1].LeftMargin, 0);
    EXPECT_EQ(queued[2].Name, "C.TXT");
}

// An empty name, an absent file, a directory and a FIFO all give the same not-found report and
// exit code 1.
TEST_F(CommandLineTest, MissingOrUnreadableWorkFileIsReported) {
    ScratchDir dir;
    WorkingDirectory inside(dir.path());
    dir.MakeDir("FOLDER");
    // The FIFO is made with owner read and write only and must exist before the cases run.
    ASSERT_EQ(mkfifo(dir.File("PIPE").c_str(), 0600), 0);
    const struct {
        const char* word;
        const char* report;
    } cases[] = {
        {"/WF:", "\nERROR:  Work file () not found!\n"},
        {"/WF:NOPE", "\nERROR:  Work file (NOPE) not found!\n"},
        {"/WF:FOLDER", "\nERROR:  Work file (FOLDER) not found!\n"},
        // Without a writer, opening a FIFO would wait for ever.
        {"/WF:PIPE", "\nERROR:  Work file (PIPE) not found!\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_REPORT(ApplySwitch(c.word), 1, c.report);
    }
}

// Quoted names with blanks and non-ASCII letters resolve, the 300 leading blanks are passed over,
// and the queued name is the last path component only; no skipped document means every line named
// a file.
TEST_F(CommandLineTest, WorkFileLinesOfAnyLengthWithQuotedNames) {
    ScratchDir dir;
    WorkingDirectory inside(dir.path());
    const std::string deep = std::string(120, 'd') + "/" + std::string(120, 'e');
    dir.Write(deep + "/Long Name.txt", "1");
    dir.Write("Café menu.txt", "2");
    dir.Write("plain.txt", "3");
    // CR alone also ends a line; the long line would be cut in two by a 255-byte limit.
    dir.Write("jobs", "\"" + dir.path() + "/" + deep + "/Long Name.txt\"\r\"Café menu.txt\"\r\n" +
                          std::string(300, ' ') + "plain.txt\n");
    testing::internal::CaptureStdout();
    LoadWorkFile("/WF:jobs");
    StdoutFlush();
    // The captured loading message is discarded; capturing only keeps it out of the test's output.
    testing::internal::GetCapturedStdout();

    auto queued = Queued();
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_EQ(queued[0].Name, "Long Name.txt");
    EXPECT_EQ(queued[1].Name, "Café menu.txt");
    EXPECT_EQ(queued[2].Name, "plain.txt");
    EXPECT_EQ(gRun.DocumentsSkipped, 0);
}

// 200 documents in one subdirectory, each named in upper case, must cost at most two directory
// listings in all, so listings are reused across lines rather than read once per word.
TEST_F(CommandLineTest, AWorkFileListsEachDirectoryOnce) {
    ScratchDir dir;
    WorkingDirectory inside(dir.path());
    std::string lines;
    for (int i = 0; i < 200; ++i) {
        std::string name = "doc" + std::to_string(i) + ".txt";
        dir.Write("docs/" + name, "x");
        // Spelt otherwise than on disk, so that each word needs the case-blind lookup.
        lines += "DOCS/" + UpperText(name) + "\n";
    }
    dir.Write("jobs", lines);
    // DirectoryListingsRead is a running count, so only the difference over the load is checked.
    uint64_t before = DirectoryListingsRead();
    testing::internal::CaptureStdout();
    LoadWorkFile("/WF:jobs");
    StdoutFlush();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(gRun.QueueCount, 200);
    // The working directory (for "DOCS") and docs/ itself.
    EXPECT_LE(DirectoryListingsRead() - before, 2u);
}

// Neither case names an existing document: one file holds every byte value 1000 times over
// (256,000 bytes), the other a single 10 MiB line with no line end. Loading must still finish
// normally, queue nothing and clear the loading flag.
TEST_F(CommandLineTest, HostileWorkFilesQueueNothingAndEndNormally) {
    ScratchDir dir;
    WorkingDirectory inside(dir.path());
    dir.Write("A.TXT", "a");
    std::string binary;
    for (int i = 0; i < 1000; ++i) {
        for (int b = 0; b < 256; ++b) binary += static_cast<char>(b);
    }
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"BINARY", binary},
        {"LONGLINE", std::string(10 * 1024 * 1024, 'A')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write(c.name, c.content);
        // Reset per case so the second case's skipped count is its own.
        gRun.DocumentsSkipped = 0;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        LoadWorkFile(std::string("/WF:") + c.name);
        StdoutFlush();
        std::string output = testing::internal::GetCapturedStdout();
        std::string warnings = testing::internal::GetCapturedStderr();
        // The first 20 characters are exactly the start of the loading message.
        EXPECT_EQ(output.substr(0, 20), "\nLoading work file. ");
        EXPECT_EQ(gRun.QueueCount, 0);
        EXPECT_EQ(gRun.WorkFileLoading, 0);
        // Every word that named nothing was named on standard error.
        EXPECT_GT(gRun.DocumentsSkipped, 0);
        // Warnings on standard error start with the program name and a colon.
        EXPECT_EQ(warnings.substr(0, 8), "qspool: ");
    }
}

}  // namespace
