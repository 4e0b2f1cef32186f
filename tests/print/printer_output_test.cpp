// Printer output: line form, the sensor, the printer-error window and the siren.
#include "common/text.h"
#include "print/print_fixture.h"

namespace {

using PrinterOutputTest = PrintFixture;

// Each case fixes margin, page width and WatchEdge. With the edge on, the width counts the margin:
// margin 5 and width 85 leave 80 characters of text. With the edge off, the width is ignored.
// Either way the result stops at 255 characters, so margin 5 leaves 250.
TEST_F(PrinterOutputTest, FormatPrinterLine) {
    struct Case {
        const char* what;
        int16_t margin, width;
        uint8_t watchEdge;
        std::string line, expected;
    };
    const std::string hundred(100, 'h');
    const std::string full(255, 'f');
    const Case cases[] = {
        {"margin only", 5, 80, 0, "abc", "     abc"},
        {"edge cuts after the margin", 5, 85, 1, hundred, "     " + hundred.substr(0, 80)},
        {"edge off keeps the width", 0, 10, 0, hundred, hundred},
        {"255 limit with margin", 5, 80, 0, full, "     " + full.substr(0, 250)},
        {"255 limit, edge wider", 5, 255, 1, full, "     " + full.substr(0, 250)},
        {"page width 0 with edge", 0, 0, 1, "abc", ""},
        {"empty line", 3, 80, 1, "", "   "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings settings;
        settings.LeftMargin = c.margin;
        settings.PageWidth = c.width;
        settings.WatchEdge = c.watchEdge;
        std::string line = c.line;
        EXPECT_EQ(FormatPrinterLine(line, settings), c.expected);
        // The line is rewritten in place as well as returned, so a caller that keeps using its own
        // string sees the formatted form.
        EXPECT_EQ(line, c.expected);
    }
}

TEST_F(PrinterOutputTest, PrintLineSendsOneWriteWithLineEnd) {
    gSettings.LeftMargin = 2;
    std::string line = "text";
    // One call sends the margin, the text and CR LF in a single write, and counts one output line.
    PrintLine(line, job, gSettings);
    EXPECT_EQ(fake.printer.bytes, "  text\r\n");
    EXPECT_EQ(job.OutputLines, 1);

    // With printer output off, the line is still formatted in place (the margin is added) but
    // nothing reaches the printer.
    gSettings.OutputToPrinter = 0;
    line = "more";
    PrintLine(line, job, gSettings);
    EXPECT_EQ(line, "  more");
    EXPECT_EQ(fake.printer.bytes, "  text\r\n");
}

TEST_F(PrinterOutputTest, PrinterReadyStatus) {
    struct Case {
        uint8_t status;
        bool ready;
        int queries;
    };
    // Only the first status reads as ready after one query; each of the others is queried 20 times
    // before PrinterReady gives up.
    const Case cases[] = {{144, true, 1}, {208, false, 20}, {152, false, 20}, {8, false, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.status));
        fake.printer.status = c.status;
        fake.printer.statusQueries = 0;
        fake.clock.SleptMs = 0;
        EXPECT_EQ(PrinterReady(0), c.ready);
        EXPECT_EQ(fake.printer.statusQueries, c.queries);
        // A real pause follows each failed query.
        EXPECT_EQ(fake.clock.SleptMs > 0, !c.ready);
    }
    fake.printer.statusQueries = 0;
    // An argument of 3, and an argument of 1 once SensorTries[1] is zeroed, both return false
    // without a single status query.
    EXPECT_FALSE(PrinterReady(3));
    EXPECT_EQ(fake.printer.statusQueries, 0);
    SensorTries[1] = 0;
    EXPECT_FALSE(PrinterReady(1));
    EXPECT_EQ(fake.printer.statusQueries, 0);
}

TEST_F(PrinterOutputTest, SirenTonesAndWaits) {
    struct Case {
        int start, end, step, toneMs, repeats, pauseMs;
        long long delayedMs;
        int bells;
    };
    // Tones go from start toward end by step and include the first tone past the end: 350 and 335,
    // or 100 through 130. Zero repeats or a zero step sound nothing and ring no bell.
    const Case cases[] = {
        {350, 340, 15, 20, 3, 75, 3 * (2 * 20 + 75), 1},  // the printer alarm: 350 and 335 Hz
        {2600, 2590, 5, 3, 1, 75, 4 * 3 + 75, 1},         // the chirp: four tones
        {100, 120, 10, 5, 1, 0, 4 * 5, 1},                // rising: 100, 110, 120, 130 Hz
        {350, 340, 15, 20, 0, 75, 0, 0},
        {350, 340, 0, 20, 1, 75, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " step " << c.step);
        fake.speaker = FakeSpeaker{};
        fake.clock.SleptMs = 0;
        Siren(c.start, c.end, c.step, c.toneMs, c.repeats, c.pauseMs);
        // Each repeat waits for every tone plus the pause: the alarm's two 20 ms tones and 75 ms
        // pause, three times, make 345 ms.
        EXPECT_EQ(fake.clock.SleptMs, c.delayedMs);
        EXPECT_EQ(fake.speaker.Bells, c.bells);
    }
}

// Keys for the error window; the printer comes back on line at the chosen ESC, and the
// window is looked at when the first key is read.
class PanelKeys : public ScriptedKeys {
  public:
    PanelKeys(RecordingPrinter& printer, std::initializer_list<uint8_t> codes, int readyAtEsc)
        : ScriptedKeys(codes), printer_(printer), readyAtEsc_(readyAtEsc) {}
    std::vector<std::string> windowRows;
    uint8_t ReadCode() override {
        // The rows are captured only on the first read, while the window is drawn and before any
        // key has acted on it.
        if (windowRows.empty())
            for (int row = 10; row <= 19; ++row) windowRows.push_back(ScreenText(row, 15, 55));
        uint8_t code = ScriptedKeys::ReadCode();
        // escapes_ is incremented before the comparison, so readyAtEsc 0 never matches and the
        // printer stays failed.
        if (code == 27 && ++escapes_ == readyAtEsc_) printer_.status = kPrinterReadyStatus;
        return code;
    }

  private:
    RecordingPrinter& printer_;
    int readyAtEsc_;
    int escapes_ = 0;
};

TEST_F(PrinterOutputTest, ErrorWindowEscResumesOnceReady) {
    fake.printer.status = 8;
    gSettings.LeftMargin = 4;
    // The first ESC finds the printer still failing; the second finds it ready, so the held line
    // goes out once, after three key reads.
    PanelKeys keys(fake.printer, {'x', 27, 27}, 2);
    SetKeySource(&keys);
    std::string line = "held";
    PrintLine(line, job, gSettings);

    EXPECT_EQ(fake.printer.bytes, "    held\r\n");
    EXPECT_EQ(keys.Remaining(), 0u);
    EXPECT_EQ(fake.speaker.Bells, 3);  // one alarm per key read
    EXPECT_EQ(OpenWindowCount(), 2);
    EXPECT_EQ(gSettings.SensorOn, 1);
    ASSERT_EQ(keys.windowRows.size(), 10u);
    EXPECT_EQ(keys.windowRows[0].substr(0, 19), "\xDA\xC4\xB4 Printer ERROR \xC3");
    EXPECT_EQ(keys.windowRows[2].substr(2, 47), "A printer error has occurred. Choose one of the");
    EXPECT_EQ(keys.windowRows[7].substr(2, 45), " \"O\" - Output only to screen. Resume program.");
    EXPECT_EQ(keys.windowRows[8].substr(2, 48),
              " \"S\" - Turns print sensor off. Resumes printing.");
}

TEST_F(PrinterOutputTest, ErrorWindowOutputToScreen) {
    fake.printer.status = 8;
    // 'O' drops printer output, so the held line is never written, and the status row changes to
    // "Screen".
    PanelKeys keys(fake.printer, {'o'}, 0);
    SetKeySource(&keys);
    std::string line = "held";
    PrintLine(line, job, gSettings);

    EXPECT_TRUE(fake.printer.bytes.empty());
    EXPECT_EQ(gSettings.OutputToPrinter, 0);
    EXPECT_EQ(ScreenText(5, 4, 7), "Screen ");
    // The bar stood on row 22 and moved up with the window's scroll.
    std::string bar = Centre("* * No longer outputing to the printer. * *", 71, ' ');
    EXPECT_EQ(ScreenText(21, 4, 71), bar);
    EXPECT_EQ(ScreenCell(21, 4).attr, 31);
    EXPECT_EQ(ScreenText(22, 2, 78), std::string(78, ' '));
}

TEST_F(PrinterOutputTest, ErrorWindowSensorOff) {
    fake.printer.status = 8;
    gSettings.LeftMargin = 2;
    // The printer never becomes ready here: after ESC, only 'S' lets the line through, by turning
    // the sensor off.
    PanelKeys keys(fake.printer, {27, 's'}, 0);
    SetKeySource(&keys);
    std::string line = "held";
    PrintLine(line, job, gSettings);

    EXPECT_EQ(fake.printer.bytes, "  held\r\n");
    EXPECT_EQ(gSettings.SensorOn, 0);
    EXPECT_EQ(ScreenText(5, 66, 4), "Off ");
    EXPECT_EQ(ScreenCell(5, 66).attr, 14);
    // With the sensor off the next line goes out untested.
    fake.printer.statusQueries = 0;
    line = "next";
    PrintLine(line, job, gSettings);
    EXPECT_EQ(fake.printer.statusQueries, 0);
    EXPECT_EQ(fake.printer.bytes, "  held\r\n  next\r\n");
}

// A form feed right after another (a document's own last one, or the previous break) would
// eject a blank sheet.
TEST_F(PrinterOutputTest, FormFeedOnlyWhereTheSheetHasBeenWrittenOn) {
    // With the sensor off, no status queries come between the writes checked below.
    gSettings.SensorOn = 0;
    PrinterFormFeed(job);
    EXPECT_EQ(fake.printer.bytes, "\f\r\n");
    // A second feed straight after the first adds nothing.
    PrinterFormFeed(job);
    EXPECT_EQ(fake.printer.bytes, "\f\r\n");
    std::string line = "text\f";
    PrintLine(line, job, gSettings);
    // The line already ended in a form feed, so the feed call writes nothing more.
    PrinterFormFeed(job);
    EXPECT_EQ(fake.printer.bytes, "\f\r\ntext\f\r\n");
    line = "\ftext";
    PrintLine(line, job, gSettings);
    // A form feed at the start of a line leaves text on the sheet after it, so this feed is
    // written.
    PrinterFormFeed(job);
    EXPECT_EQ(fake.printer.bytes, "\f\r\ntext\f\r\n\ftext\r\n\f\r\n");
}

using PrinterOutputDeathTest = PrintFixture;

TEST_F(PrinterOutputDeathTest, FailedWriteIsTheRuntimeError) {
    // The threadsafe style re-runs the test binary for the death test rather than forking the
    // running process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    fake.printer.failWrites = true;
    gSettings.SensorOn = 0;
    std::string line = "lost";
    // A failing write ends the process with exit code 101 and prints the run-time error line.
    EXPECT_EXIT(PrintLine(line, job, gSettings), testing::ExitedWithCode(101), "Runtime error 101");
}

}  // namespace
