// Steering a run from the keyboard end to end: qspool in a terminal, its printer a file.
#include <gtest/gtest.h>

#include <string>

#include "e2e/harness.h"

namespace {

// Sensor off, no duplicates, screen saved, page length, 160 CPS, page headers as given, no other
// furniture, margin 0, width 80.
std::string Config(int pageLength, int pageHeaders) {
    return ConfigRecordBytes({.sensor = 0, .pageLength = pageLength, .pageHeaders = pageHeaders});
}

std::string Lines(const std::string& prefix, int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += prefix + " line " + std::to_string(i) + "\r\n";
    return text;
}

// ASCII cells of a row from a column on; other characters read as '?'.
std::string Cells(const TerminalSession& s, int row, int col, int len) {
    std::string text;
    for (int c = col; c < col + len; ++c) {
        char32_t ch = s.CellChar(row, c);
        text += ch < 0x80 ? static_cast<char>(ch) : '?';
    }
    return text;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(SteeringTest, ARunSteeredByKeys) {
    TempDir dir;
    dir.Write("QSCONFIG.CFG", Config(63, 1));
    dir.Write("DOC01.TXT", Lines("DOC01", 400));
    for (int i = 2; i <= 14; ++i) {
        std::string name = (i < 10 ? "DOC0" : "DOC") + std::to_string(i);
        dir.Write(name + ".TXT", Lines(name, 8));
    }
    RunOptions options;
    options.cwd = dir.path();
    options.env["QSPOOL_LPT1"] = dir.File("out.prn");
    options.args = {"DOC*.TXT"};
    TerminalSession s(QSPOOL_BIN, options);
    auto cells = [&](int row, int col, int len) { return Cells(s, row, col, len); };

    // The header question holds the first copy: the answer and the two slower-scroll keys go
    // in together, so the lines take 600 ms from the third on and the run stays steerable.
    ASSERT_TRUE(s.WaitForText("Current Page Header")) << DescribeScreen(s);
    s.SendText("n--");
    ASSERT_TRUE(s.WaitFor([&] { return cells(5, 51, 9) == " Slowest "; })) << DescribeScreen(s);
    EXPECT_EQ(cells(9, 38, 9), "DOC01.TXT");
    EXPECT_EQ(cells(10, 38, 9), "DOC02.TXT");
    EXPECT_EQ(cells(5, 15, 4), "  13");

    // Pause and resume.
    s.SendText("p");
    ASSERT_TRUE(s.WaitForText("Output has been paused. Press any key to continue..."))
        << DescribeScreen(s);
    EXPECT_EQ(s.CellAttr(24, 12), 47);
    std::string held = s.RowText(21);
    s.SendText(" ");
    ASSERT_TRUE(s.WaitFor([&] {
        return s.RowText(21) != held && s.RowText(24).find("paused") == std::string::npos;
    })) << DescribeScreen(s);

    // Output off and on again: two bars in the viewing window.
    s.SendText("o");
    ASSERT_TRUE(s.WaitForText("* * No longer outputing to the printer. * *")) << DescribeScreen(s);
    EXPECT_TRUE(s.WaitFor([&] { return cells(5, 4, 7) == "Screen "; }));
    s.SendText("O");
    ASSERT_TRUE(s.WaitForText("* * Output re-directed to the printer. * *")) << DescribeScreen(s);
    EXPECT_TRUE(s.WaitFor([&] { return cells(5, 4, 7) == "Printer"; }));
    EXPECT_NE(s.ScreenText().find("* * No longer outputing to the printer. * *"),
              std::string::npos);

    // Scroll faster, then slower again.
    s.SendText("+");
    ASSERT_TRUE(s.WaitFor([&] { return cells(5, 51, 9) == "  Slow   "; })) << DescribeScreen(s);
    // Characters typed before the "-" are handled first, one a line: each only chirps. As one
    // byte each was a key's code: ╚ Up, ╗ F1, ♥ Ctrl-C, → Ctrl-Z.
    s.SendText("╚╗♥→-");
    ASSERT_TRUE(s.WaitFor([&] { return cells(5, 51, 9) == " Slowest "; })) << DescribeScreen(s);
    EXPECT_EQ(cells(5, 76, 2), "1 ");
    EXPECT_NE(s.ScreenText().find("Tap F-1 to display the Secondary command list"),
              std::string::npos)
        << DescribeScreen(s);
    EXPECT_EQ(s.ScreenText().find("quit ?"), std::string::npos) << DescribeScreen(s);

    // One copy more, then one less.
    s.SendKey(Key::Up);
    ASSERT_TRUE(s.WaitFor([&] { return cells(5, 76, 2) == "2 "; })) << DescribeScreen(s);
    s.SendKey(Key::Down);
    ASSERT_TRUE(s.WaitFor([&] { return cells(5, 76, 2) == "1 "; })) << DescribeScreen(s);

    // Headers off for the copies that follow: no more header questions.
    s.SendText("u");
    ASSERT_TRUE(s.WaitForText("Headers Disabled !")) << DescribeScreen(s);
    ASSERT_TRUE(s.WaitFor([&] {
        return s.ScreenText().find("Header Status") == std::string::npos;
    })) << DescribeScreen(s);

    // F1 twice: the secondary list, then the primary one again.
    s.SendKey(Key::F1);
    ASSERT_TRUE(s.WaitForText("Tap F-1 to display the Primary command list")) << DescribeScreen(s);
    EXPECT_EQ(cells(24, 1, 8), "Defaults");
    s.SendKey(Key::F1);
    ASSERT_TRUE(s.WaitForText("Tap F-1 to display the Secondary command list"))
        << DescribeScreen(s);
    EXPECT_EQ(cells(24, 1, 6), "Abort ");

    // The Queue View over 13 waiting documents: two pages.
    s.SendText("v");
    ASSERT_TRUE(s.WaitForText("Queue View")) << DescribeScreen(s);
    ASSERT_TRUE(s.WaitForText("Tap PgDn for more, or press any key to return"));
    EXPECT_EQ(cells(11, 7, 3), " 1:");
    EXPECT_EQ(cells(11, 28, 9), "DOC02.TXT");
    EXPECT_EQ(cells(20, 7, 3), "10:");
    s.SendKey(Key::PgDn);
    // The prompt is drawn after the rows.
    ASSERT_TRUE(s.WaitFor([&] {
        return cells(11, 7, 3) == "11:" &&
               s.ScreenText().find("End of Queue. Press any key to return") != std::string::npos;
    })) << DescribeScreen(s);
    EXPECT_EQ(cells(11, 28, 9), "DOC12.TXT");
    EXPECT_EQ(cells(13, 28, 9), "DOC14.TXT");
    EXPECT_EQ(cells(14, 7, 3), "   ");
    s.SendKey(Key::PgUp);
    ASSERT_TRUE(s.WaitFor([&] {
        return cells(11, 7, 3) == " 1:" &&
               s.ScreenText().find("Tap PgDn for more") != std::string::npos;
    })) << DescribeScreen(s);
    EXPECT_EQ(cells(20, 28, 9), "DOC11.TXT");
    s.SendText(" ");
    ASSERT_TRUE(s.WaitFor([&] { return s.ScreenText().find("Queue View") == std::string::npos; }))
        << DescribeScreen(s);

    // Nuke the next document.
    s.SendText("n");
    ASSERT_TRUE(s.WaitForText("Are you SURE you want to delete the next doc in Que ? (Y/N)"))
        << DescribeScreen(s);
    s.SendText("y");
    ASSERT_TRUE(s.WaitFor([&] {
        return cells(10, 38, 9) == "DOC03.TXT" && cells(5, 15, 4) == "  12";
    })) << DescribeScreen(s);

    // Abort the first document: the nuked one is skipped and the third starts.
    s.SendText("a");
    ASSERT_TRUE(s.WaitForText("Are you sure you want to abort this document ? (Y/N)"))
        << DescribeScreen(s);
    s.SendText("y");
    ASSERT_TRUE(s.WaitFor([&] { return cells(9, 38, 9) == "DOC03.TXT"; })) << DescribeScreen(s);

    // Quit: first declined, then confirmed while the third document prints.
    ASSERT_TRUE(s.WaitForText("DOC03 line 2")) << DescribeScreen(s);
    s.SendText("q");
    ASSERT_TRUE(s.WaitForText("Are you SURE you want to quit ? (Y/N)")) << DescribeScreen(s);
    s.SendText("n");
    ASSERT_TRUE(s.WaitForText("DOC03 line 3")) << DescribeScreen(s);
    s.SendText("Q");
    ASSERT_TRUE(s.WaitForText("Are you SURE you want to quit ? (Y/N)")) << DescribeScreen(s);
    s.SendText("Y");
    ASSERT_TRUE(s.WaitForExit()) << DescribeScreen(s);
    EXPECT_EQ(s.ExitCode(), 0);
    EXPECT_FALSE(s.AltScreenActive());
    EXPECT_TRUE(s.CursorVisible());
    // The aborted first document ejected its one page; the third was cut short on its first
    // page; eleven never began.
    EXPECT_NE(s.RawOutput().find("qspool: 1 document cut short, 2 pages to " + dir.File("out.prn") +
                                 "; 1 aborted; 1 removed from the queue; 11 not printed\r\n"),
              std::string::npos)
        << s.RawOutput().substr(s.RawOutput().size() - 300);

    std::string printed = dir.Read("out.prn");
    size_t cancel = printed.find("\x1B\x18");
    ASSERT_NE(cancel, std::string::npos);
    EXPECT_NE(printed.rfind("DOC01 line 3\r\n", cancel), std::string::npos);
    EXPECT_EQ(printed.find("DOC01 line 400"), std::string::npos);
    EXPECT_EQ(printed.find("DOC02 line"), std::string::npos);
    EXPECT_NE(printed.find("DOC03 line 3\r\n", cancel), std::string::npos);
    EXPECT_EQ(printed.find("DOC04 line"), std::string::npos);
    EXPECT_EQ(printed.substr(printed.size() - 5), "\x18\x0C\x0C\r\n");
    EXPECT_EQ(Count(printed, "\x1B\x18"), 1u);
}

TEST(SteeringTest, AHeaderTypedAtThePromptIsPrintedOnEveryPage) {
    TempDir dir;
    dir.Write("QSCONFIG.CFG", Config(12, 1));
    dir.Write("REPORT.TXT", Lines("REPORT", 30));
    RunOptions options;
    options.cwd = dir.path();
    options.env["QSPOOL_LPT1"] = dir.File("out.prn");
    options.args = {"REPORT.TXT"};
    TerminalSession s(QSPOOL_BIN, options);

    ASSERT_TRUE(s.WaitForText("- You had no previous header stored -")) << DescribeScreen(s);
    s.SendText("y");
    ASSERT_TRUE(s.WaitForText("Please enter your new Page Header")) << DescribeScreen(s);
    ASSERT_TRUE(s.WaitForText("Tap ESC to use NO header, or RETURN to use the original"));
    s.SendText("Weekly Figures");
    ASSERT_TRUE(s.WaitFor([&] { return Cells(s, 16, 2, 14) == "Weekly Figures"; }))
        << DescribeScreen(s);
    s.SendKey(Key::Enter);
    ASSERT_TRUE(s.WaitForExit(30000)) << DescribeScreen(s);
    EXPECT_EQ(s.ExitCode(), 0);

    // Every page that carries document lines starts with the centred header.
    std::string printed = dir.Read("out.prn");
    const std::string header = std::string(33, ' ') + "Weekly Figures";
    int pages = 0;
    size_t start = 0;
    while (start < printed.size()) {
        size_t end = printed.find('\x0C', start);
        if (end == std::string::npos) end = printed.size();
        std::string page = printed.substr(start, end - start);
        size_t firstLine = page.find("REPORT line");
        if (firstLine != std::string::npos) {
            ++pages;
            size_t at = page.find(header);
            EXPECT_NE(at, std::string::npos) << "page " << pages << ":\n" << page;
            EXPECT_LT(at, firstLine) << "page " << pages;
        }
        start = end + 1;
    }
    EXPECT_GE(pages, 3);
    EXPECT_EQ(Count(printed, header), static_cast<size_t>(pages));
    EXPECT_NE(printed.find("REPORT line 30\r\n"), std::string::npos);
}

}  // namespace
