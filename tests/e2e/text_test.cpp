// Documents as Linux has them, end to end: UTF-8 and code page 437 side by side on screen and
// paper, tabs, and a document larger than 4 GiB.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "e2e/harness.h"
#include "platform/kit/unicode.h"

namespace {

struct TextRun {
    TempDir dir;
    RunOptions options;

    explicit TextRun(const TestConfig& config = {}) {
        dir.Write("QSCONFIG.CFG", ConfigRecordBytes(config));
        options.cwd = dir.path();
        options.env["QSPOOL_LPT1"] = dir.File("out.prn");
    }
};

// The characters of a run of cells as UTF-8, the right half of a wide character left out.
std::string Cells(const TerminalSession& s, int row, int col, int len) {
    std::string text;
    for (int c = col; c < col + len; ++c) {
        if (!s.WideRightHalf(row, c)) AppendUtf8(text, s.CellChar(row, c));
    }
    return text;
}

std::string Repeat(const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

TEST(TextTest, Utf8AndCodePage437DocumentsSideBySide) {
    TextRun run;
    const std::string e = "\xC3\xA9";        // é
    const std::string kan = "\xE6\xBC\xA2";  // 漢
    const std::string utf8Lines[] = {
        "Caf" + e + " na\xC3\xAFve \xE2\x80\x94 r" + e + "sum" + e,
        "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90 box \xE2\x94\x82",
        "\tTabbed " + kan + "\tend",
        Repeat(e, 100),
        Repeat(kan, 40),
    };
    std::string utf8Doc;
    for (const std::string& line : utf8Lines) utf8Doc += line + "\n";
    const std::string cp437Doc = "Caf\x82 \xC9\xCD\xBB\r\n\tx\r\n\xB0\xB1\xB2 \x82t\x82\r\n";
    run.dir.Write("caf\xC3\xA9.txt", utf8Doc);
    run.dir.Write("CP437.TXT", cp437Doc);
    run.options.args = {"caf\xC3\xA9.txt", "CP437.TXT"};
    TerminalSession s(QSPOOL_BIN, run.options);

    // The end-of-copy pause holds each document's last lines in the viewing window.
    ASSERT_TRUE(s.WaitFor([&] {
        return Cells(s, 9, 13, 3) == "100" && Cells(s, 9, 38, 12) == "caf\xC3\xA9.txt    " &&
               Cells(s, 21, 2, 2) == kan;
    })) << DescribeScreen(s);
    EXPECT_EQ(Cells(s, 17, 2, 19), "Caf" + e + " na\xC3\xAFve \xE2\x80\x94 r" + e + "sum" + e);
    EXPECT_EQ(Cells(s, 18, 2, 9), "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90 box \xE2\x94\x82");
    EXPECT_EQ(Cells(s, 19, 2, 27), "        Tabbed " + kan + "       end");
    // 77 columns: 77 accented letters, and 38 wide characters (a 39th would need column 78).
    EXPECT_EQ(Cells(s, 20, 2, 78), Repeat(e, 77) + " ");
    EXPECT_EQ(Cells(s, 21, 2, 78), Repeat(kan, 38) + "  ");
    EXPECT_TRUE(s.WideRightHalf(21, 3));  // the right half of the first 漢
    EXPECT_EQ(Cells(s, 10, 38, 9), "CP437.TXT");

    ASSERT_TRUE(s.WaitFor([&] {
        return Cells(s, 9, 38, 9) == "CP437.TXT" && Cells(s, 9, 13, 3) == "100" &&
               Cells(s, 21, 2, 3) == "\xE2\x96\x91\xE2\x96\x92\xE2\x96\x93";
    })) << DescribeScreen(s);
    EXPECT_EQ(Cells(s, 19, 2, 8), "Caf" + e + " \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97");
    EXPECT_EQ(Cells(s, 20, 2, 10), "        x ");
    EXPECT_EQ(Cells(s, 21, 2, 7), "\xE2\x96\x91\xE2\x96\x92\xE2\x96\x93 " + e + "t" + e);
    ASSERT_TRUE(s.WaitForExit()) << DescribeScreen(s);
    EXPECT_EQ(s.ExitCode(), 0);

    // Paper: each document in its own bytes, tabs as blanks to the next multiple of 8.
    std::string utf8Printed;
    for (std::string line : utf8Lines) {
        if (line[0] == '\t') line = "        Tabbed " + kan + "       end";
        utf8Printed += line + "\r\n";
    }
    EXPECT_EQ(run.dir.Read("out.prn"), utf8Printed + "\f\r\n" +
                                           "Caf\x82 \xC9\xCD\xBB\r\n        x\r\n"
                                           "\xB0\xB1\xB2 \x82t\x82\r\n\f\r\n");
}

TEST(TextTest, TabsAndAccentsHoldTheMarginAndThePageWidth) {
    TextRun run({.watchEdge = 1, .leftMargin = 5, .pageWidth = 20});
    run.dir.Write("TABS.TXT", "\t\t\t\t\tfar\n\tx\tyz\n" + Repeat("\xC3\xA9", 30) + "\n");
    run.options.args = {"TABS.TXT"};
    TerminalSession s(QSPOOL_BIN, run.options);
    ASSERT_TRUE(s.WaitForExit()) << DescribeScreen(s);
    EXPECT_EQ(s.ExitCode(), 0);
    // Five blanks of margin, then 20 columns of the line's own (the width set on the command
    // line or in the configuration grows by the margin).
    EXPECT_EQ(run.dir.Read("out.prn"), std::string(25, ' ') + "\r\n" +
                                           "             x       yz\r\n"
                                           "     " +
                                           Repeat("\xC3\xA9", 20) + "\r\n\f\r\n");
}

TEST(TextTest, FiveGibibyteDocumentShowsItsSizePagesAndPerCent) {
    TextRun run;
    const std::string name = run.dir.File("HUGE.TXT");
    run.dir.Write("HUGE.TXT", "first line\r\nsecond line\r\n");
    // A hole to 5 GiB: blocks of NUL bytes that take no disk space.
    ASSERT_EQ(truncate(name.c_str(), 5LL << 30), 0);
    run.options.args = {"HUGE.TXT"};
    TerminalSession s(QSPOOL_BIN, run.options);
    // The slowest scroll rate, keyed ahead: the first lines stay in view.
    s.SendText("--");

    // The scan reads every byte, so it takes a while; then the first lines print.
    ASSERT_TRUE(
        s.WaitFor([&] { return s.ScreenText().find("second line") != std::string::npos; }, 100000))
        << DescribeScreen(s);
    EXPECT_EQ(Cells(s, 9, 53, 8), "5.0G    ");
    // 2 lines, then 5 GiB of NUL bytes in lines of 255: 21,053,764 lines on 63-line pages.
    EXPECT_EQ(Cells(s, 9, 5, 4), "334K");
    EXPECT_EQ(Cells(s, 9, 13, 3), "  0");
    EXPECT_EQ(Cells(s, 5, 35, 8), "559240.5");  // minutes at 160 characters a second
    s.SendText("q");
    ASSERT_TRUE(s.WaitForText("Are you SURE you want to quit ? (Y/N)")) << DescribeScreen(s);
    s.SendText("y");
    ASSERT_TRUE(s.WaitForExit()) << DescribeScreen(s);
    EXPECT_EQ(s.ExitCode(), 0);
    std::string printed = run.dir.Read("out.prn");
    EXPECT_EQ(printed.substr(0, 25), "first line\r\nsecond line\r\n");
}

}  // namespace

TEST(TextTest, HeaderTypedInUtf8ReachesTheUtf8DocumentsPages) {
    TextRun run({.pageHeaders = 1, .pageWidth = 20});
    run.dir.Write("NOTE.TXT", "na\xC3\xAFve\n");
    run.options.args = {"NOTE.TXT"};
    TerminalSession s(QSPOOL_BIN, run.options);
    ASSERT_TRUE(s.WaitForText("Do you want to enter a new header ? (Y/N)")) << DescribeScreen(s);
    s.SendText("y");
    ASSERT_TRUE(s.WaitForText("Please enter your new Page Header")) << DescribeScreen(s);
    // The Left key and F1 type nothing; the euro sign has no code-page-437 byte but is typed.
    s.SendText(
        "Gr\xC3\xB6\xC3\x9F"
        "e");
    s.SendKey(Key::Left);
    s.SendKey(Key::F1);
    s.SendText(" \xE2\x82\xAC");
    ASSERT_TRUE(s.WaitFor([&] {
        return s.RowText(16).find(
                   "Gr\xC3\xB6\xC3\x9F"
                   "e \xE2\x82\xAC") != std::string::npos;
    })) << DescribeScreen(s);
    s.SendKey(Key::Enter);
    ASSERT_TRUE(s.WaitForExit()) << DescribeScreen(s);
    EXPECT_EQ(s.ExitCode(), 0);
    EXPECT_EQ(run.dir.Read("out.prn"),
              "      Gr\xC3\xB6\xC3\x9F"
              "e \xE2\x82\xAC       \r\n\r\n"
              "na\xC3\xAFve\r\n\f\r\n");
}

TEST(TextTest, ACharacterTheTerminalCannotShowTakesOneReplacementCell) {
    TextRun run;
    // U+0085, a control character in UTF-8, has no glyph; é makes the document UTF-8.
    run.dir.Write("ODD.TXT",
                  "a\xC2\x85"
                  "b \xC3\xA9\n");
    run.options.args = {"ODD.TXT"};
    TerminalSession s(QSPOOL_BIN, run.options);
    ASSERT_TRUE(s.WaitFor([&] {
        return Cells(s, 21, 2, 5) ==
               "a\xEF\xBF\xBD"
               "b \xC3\xA9";
    })) << DescribeScreen(s);
    ASSERT_TRUE(s.WaitForExit()) << DescribeScreen(s);
    EXPECT_EQ(run.dir.Read("out.prn"),
              "a\xC2\x85"
              "b \xC3\xA9\r\n\f\r\n");
}

// A log with one stray Latin-1 byte is still UTF-8: its accents show, the stray byte shows as one
// U+FFFD, and the printer file, which passes bytes through, gets the document's own bytes.
TEST(TextTest, AUtf8LogWithOneStrayByteKeepsItsAccents) {
    TextRun run;
    const std::string log =
        "Caf\xC3\xA9 cr\xC3\xA8me\n"
        "br\xC3\xBBl\xC3\xA9"
        "e na\xC3\xAFve\n"
        "stray \xE9 byte\n";
    run.dir.Write("APP.LOG", log);
    run.options.args = {"APP.LOG"};
    TerminalSession s(QSPOOL_BIN, run.options);
    ASSERT_TRUE(s.WaitFor([&] { return Cells(s, 21, 2, 12) == "stray \xEF\xBF\xBD byte"; }))
        << DescribeScreen(s);
    EXPECT_EQ(Cells(s, 19, 2, 10), "Caf\xC3\xA9 cr\xC3\xA8me");
    EXPECT_EQ(Cells(s, 20, 2, 12),
              "br\xC3\xBBl\xC3\xA9"
              "e na\xC3\xAFve");
    ASSERT_TRUE(s.WaitForExit()) << DescribeScreen(s);
    EXPECT_EQ(run.dir.Read("out.prn"),
              "Caf\xC3\xA9 cr\xC3\xA8me\r\n"
              "br\xC3\xBBl\xC3\xA9"
              "e na\xC3\xAFve\r\n"
              "stray \xE9 byte\r\n\f\r\n");
}

TEST(TextTest, QspoolEncodingForcesHowDocumentsAreRead) {
    // Four accents and a stray byte: UTF-8 when the program decides.
    const std::string doc = "\xC3\xA9\xC3\xA8\xC3\xA0\xC3\xB9 \xE9\n";
    const struct {
        const char* value;
        std::string shown;
    } cases[] = {
        {"auto", "\xC3\xA9\xC3\xA8\xC3\xA0\xC3\xB9 \xEF\xBF\xBD"},
        {"UTF-8", "\xC3\xA9\xC3\xA8\xC3\xA0\xC3\xB9 \xEF\xBF\xBD"},
        {"cp437",
         "\xE2\x94\x9C\xE2\x8C\x90\xE2\x94\x9C\xC2\xBF\xE2\x94\x9C\xC3\xA1\xE2\x94\x9C\xE2\x95"
         "\xA3 \xCE\x98"},
        {"latin1", "\xC3\x83\xC2\xA9\xC3\x83\xC2\xA8\xC3\x83\xC2\xA0\xC3\x83\xC2\xB9 \xC3\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TextRun run;
        run.dir.Write("DOC.TXT", doc);
        run.options.args = {"DOC.TXT"};
        run.options.env["QSPOOL_ENCODING"] = c.value;
        TerminalSession s(QSPOOL_BIN, run.options);
        ASSERT_TRUE(s.WaitFor([&] { return s.RowText(21).find(c.shown) != std::string::npos; }))
            << DescribeScreen(s);
        ASSERT_TRUE(s.WaitForExit()) << DescribeScreen(s);
        EXPECT_EQ(s.ExitCode(), 0);
        EXPECT_EQ(run.dir.Read("out.prn"), doc.substr(0, doc.size() - 1) + "\r\n\f\r\n");
    }

    TextRun run;
    run.dir.Write("DOC.TXT", doc);
    run.options.args = {"DOC.TXT"};
    run.options.env["QSPOOL_ENCODING"] = "latin-9";
    ConsoleResult result = RunConsoleProgram(QSPOOL_BIN, run.options);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("qspool: QSPOOL_ENCODING: Unknown encoding \"latin-9\""),
              std::string::npos)
        << result.output;
    EXPECT_FALSE(run.dir.Exists("out.prn"));
}

// A header typed for one document and used again for the next is printed in the next one's
// encoding; a character the document's encoding lacks is refused as it is typed.
TEST(TextTest, AStoredHeaderFollowsTheEncodingOfEachDocument) {
    const std::string cp437Doc = "Caf\x82\n";
    const std::string utf8Doc = "na\xC3\xAFve\n";
    const std::string cp437Header = std::string(7, ' ') + "Gr\x94\xE1" + "e" + std::string(8, ' ');
    const std::string utf8Header =
        std::string(7, ' ') + "Gr\xC3\xB6\xC3\x9F" + "e" + std::string(8, ' ');
    const struct {
        const char* name;
        std::string first, second;
        std::string printed;
    } cases[] = {
        {"code page 437, then UTF-8", cp437Doc, utf8Doc,
         cp437Header + "\r\n\r\nCaf\x82\r\n\f\r\n" + utf8Header + "\r\n\r\nna\xC3\xAFve\r\n\f\r\n"},
        {"UTF-8, then code page 437", utf8Doc, cp437Doc,
         utf8Header + "\r\n\r\nna\xC3\xAFve\r\n\f\r\n" + cp437Header + "\r\n\r\nCaf\x82\r\n\f\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextRun run({.pageHeaders = 1, .pageWidth = 20});
        run.dir.Write("FIRST.TXT", c.first);
        run.dir.Write("SECOND.TXT", c.second);
        run.options.args = {"FIRST.TXT", "SECOND.TXT"};
        TerminalSession s(QSPOOL_BIN, run.options);
        ASSERT_TRUE(s.WaitForText("Do you want to enter a new header ? (Y/N)"))
            << DescribeScreen(s);
        s.SendText("y");
        ASSERT_TRUE(s.WaitForText("Please enter your new Page Header")) << DescribeScreen(s);
        auto bells = [&] { return std::count(s.RawOutput().begin(), s.RawOutput().end(), '\a'); };
        long before = bells();
        // The check mark has no code-page-437 byte: in that document it is refused.
        s.SendText(
            "Gr\xE2\x9C\x93\xC3\xB6\xC3\x9F"
            "e");
        ASSERT_TRUE(s.WaitFor([&] {
            return s.RowText(16).find(c.first == cp437Doc
                                          ? "Gr\xC3\xB6\xC3\x9F"
                                            "e"
                                          : "Gr\xE2\x9C\x93\xC3\xB6") != std::string::npos;
        })) << DescribeScreen(s);
        if (c.first == cp437Doc) {
            ASSERT_TRUE(s.WaitFor([&] { return bells() > before; })) << "no beep";
        } else {
            // Taken back out: the header must be the same in both cases.
            for (int i = 0; i < 4; ++i) s.SendKey(Key::Backspace);
            s.SendText(
                "\xC3\xB6\xC3\x9F"
                "e");
        }
        s.SendKey(Key::Enter);
        ASSERT_TRUE(s.WaitForText("Do you want to enter a new header ? (Y/N)"))
            << DescribeScreen(s);
        s.SendText("n");
        ASSERT_TRUE(s.WaitForText("Do you want to use a header for this document ? (Y/N)"))
            << DescribeScreen(s);
        s.SendText("y");
        ASSERT_TRUE(s.WaitForExit()) << DescribeScreen(s);
        EXPECT_EQ(s.ExitCode(), 0);
        EXPECT_EQ(run.dir.Read("out.prn"), c.printed);
    }
}
