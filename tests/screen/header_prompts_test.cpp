// The page header questions and the header input line, as the print loop uses them.
#include "screen/header_prompts.h"

#include <gtest/gtest.h>

#include <string>

#include "common/glyphs.h"
#include "common/text.h"
#include "platform/keyboard.h"
#include "screen/screen_probe.h"
#include "settings/settings.h"

namespace {

// Tests how the page header question and the header input line set a PrintJob's HeadersActive,
// PageHeaderText and PageHeaderEncoding. AskAsThePrintLoopDoes runs them in the print loop's
// order: AskCurrentPageHeader first, then EnterNewPageHeader only on a 'Y' answer, its result
// replacing the stored header. Cases script keys, set gSettings.PageWidth for centring, and check
// the answer, the flag, the header and that every key was consumed. They also check that the
// window count, the cells and the cursor shape are back as they were, and shots taken at each key
// read show the question and input windows.
class HeaderPromptsTest : public ::testing::Test {
  protected:
    PrintingScreen screen;
    PhotographingKeys& keys = screen.photoKeys;
    PrintJob job;

    // What the print loop does at the start of a copy.
    char AskAsThePrintLoopDoes() {
        char answer = AskCurrentPageHeader(job);
        // The stored header is passed in as the starting value, and the return value becomes the
        // stored header, so RETURN at once keeps it and ESC erases it.
        if (answer == 'Y') job.PageHeaderText = EnterNewPageHeader(job, job.PageHeaderText);
        return answer;
    }
};

TEST_F(HeaderPromptsTest, AnswersDecideTheHeaderOfTheCopyAndTheStoredHeader) {
    const std::string stored = Centre("Quarterly Report", 80, ' ');
    const std::string typed78(78, 'h');
    // When a header is stored, a first 'n' brings a second question about using it, so "Ny" turns
    // headers on and "nn" leaves them off; with nothing stored the first 'n' ends the exchange.
    // Keys other than Y and N are skipped, as "x1n?y" shows.
    const struct {
        const char* name;
        std::string stored;
        int pageWidth;
        // After 'Y' come the typed keys: a zero byte starts a two-code extended key that adds no
        // character, backspace on an empty line does nothing, and the 78th character ends input
        // without RETURN.
        std::string keys;
        char answer;
        // 0 when the header is declined, when ESC erases it or when RETURN finds nothing stored; 1
        // in every other case here.
        uint8_t active;
        std::string header;  // PageHeaderText afterwards
    } cases[] = {
        {"nothing stored, no", "", 80, "n", 'N', 0, ""},
        {"stored, no, then use it", stored, 80, "Ny", 'N', 1, stored},
        {"stored, no, no", stored, 80, "nn", 'N', 0, stored},
        {"other keys are ignored", stored, 80, "x1n?y", 'N', 1, stored},
        {"new, RETURN at once reuses the stored one", stored, 40, "y\r", 'Y', 1,
         Centre(stored, 40, ' ')},
        {"new, RETURN at once with nothing stored", "", 80, "Y\r", 'Y', 0, ""},
        {"new, ESC erases the stored one", stored, 80, "y\x1B", 'Y', 0, ""},
        {"typed, with a backspace", stored, 20, "yAbc\bd\r", 'Y', 1, Centre("Abd", 20, ' ')},
        {"backspace with nothing typed", "", 10, "y\b\bx\r", 'Y', 1, Centre("x", 10, ' ')},
        {"control codes are not taken", "", 10,
         "ya\n\x07"
         "b\r",
         'Y', 1, Centre("ab", 10, ' ')},
        {"extended keys are no characters", "", 10, std::string("ya\0Hb\0K\r", 8), 'Y', 1,
         Centre("ab", 10, ' ')},
        {"the 78th character ends the input", "", 80, "y" + typed78, 'Y', 1,
         Centre(typed78, 80, ' ')},
        {"a narrow page keeps the middle", "", 4, "yabcdefgh\r", 'Y', 1, "cdef"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        job.PageHeaderText = c.stored;
        // Reset each case so the result shows only what this exchange set.
        job.HeadersActive = 0;
        // The width changes per case; at width 4, "abcdefgh" is cut to its middle four, cdef.
        gSettings.PageWidth = static_cast<int16_t>(c.pageWidth);
        int windows = OpenWindowCount();
        ScreenShot before = ScreenShot::Take();
        keys.PushText(c.keys);

        EXPECT_EQ(AskAsThePrintLoopDoes(), c.answer);

        EXPECT_EQ(job.HeadersActive, c.active);
        EXPECT_EQ(job.PageHeaderText, c.header);
        EXPECT_EQ(keys.Remaining(), 0u);
        EXPECT_EQ(OpenWindowCount(), windows);
        EXPECT_EQ(ScreenShot::Take().cells, before.cells);
        // The input line's half-block cursor must be back to normal whichever way input ended.
        EXPECT_EQ(CurrentCursorShape(), CursorShape::Normal);
    }
}

TEST_F(HeaderPromptsTest, TypedCharactersInTheDocumentsEncodingAndNoOtherKeys) {
    constexpr TextEncoding kUtf8 = TextEncoding::Utf8;
    constexpr TextEncoding kCp437 = TextEncoding::Cp437;
    // The document's encoding decides the bytes of typed characters and of a stored header reused
    // with RETURN, which is converted from the encoding it was stored in; PageHeaderEncoding then
    // follows the document. In the code page 437 case the expected header ends after the space,
    // leaving out the last typed character.
    const struct {
        const char* name;
        TextEncoding document;
        std::string stored;
        TextEncoding storedIn;
        std::string typed;  // UTF-8, as the terminal sends it; then arrows, F1 and RETURN
        std::string header;
    } cases[] = {
        // As bytes ♪ and ← are Enter's and ESC's codes: typed, they are characters.
        {"characters with the bytes of Enter and ESC", kUtf8, "", kCp437, "a♪←b", "a♪←b"},
        {"UTF-8 document", kUtf8, "", kCp437,
         "Gr\xC3\xB6\xC3\x9F"
         "e \xE2\x82\xAC",
         "Gr\xC3\xB6\xC3\x9F"
         "e \xE2\x82\xAC"},
        {"code page 437 document", kCp437, "", kCp437,
         "Gr\xC3\xB6\xC3\x9F"
         "e \xE2\x82\xAC",
         "Gr\x94\xE1"
         "e "},
        {"stored for a code page 437 document, reused for UTF-8", kUtf8,
         "Gr\x94\xE1"
         "e",
         kCp437, "",
         "Gr\xC3\xB6\xC3\x9F"
         "e"},
        {"stored in UTF-8, reused for code page 437", kCp437,
         "Gr\xC3\xB6\xC3\x9F"
         "e",
         kUtf8, "",
         "Gr\x94\xE1"
         "e"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        job.DocumentEncoding = c.document;
        job.PageHeaderText = c.stored;
        job.PageHeaderEncoding = c.storedIn;
        gSettings.PageWidth = 20;
        keys.PushText("y");
        keys.PushTyped(c.typed);
        // A Left arrow and F1 come after the typed text, before RETURN; neither may add anything
        // to the header.
        keys.PushExtended(kScanLeft);
        keys.PushExtended(kScanF1);
        keys.PushText("\r");
        EXPECT_EQ(AskAsThePrintLoopDoes(), 'Y');
        // The expected header is centred in the document's encoding as well.
        EXPECT_EQ(job.PageHeaderText, Centre(c.header, 20, ' ', c.document));
        EXPECT_EQ(job.PageHeaderEncoding, c.document);
        EXPECT_EQ(keys.Remaining(), 0u);
    }
    // Backspace takes a whole UTF-8 character.
    job.DocumentEncoding = kUtf8;
    keys.PushText("y");
    // a followed by one two-byte UTF-8 character; the single backspace must remove both bytes,
    // leaving just a.
    keys.PushTyped("a\xC3\xA9");
    keys.PushText("\b\r");
    AskAsThePrintLoopDoes();
    EXPECT_EQ(job.PageHeaderText, Centre("a", 20, ' '));
}

TEST_F(HeaderPromptsTest, QuestionWindowShowsTheStoredHeader) {
    keys.PushText("n");
    // With nothing stored, 'n' answers the only question; shot 0 shows the no-previous-header
    // line.
    AskCurrentPageHeader(job);
    job.PageHeaderText = Centre("Minutes", 80, ' ');
    keys.PushText("nn");
    // With a header stored, the first 'n' brings the second question, so this call takes two reads
    // and shots total three.
    AskCurrentPageHeader(job);

    ASSERT_EQ(keys.shots.size(), 3u);
    const ScreenShot& empty = keys.shots[0];
    EXPECT_EQ(empty.Text(15, 1, 1), "\xD6");
    EXPECT_EQ(empty.Text(19, 80, 1), "\xBD");
    EXPECT_EQ(empty.Attr(15, 1), 10);
    size_t title = empty.Text(15, 1, 80).find(" Current Page Header ");
    ASSERT_NE(title, std::string::npos);
    EXPECT_EQ(empty.Attr(15, 1 + static_cast<int>(title)), 79);
    EXPECT_EQ(empty.Text(17, 1, 2), "\xC7\xC4");
    EXPECT_EQ(empty.Text(16, 2, 78), Centre("- You had no previous header stored -", 78, ' '));
    const std::string question = "Do you want to enter a new header ? (Y/N) ";
    EXPECT_EQ(empty.Text(18, 2, 78), Centre(question, 78, ' '));
    EXPECT_TRUE(empty.cursorVisible);
    EXPECT_EQ(empty.cursorRow, 18);
    // The question ends in a space, so the cursor sits two columns past its last non-blank
    // character, leaving one blank cell after the closing parenthesis.
    EXPECT_EQ(empty.cursorCol,
              2 + static_cast<int>(Centre(question, 78, ' ').find_last_not_of(' ')) + 2);

    EXPECT_EQ(keys.shots[1].Text(16, 2, 8), "Minutes ");
    EXPECT_EQ(keys.shots[2].Text(18, 2, 78),
              Centre("Do you want to use a header for this document ? (Y/N) ", 78, ' '));
}

TEST_F(HeaderPromptsTest, InputWindowEchoesWithTheHalfBlockCursor) {
    // y answers the question, a and b are typed and RETURN ends input: four reads in all, shots 0
    // to 3.
    keys.PushText("yab\r");
    AskCurrentPageHeader(job);
    EnterNewPageHeader(job, "");

    ASSERT_EQ(keys.shots.size(), 4u);
    const ScreenShot& start = keys.shots[1];
    EXPECT_NE(start.Text(15, 1, 80).find(" New Page Header "), std::string::npos);
    EXPECT_EQ(start.Text(15, 1, 80).find("Current"), std::string::npos);
    size_t hint =
        start.Text(19, 1, 80).find(" Tap ESC to use NO header, or RETURN to use the original ");
    ASSERT_NE(hint, std::string::npos);
    EXPECT_EQ(start.Attr(19, 1 + static_cast<int>(hint)), 47);
    const std::string arrows =
        std::string(glyph::kUpArrow) + "   Please enter your new Page Header   " + glyph::kUpArrow;
    EXPECT_EQ(start.Text(18, 2, 78), Centre(arrows, 78, ' '));
    EXPECT_EQ(start.Text(16, 2, 78), std::string(78, ' '));
    // Input starts at the window's left inner column, 2, on row 16.
    EXPECT_EQ(start.cursorRow, 16);
    EXPECT_EQ(start.cursorCol, 2);
    EXPECT_EQ(keys.shots[0].cursorShape, CursorShape::Normal);
    // Only the input line uses the half-block cursor; the question before it used the normal
    // shape.
    EXPECT_EQ(start.cursorShape, CursorShape::HalfBlock);

    // The read of RETURN sees both characters echoed and the cursor at column 4, just after b.
    const ScreenShot& typed = keys.shots[3];
    EXPECT_EQ(typed.Text(16, 2, 3), "ab ");
    EXPECT_EQ(typed.Attr(16, 2), 7);
    EXPECT_EQ(typed.cursorCol, 4);
}

}  // namespace
