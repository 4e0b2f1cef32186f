// The pdf:PATH printer end to end: the sheets hold the pages qspool showed, furniture and all,
// every line whole; the sheet size follows the locale or the options; a terminating signal still
// leaves a PDF of what was shown.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "support/pdf_text.h"

namespace {

class PdfPrinterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (pdf_text::FontFile(pdf_text::kTestMonoFamily).empty() ||
            pdf_text::Run("command -v pdfinfo").empty()) {
            GTEST_SKIP() << "poppler-utils or DejaVu Sans Mono is missing";
        }
        Configure({.sensor = 0, .saveScreen = 0});
        options.cwd = dir.path();
        options.env["QSPOOL_LPT1"] = "pdf:" + dir.File("out.pdf");
        options.stderrFile = dir.File("errors");
    }
    void Configure(const TestConfig& config) {
        dir.Write("QSCONFIG.CFG", ConfigRecordBytes(config));
    }
    // Runs qspool to its end; the pages its closing line counts.
    int Print(const std::vector<std::string>& args) {
        options.args = args;
        TerminalSession s(QSPOOL_BIN, options);
        EXPECT_TRUE(s.WaitForExit(30000)) << DescribeScreen(s);
        EXPECT_EQ(s.ExitCode(), 0) << s.RawOutput();
        std::smatch m;
        std::string output = s.RawOutput();
        if (!std::regex_search(output, m, std::regex("(\\d+) pages? to [^\\r\\n]*out\\.pdf"))) {
            ADD_FAILURE() << "no summary naming out.pdf: " << output;
            return -1;
        }
        return std::stoi(m[1]);
    }
    std::string Pdf() const { return dir.File("out.pdf"); }
    int PdfPages() const { return std::stoi("0" + pdf_text::Info(Pdf(), "Pages")); }

    TempDir dir;
    RunOptions options;
};

std::string Squeezed(std::string text) {
    text.erase(
        std::unique(text.begin(), text.end(), [](char a, char b) { return a == ' ' && b == ' '; }),
        text.end());
    return text;
}

std::string Lines(const std::string& prefix, int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) text += prefix + " " + std::to_string(i) + "\n";
    return text;
}

// Auto pages break at the document's form feeds; Manual pages carry stamp, footer and margin.
TEST_F(PdfPrinterTest, AutoAndManualPagesAreSheetsWithTheirFurniture) {
    dir.Write("AUTO.TXT", Lines("first", 1, 20) + "\f" + Lines("second", 1, 30) + "\fthird 1\n");
    dir.Write("MAN.TXT", Lines("row", 1, 130));
    Configure({.sensor = 0,
               .saveScreen = 0,
               .pageLength = 60,
               .pageNumbers = 1,
               .dateTime = 1,
               .leftMargin = 6});
    int pages = Print({"AUTO.TXT", "MAN.TXT"});
    EXPECT_EQ(PdfPages(), pages);
    EXPECT_EQ(pages, 6);
    std::vector<std::vector<std::string>> sheets = pdf_text::PageLines(Pdf());
    ASSERT_EQ(sheets.size(), 6u);
    EXPECT_EQ(sheets[0].front(), "first 1");
    EXPECT_EQ(sheets[0].back(), "first 20");
    EXPECT_EQ(sheets[1].front(), "second 1");
    EXPECT_EQ(sheets[1].size(), 30u);
    EXPECT_EQ(sheets[2], std::vector<std::string>{"third 1"});
    // The stamp opens the Manual document, each sheet ends with its page number (pdftotext
    // spaces words as it measures them: runs of blanks are compared as one).
    EXPECT_TRUE(Squeezed(sheets[3].at(0)).starts_with("* File name : MAN.TXT")) << sheets[3][0];
    EXPECT_TRUE(Squeezed(sheets[3].at(1)).starts_with("* Printed:")) << sheets[3][1];
    EXPECT_EQ(sheets[3].at(2), "row 1");
    for (int page = 1; page <= 3; ++page) {
        EXPECT_EQ(Squeezed(sheets[2 + page].back()), "- " + std::to_string(page) + " of 3 -");
    }
}

// A line wider than the sheet wraps onto marked rows of the same sheet: no character lost, no
// sheet added.
TEST_F(PdfPrinterTest, A200ColumnLineIsWholeAndThePageCountUnchanged) {
    std::string wide;
    for (int i = 0; i < 20; ++i) wide += "col" + std::to_string(100 + i * 10).substr(0, 3) + "----";
    ASSERT_EQ(wide.size(), 200u);
    dir.Write("WIDE.TXT", Lines("line", 1, 40) + wide + "\n" + Lines("line", 41, 100));
    Configure({.sensor = 0, .saveScreen = 0, .pageLength = 60});
    int pages = Print({"WIDE.TXT"});
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(PdfPages(), 2);
    std::vector<std::vector<std::string>> sheets = pdf_text::PageLines(Pdf());
    ASSERT_EQ(sheets.size(), 2u);
    std::string joined;
    for (const std::string& line : sheets[0]) {
        if (line.starts_with("col") || line.starts_with("\xE2\x86\xB3")) {
            joined += line.starts_with("col") ? line : line.substr(3);
        }
    }
    EXPECT_EQ(joined, wide);
}

TEST_F(PdfPrinterTest, PaperFollowsTheLocaleOrTheOptions) {
    dir.Write("A.TXT", "alpha\n");
    const struct {
        const char* paper;
        const char* printer;
        const char* size;
    } cases[] = {
        {"de_DE.UTF-8", "", "595.276 x 841.89"},
        {"en_US.UTF-8", "", "612 x 792"},
        {"en_US.UTF-8", "?media=a4", "595.276 x 841.89"},
        {"de_DE.UTF-8", "?media=legal", "612 x 1008"},
        {"de_DE.UTF-8", "?orientation=landscape", "841.89 x 595.276"},
        {"de_DE.UTF-8", "?media=letter&orientation=landscape", "792 x 612"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.paper) + c.printer);
        options.env["LC_PAPER"] = c.paper;
        options.env["QSPOOL_LPT1"] = "pdf:" + Pdf() + c.printer;
        EXPECT_EQ(Print({"A.TXT"}), 1);
        EXPECT_TRUE(pdf_text::Info(Pdf(), "Page size").starts_with(c.size))
            << pdf_text::Info(Pdf(), "Page size");
        EXPECT_EQ(pdf_text::PageLines(Pdf()), std::vector<std::vector<std::string>>{{"alpha"}});
    }
}

TEST_F(PdfPrinterTest, CharactersNoFontHasAreNamedOnStandardError) {
    // U+10380 (Ugaritic): no face installed for the tests has it.
    dir.Write("NOTES.TXT", "a \xF0\x90\x8E\x80 b \xF0\x90\x8E\x80\n");
    dir.Write("PLAIN.TXT", "plain\n");
    EXPECT_EQ(Print({"NOTES.TXT", "PLAIN.TXT"}), 2);
    std::string errors = dir.Read("errors");
    EXPECT_NE(errors.find("qspool: NOTES.TXT: 2 characters had no font (U+10380)\n"),
              std::string::npos)
        << errors;
    EXPECT_EQ(errors.find("PLAIN.TXT"), std::string::npos) << errors;
    // The box keeps the character in the text.
    EXPECT_EQ(pdf_text::PageLines(Pdf())[0][0], "a \xF0\x90\x8E\x80 b \xF0\x90\x8E\x80");
}

// Both while a line is shown (the scroll rate's pause) and while a window waits for a key.
TEST_F(PdfPrinterTest, SigtermMidRunLeavesAValidPdfOfWhatWasShown) {
    dir.Write("DOC.TXT", Lines("line", 1, 100));
    for (bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "printing");
        std::filesystem::remove(Pdf());
        options.args = {"DOC.TXT"};
        TerminalSession s(QSPOOL_BIN, options);
        s.SendText("--");
        ASSERT_TRUE(s.WaitForText("Slowest")) << DescribeScreen(s);
        ASSERT_TRUE(s.WaitForText("line 2")) << DescribeScreen(s);
        if (paused) {
            s.SendText("p");
            ASSERT_TRUE(s.WaitForText("Output has been paused")) << DescribeScreen(s);
        }
        s.Signal(SIGTERM);
        ASSERT_TRUE(s.WaitForExit(10000)) << DescribeScreen(s);
        EXPECT_EQ(s.ExitCode(), 128 + SIGTERM);
        EXPECT_FALSE(s.AltScreenActive());
        ASSERT_EQ(PdfPages(), 1) << pdf_text::Run("pdfinfo '" + Pdf() + "' 2>&1");
        std::vector<std::vector<std::string>> sheets = pdf_text::PageLines(Pdf());
        ASSERT_EQ(sheets.size(), 1u);
        ASSERT_GE(sheets[0].size(), 2u);
        EXPECT_LT(sheets[0].size(), 100u);
        EXPECT_EQ(sheets[0][0], "line 1");
        EXPECT_EQ(sheets[0][1], "line 2");
        // Nothing is left beside it.
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            files += entry.path().filename().string().starts_with(".out.pdf") ? 1 : 0;
        }
        EXPECT_EQ(files, 0);
    }
}

}  // namespace
