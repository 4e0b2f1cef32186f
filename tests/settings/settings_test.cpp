// SetDefaults: every setting and run-state field back to its start value.
#include "settings/settings.h"

#include <gtest/gtest.h>

namespace {

// Each field is first set to a value other than its start value, so every check below can only
// pass through SetDefaults.
TEST(SetDefaults, GivesTheStartValues) {
    // Disturb every field first, so the test sees SetDefaults at work and not initialisers.
    gSettings = Settings{0, 42, 1, 1, 0, 1, 1, 0, 1, 10, 20, 30, 40, 100, 1};
    gRun.QueueCount = 5;
    gRun.PageMode = kPageModeManual;
    gRun.AbortRequested = 1;
    gRun.HeadersActive = 1;
    gRun.WorkFileLoading = 1;
    gRun.ConfigPath = "/tmp/";
    gRun.DvPresent = 1;
    gRun.CommandBarNext = 1;
    gRun.DocumentName = "A.TXT";
    gRun.DocumentDateText = "05-Mar-87";
    gRun.NextDateText = "05-Mar-87";
    gRun.PrintTimeEstimate = 3.5;
    gRun.PageHeaderText = "Header";
    gRun.OutputLines = 9;
    gRun.TotalPages = 4;
    gRun.PagesLeft = 2;
    gRun.PercentPrinted = 50;

    SetDefaults();

    // The values are read into the table after SetDefaults has run, and each row carries its
    // field's name, so a failure names the field.
    const struct {
        const char* field;
        int value;
        int expected;
    } settings[] = {
        {"OutputToPrinter", gSettings.OutputToPrinter, 1},
        {"Copies", gSettings.Copies, 1},
        {"DuplicatesAllowed", gSettings.DuplicatesAllowed, 0},
        {"DateTimeStamp", gSettings.DateTimeStamp, 0},
        {"SaveScreen", gSettings.SaveScreen, 1},
        {"PageNumbers", gSettings.PageNumbers, 0},
        {"PageHeaders", gSettings.PageHeaders, 0},
        {"SensorOn", gSettings.SensorOn, 1},
        {"WatchEdge", gSettings.WatchEdge, 0},
        {"PageLength", gSettings.PageLength, 63},
        {"PrinterCps", gSettings.PrinterCps, 160},
        {"PageWidth", gSettings.PageWidth, 80},
        {"LeftMargin", gSettings.LeftMargin, 0},
        {"LineDelay", gSettings.LineDelay, 0},
        {"HeaderOverride", gSettings.HeaderOverride, 0},
        {"QueueCount", gRun.QueueCount, 0},
        {"PageMode", gRun.PageMode, kPageModeUnknown},
        {"AbortRequested", gRun.AbortRequested, 0},
        {"HeadersActive", gRun.HeadersActive, 0},
        {"WorkFileLoading", gRun.WorkFileLoading, 0},
        {"DvPresent", gRun.DvPresent, 0},
        {"CommandBarNext", gRun.CommandBarNext, 0},
        {"OutputLines", gRun.OutputLines, 0},
    };
    for (const auto& s : settings) EXPECT_EQ(s.value, s.expected) << s.field;

    // The strings and the floating-point estimate do not fit the int table and are checked one by
    // one.
    EXPECT_EQ(gRun.ConfigPath, "");
    EXPECT_EQ(gRun.DocumentName, "");
    EXPECT_EQ(gRun.PageHeaderText, "");
    // Both date texts go back to nine blanks, the width of a text such as "05-Mar-87".
    EXPECT_EQ(gRun.DocumentDateText, "         ");
    EXPECT_EQ(gRun.NextDateText, "         ");
    EXPECT_EQ(gRun.PrintTimeEstimate, 0);
    EXPECT_EQ(gRun.TotalPages, 0);
    EXPECT_EQ(gRun.PagesLeft, 0);
    EXPECT_EQ(gRun.PercentPrinted, 0);
}

}  // namespace
