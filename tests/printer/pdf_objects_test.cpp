// The PDF file's structure: numbers, strings and names as PDF reads them, and a cross-reference
// table that points at every object.
#include "printer/pages/pdf_objects.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Integers print without a point. Other values round to three decimals with trailing zeros dropped
// (595.2756 → 595.276, 0.0015 → 0.002). A value that rounds to zero prints "0" with no sign, and
// large values never use exponent form.
TEST(PdfObjectsTest, NumbersStringsAndNamesAreWrittenAsPdfReadsThem) {
    const struct {
        double value;
        const char* text;
    } numbers[] = {
        {0, "0"},           {12, "12"},
        {-3, "-3"},         {0.5, "0.5"},
        {841.89, "841.89"}, {595.2756, "595.276"},
        {-0.0004, "0"},     {-18.25, "-18.25"},
        {0.0015, "0.002"},  {1234567.001, "1234567.001"},
    };
    for (const auto& c : numbers) {
        std::string out;
        AppendPdfNumber(out, c.value);
        EXPECT_EQ(out, c.text) << c.value;
    }

    // UTF-16BE with its mark; a character past the BMP as a surrogate pair; a stray byte U+FFFD.
    EXPECT_EQ(PdfTextString("A\xC3\xA9"), "<FEFF004100E9>");
    // A four-byte UTF-8 character becomes a surrogate pair, and a byte that is not valid UTF-8
    // becomes FFFD. Even an empty string keeps the FEFF mark.
    EXPECT_EQ(PdfTextString("\xF0\x9F\x98\x80"), "<FEFFD83DDE00>");
    EXPECT_EQ(PdfTextString("\xFF"), "<FEFFFFFD>");
    EXPECT_EQ(PdfTextString(""), "<FEFF>");

    EXPECT_EQ(PdfName("ABCDEF+DejaVuSansMono-Bold"), "/ABCDEF+DejaVuSansMono-Bold");
    // Space, parentheses, slash and # are written as # plus two hex digits; letters, digits, + and
    // - stay as they are.
    EXPECT_EQ(PdfName("My Font(1)/#"), "/My#20Font#281#29#2F#23");
}

TEST(PdfObjectsTest, TheCrossReferenceTablePointsAtEveryObject) {
    std::string file;
    int pieces = 0;
    PdfObjectWriter writer;
    StartPdfFile(writer, [&](std::string_view bytes) {
        file.append(bytes);
        ++pieces;
        return true;
    });
    // The catalog and the pages tree are reserved first, as objects 1 and 2. The stream becomes 3,
    // the two later streams 4 and 5, and info 6, which is what the trailer check expects.
    int catalog = ReservePdfObject(writer), pagesId = ReservePdfObject(writer);
    // A stream written before the objects numbered ahead of it, big enough to be handed over
    // in several pieces.
    std::string data(300 * 1024, 'x');
    int stream = ReservePdfObject(writer);
    // Without the last argument the stream is compressed, which the check for a run of 1000 x's
    // shows. Passing false stores the stream unchanged, so its /Length is 13, the length of "kept
    // as it is".
    WritePdfStream(writer, stream, "/Type /Test", data);
    WritePdfStream(writer, ReservePdfObject(writer), "", "kept as it is", false);
    WritePdfStream(writer, ReservePdfObject(writer), "", std::string(200 * 1024, 'z'), false);
    BeginPdfObject(writer, pagesId);
    AppendPdf(writer, "<< /Type /Pages /Kids [] /Count 0 >>");
    EndPdfObject(writer);
    BeginPdfObject(writer, catalog);
    AppendPdf(writer, "<< /Type /Catalog /Pages " + PdfReference(pagesId) + " >>");
    EndPdfObject(writer);
    int info = ReservePdfObject(writer);
    BeginPdfObject(writer, info);
    AppendPdf(writer, "<< >>");
    EndPdfObject(writer);
    FinishPdfFile(writer, catalog, info);

    ASSERT_FALSE(writer.failed);
    EXPECT_TRUE(file.starts_with("%PDF-1.5\n"));
    EXPECT_TRUE(file.ends_with("%%EOF\n"));
    EXPECT_EQ(file.find(std::string(1000, 'x')), std::string::npos) << "the stream is deflated";
    EXPECT_NE(file.find("/Length 13 >>\nstream\nkept as it is\nendstream"), std::string::npos);

    // The bytes after the last "startxref\n" (10 characters) are the decimal offset of the table.
    std::size_t startxref = file.rfind("startxref\n");
    ASSERT_NE(startxref, std::string::npos);
    std::size_t table = std::strtoull(file.c_str() + startxref + 10, nullptr, 10);
    ASSERT_EQ(file.compare(table, 5, "xref\n"), 0);
    // After "xref\n" come the subsection header line and then the entry for object 0; two newlines
    // are skipped to reach object 1.
    std::size_t entry = file.find('\n', file.find('\n', table + 5) + 1) + 1;  // past object 0
    // Each entry is 20 bytes: a 10-digit offset, a space, a 5-digit generation, a space, the type
    // letter at offset 17, and a two-byte line end.
    for (int id = 1; id <= info; ++id, entry += 20) {
        std::size_t offset = std::strtoull(file.c_str() + entry, nullptr, 10);
        EXPECT_EQ(file.compare(entry + 17, 1, "n"), 0) << "object " << id;
        std::string head = std::to_string(id) + " 0 obj\n";
        // The recorded offset must land exactly on the object's header, even though the stream was
        // written before objects 1 and 2.
        EXPECT_EQ(file.compare(offset, head.size(), head), 0) << "object " << id;
    }
    // /Size counts object 0, so it is the highest id plus one.
    EXPECT_NE(file.find("/Size " + std::to_string(info + 1) + " /Root 1 0 R /Info 6 0 R"),
              std::string::npos);
    EXPECT_GE(pieces, 2) << "handed over as it fills, not held to the end";

    // A sink that fails takes nothing more.
    PdfObjectWriter refused;
    // The first refusal marks the writer failed. After that neither the 200 KiB stream nor the
    // finish calls the sink again, so the count stays at 1.
    int calls = 0;
    StartPdfFile(refused, [&](std::string_view) {
        ++calls;
        return false;
    });
    WritePdfStream(refused, ReservePdfObject(refused), "", std::string(200 * 1024, 'y'), false);
    FinishPdfFile(refused, 1, 1);
    EXPECT_TRUE(refused.failed);
    EXPECT_EQ(calls, 1);
}

}  // namespace
