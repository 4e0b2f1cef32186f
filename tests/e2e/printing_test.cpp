// Printing end to end: qspool in a terminal with its printer as a file, an off-line printer
// panel, and a document that vanishes before it is printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "e2e/harness.h"

namespace {

std::string NumberedLines(const std::string& prefix, int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += prefix + std::to_string(i) + "\r\n";
    return text;
}

// The built-in values, with the sensor as given.
std::string Config(int sensor) {
    return ConfigRecordBytes({.sensor = sensor});
}

struct PrintRun {
    TempDir dir;
    RunOptions options;

    explicit PrintRun(int sensor = 1) {
        dir.Write("QSCONFIG.CFG", Config(sensor));
        options.cwd = dir.path();
        options.env["QSPOOL_LPT1"] = dir.File("out.prn");
    }
    void OffLine() {
        dir.Write("panel", "8\n");
        options.env["QSPOOL_LPT1_STATUS"] = dir.File("panel");
    }
};

// Row text from a column on, as the user sees it (UTF-8 of the row's cells).
std::string Cells(const TerminalSession& s, int row, int col, int len) {
    std::string text;
    for (int c = col; c < col + len; ++c) {
        char32_t ch = s.CellChar(row, c);
        if (ch < 0x80) {
            text += static_cast<char>(ch);
        } else {
            text += '?';
        }
    }
    return text;
}

TEST(PrintingTest, TwoDocumentsReachThePrinterAndTheScreen) {
    PrintRun run;
    const std::string first = NumberedLines("first ", 70);
    const std::string second = NumberedLines("second ", 3);
    run.dir.Write("FIRST.TXT", first);
    run.dir.Write("SECOND.TXT", second);
    run.options.args = {"FIRST.TXT", "SECOND.TXT"};
    TerminalSession s(QSPOOL_BIN, run.options);

    // The end-of-copy pause holds the first document's figures on screen. A frame can arrive in
    // pieces, so the wait covers the last cells the frame draws as well.
    ASSERT_TRUE(s.WaitFor([&] {
        return Cells(s, 9, 38, 9) == "FIRST.TXT" && Cells(s, 9, 13, 3) == "100" &&
               s.RowText(21).find("first 70") != std::string::npos;
    })) << DescribeScreen(s);
    EXPECT_EQ(Cells(s, 1, 35, 12), "Quillon v4.0");
    EXPECT_EQ(s.CellAttr(1, 35), 15);
    EXPECT_EQ(Cells(s, 3, 2, 11), " Output to ");
    EXPECT_EQ(s.CellAttr(3, 2), 31);
    EXPECT_EQ(Cells(s, 5, 4, 7), "Printer");
    EXPECT_EQ(s.CellAttr(5, 4), 14);
    EXPECT_EQ(Cells(s, 5, 24, 8), " Manual ");
    EXPECT_EQ(Cells(s, 5, 51, 9), " Normal  ");
    EXPECT_EQ(Cells(s, 5, 66, 3), "On ");
    EXPECT_EQ(Cells(s, 9, 5, 4), "   1");
    EXPECT_EQ(s.CellAttr(9, 13), 15);
    EXPECT_EQ(s.CellChar(9, 31), U'\u25A0');
    EXPECT_EQ(s.CellAttr(9, 31), 14);
    EXPECT_EQ(Cells(s, 10, 38, 10), "SECOND.TXT");
    EXPECT_EQ(s.CellAttr(10, 38), 7);
    EXPECT_EQ(s.CellChar(12, 3), U'\u2561');  // ╡ of the directory title
    EXPECT_NE(s.RowText(12).find("Pages =   1 Lines =   7"), std::string::npos) << s.RowText(12);
    EXPECT_NE(s.RowText(21).find("first 70"), std::string::npos) << DescribeScreen(s);
    EXPECT_EQ(s.CellAttr(24, 1), 116);

    ASSERT_TRUE(s.WaitFor([&] { return Cells(s, 10, 38, 9) == "Que Empty"; })) << DescribeScreen(s);
    EXPECT_EQ(s.CellAttr(10, 38), 2);
    ASSERT_TRUE(s.WaitForExit());
    EXPECT_EQ(s.ExitCode(), 0);

    std::string firstPrinted = NumberedLines("first ", 62) + "\f\r\n" +
                               first.substr(NumberedLines("first ", 62).size()) + "\f\r\n";
    EXPECT_EQ(run.dir.Read("out.prn"), firstPrinted + second + "\f\r\n");
}

TEST(PrintingTest, OffLinePrinterWaitsForEsc) {
    PrintRun run;
    run.OffLine();
    run.dir.Write("DOC.TXT", NumberedLines("line ", 5));
    run.options.args = {"DOC.TXT"};
    TerminalSession s(QSPOOL_BIN, run.options);

    ASSERT_TRUE(s.WaitForText("Printer ERROR")) << DescribeScreen(s);
    EXPECT_EQ(s.CellAttr(10, 17), 47);
    EXPECT_TRUE(s.WaitForText("Correct the problem, then press this"));
    EXPECT_EQ(run.dir.Read("out.prn"), "");

    run.dir.Write("panel", "144\n");
    s.SendKey(Key::Esc);
    ASSERT_TRUE(s.WaitForExit()) << DescribeScreen(s);
    EXPECT_EQ(s.ExitCode(), 0);
    EXPECT_EQ(run.dir.Read("out.prn"), NumberedLines("line ", 5) + "\f\r\n");
}

TEST(PrintingTest, PrinterThatCouldNotBeOpenedIsOpenedOnEsc) {
    PrintRun run;
    run.options.env["QSPOOL_LPT1"] = run.dir.File("later/out.prn");
    run.dir.Write("DOC.TXT", NumberedLines("line ", 3));
    run.options.args = {"DOC.TXT"};
    TerminalSession s(QSPOOL_BIN, run.options);

    ASSERT_TRUE(s.WaitForText("Printer ERROR")) << DescribeScreen(s);
    // The reason and the path, in the window's own line (cut to its width).
    EXPECT_TRUE(s.WaitFor([&] {
        return s.RowText(14).find("No such file or directory (/") != std::string::npos;
    })) << DescribeScreen(s);
    std::filesystem::create_directory(run.dir.File("later"));
    s.SendKey(Key::Esc);
    ASSERT_TRUE(s.WaitForExit()) << DescribeScreen(s);
    EXPECT_EQ(s.ExitCode(), 0);
    EXPECT_EQ(run.dir.Read("later/out.prn"), NumberedLines("line ", 3) + "\f\r\n");
}

TEST(PrintingTest, OffLinePrinterAnsweredWithOutputToScreen) {
    PrintRun run;
    run.OffLine();
    run.dir.Write("DOC.TXT", NumberedLines("line ", 2));
    run.options.args = {"DOC.TXT"};
    TerminalSession s(QSPOOL_BIN, run.options);

    ASSERT_TRUE(s.WaitForText("Printer ERROR")) << DescribeScreen(s);
    s.SendText("o");
    // The bar marks where output left the printer; the copy's end pause keeps it in view.
    ASSERT_TRUE(s.WaitForText("No longer outputing to the printer.")) << DescribeScreen(s);
    EXPECT_EQ(Cells(s, 5, 4, 7), "Screen ");
    ASSERT_TRUE(s.WaitForExit()) << DescribeScreen(s);
    EXPECT_EQ(s.ExitCode(), 0);
    EXPECT_EQ(run.dir.Read("out.prn"), "");
}

// Lines in the printer's output so far.
std::size_t PrintedLines(PrintRun& run) {
    std::string out = run.dir.Read("out.prn");
    return static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n'));
}

TEST(PrintingTest, PanelGoingOffLineMidRunStopsTheNextLineOrTwo) {
    PrintRun run;
    run.dir.Write("panel", "144\n");
    run.options.env["QSPOOL_LPT1_STATUS"] = run.dir.File("panel");
    run.dir.Write("DOC.TXT", NumberedLines("line ", 60));
    // Screen only at the slow rate (300 ms a line), then key O sends the lines to the printer.
    run.options.args = {"/OS", "DOC.TXT"};
    TerminalSession s(QSPOOL_BIN, run.options);
    ASSERT_TRUE(s.WaitForText("line 2")) << DescribeScreen(s);
    s.SendText("o");
    ASSERT_TRUE(s.WaitFor([&] { return PrintedLines(run) >= 2; })) << DescribeScreen(s);

    run.dir.Write("panel", "8\n");
    std::size_t printedAtChange = PrintedLines(run);
    ASSERT_TRUE(s.WaitForText("Printer ERROR")) << DescribeScreen(s);
    EXPECT_LE(PrintedLines(run), printedAtChange + 2);
    s.SendText("o");
    s.SendText("q");
    s.SendText("y");
    ASSERT_TRUE(s.WaitForExit()) << DescribeScreen(s);
}

TEST(PrintingTest, DocumentDeletedBeforeItsTurnIsFatal) {
    PrintRun run;
    run.OffLine();
    run.dir.Write("A.TXT", NumberedLines("a ", 3));
    run.dir.Write("B.TXT", NumberedLines("b ", 3));
    run.options.args = {"A.TXT", "B.TXT"};
    TerminalSession s(QSPOOL_BIN, run.options);

    // The error window holds the first document while the second disappears.
    ASSERT_TRUE(s.WaitForText("Printer ERROR")) << DescribeScreen(s);
    std::remove(run.dir.File("B.TXT").c_str());
    s.SendText("s");
    ASSERT_TRUE(s.WaitForExit()) << DescribeScreen(s);
    EXPECT_EQ(s.ExitCode(), 2);
    EXPECT_NE(s.ScreenText().find("ERROR: 2 - File not found (" + run.dir.File("B.TXT") +
                                  "). qspool halted."),
              std::string::npos)
        << DescribeScreen(s);
    EXPECT_FALSE(s.AltScreenActive());
    EXPECT_TRUE(s.CursorVisible());
    EXPECT_EQ(run.dir.Read("out.prn"), NumberedLines("a ", 3) + "\f\r\n");
}

TEST(PrintingTest, PrinterCommandThatEndsAtOnce) {
    PrintRun run(0);
    run.dir.Write("DOC.TXT", NumberedLines("line ", 2000));
    run.options.args = {"DOC.TXT"};
    // It fails as well as ends: whether its end is seen by a write (broken pipe) or only when
    // the port closes depends on timing, and both must give the run-time error.
    run.options.env["QSPOOL_LPT1"] = "|exit 1";
    TerminalSession s(QSPOOL_BIN, run.options);
    ASSERT_TRUE(s.WaitForExit(30000)) << DescribeScreen(s);
    EXPECT_EQ(s.ExitCode(), 160);
    EXPECT_NE(s.ScreenText().find("Runtime error 160"), std::string::npos) << DescribeScreen(s);
    EXPECT_FALSE(s.AltScreenActive());
}

TEST(PrintingTest, PrinterCommandThatFailsNamesItsExitStatusAndLastError) {
    PrintRun run(0);
    run.dir.Write("DOC.TXT", NumberedLines("line ", 3));
    run.options.args = {"DOC.TXT"};
    const std::string command = "|sh -c \"echo first >&2; echo broken >&2; exit 3\"";
    run.options.env["QSPOOL_LPT1"] = command;
    TerminalSession s(QSPOOL_BIN, run.options);
    ASSERT_TRUE(s.WaitForExit(30000)) << DescribeScreen(s);
    EXPECT_EQ(s.ExitCode(), 160);
    EXPECT_NE(s.RawOutput().find("Runtime error 160: Device write fault (" + command +
                                 "): exit status 3: broken\r\n"),
              std::string::npos)
        << DescribeScreen(s);
    // Its complaints went to the error line only, not over the spooler's screen.
    EXPECT_EQ(s.RawOutput().find("first\r\n"), std::string::npos);
}

}  // namespace
