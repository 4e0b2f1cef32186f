// The print engine's events drawn as PDF: form feeds inside lines, single-byte documents
// converted, one PDF for a run or one for each document; and the sheet options of a printer name.
#include "printer/pdf_drawing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/pdf_text.h"
#include "support/scratch_dir.h"

namespace {

class StringSink : public ByteSink {
  public:
    bool Put(std::string_view bytes) override {
        bytes_.append(bytes);
        return true;
    }
    std::string bytes_;
};

class PdfDrawingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (pdf_text::FontFile(pdf_text::kTestMonoFamily).empty()) {
            GTEST_SKIP() << "DejaVu Sans Mono is missing";
        }
    }
    // The sheets of a PDF, the lines that show anything on each.
    std::vector<std::vector<std::string>> Sheets(const std::string& pdf) {
        return pdf_text::PageLines(dir.Write("out-" + std::to_string(++written) + ".pdf", pdf));
    }
    ScratchDir dir;
    int written = 0;
};

TEST_F(PdfDrawingTest, FormFeedsInsideLinesEndSheetsAsThePrinterWould) {
    auto drawing = MakePdfDrawing(true);
    StringSink sink;
    ASSERT_TRUE(drawing->BeginDocument("auto.txt", sink));
    drawing->Layout({TextEncoding::Utf8, 0, 80, 10, 20});
    for (const char* line : {"one", "two\fthree", "four\f", "\ffive", "six"}) {
        ASSERT_TRUE(drawing->Line(line, sink)) << line;
    }
    ASSERT_TRUE(drawing->PageBreak(sink));
    ASSERT_TRUE(drawing->EndDocument(sink));
    ASSERT_TRUE(drawing->Finish(sink));
    // "four\f" then "\ffive": a form feed on a sheet that holds nothing ejects a blank one, as
    // the print engine counts it.
    std::vector<std::vector<std::string>> expected = {
        {"one", "two"}, {"three", "four"}, {}, {"five", "six"}};
    EXPECT_EQ(Sheets(sink.bytes_), expected);
}

TEST_F(PdfDrawingTest, SingleByteDocumentsDrawTheirCharactersAndOverstrike) {
    auto drawing = MakePdfDrawing(false);
    StringSink sink;
    ASSERT_TRUE(drawing->BeginDocument("dos.txt", sink));
    drawing->Layout({TextEncoding::Cp437, 66, 80, 66, 20});
    // A code page 437 frame, an accent, and a bold word as man writes it.
    ASSERT_TRUE(drawing->Line("\xC9\xCD\xCD\xBB caf\x82", sink));
    ASSERT_TRUE(drawing->Line("N\bNA\bAM\bME\bE", sink));
    ASSERT_TRUE(drawing->EndDocument(sink));
    std::vector<std::vector<std::string>> expected = {
        {"\xE2\x95\x94\xE2\x95\x90\xE2\x95\x90\xE2\x95\x97 caf\xC3\xA9", "NAME"}};
    EXPECT_EQ(Sheets(sink.bytes_), expected);

    // Each document is a PDF of its own: the next starts afresh, in Latin-1.
    StringSink next;
    ASSERT_TRUE(drawing->BeginDocument("latin.txt", next));
    drawing->Layout({TextEncoding::Latin1, 66, 80, 66, 20});
    ASSERT_TRUE(drawing->Line("caf\xE9", next));
    ASSERT_TRUE(drawing->EndDocument(next));
    EXPECT_EQ(Sheets(next.bytes_), std::vector<std::vector<std::string>>{{"caf\xC3\xA9"}});
}

TEST_F(PdfDrawingTest, ASheetWithNoRoomFailsTheDocumentAndSaysWhy) {
    auto drawing = MakePdfDrawing(true);
    PdfPageOptions sheet;
    sheet.marginLeftPt = sheet.marginRightPt = 300;
    drawing->Sheet(sheet);
    StringSink sink;
    EXPECT_FALSE(drawing->BeginDocument("wide.txt", sink));
    EXPECT_FALSE(drawing->Line("lost", sink));
    EXPECT_EQ(drawing->FailureDetail(),
              ": the pages cannot be drawn: the margins leave no room on the sheet");
}

TEST(SheetOptions, EachOptionTakesItsValues) {
    const struct {
        const char* option;
        SheetOptionResult result;
    } cases[] = {
        {"media=a4", SheetOptionResult::Taken},
        {"media=", SheetOptionResult::BadValue},
        {"orientation=landscape", SheetOptionResult::Taken},
        {"orientation=portrait", SheetOptionResult::Taken},
        {"orientation=sideways", SheetOptionResult::BadValue},
        {"font=Liberation Mono", SheetOptionResult::Taken},
        {"font=", SheetOptionResult::BadValue},
        {"format=text", SheetOptionResult::NotSheetOption},
        {"landscape", SheetOptionResult::NotSheetOption},
    };
    for (const auto& c : cases) {
        SheetChoice choice;
        std::string error;
        EXPECT_EQ(ParseSheetOption(c.option, choice, error), c.result) << c.option;
        EXPECT_EQ(error.empty(), c.result != SheetOptionResult::BadValue) << c.option;
    }
    SheetChoice choice;
    std::string error;
    ParseSheetOption("media=letter", choice, error);
    ParseSheetOption("orientation=landscape", choice, error);
    ParseSheetOption("font=Liberation Mono", choice, error);
    EXPECT_EQ(choice.media, "letter");
    EXPECT_TRUE(choice.landscape);
    EXPECT_EQ(choice.font, "Liberation Mono");
}

}  // namespace
