// Console information screens: usage, sensor test, the /DM and /DC listings.
#include "spooler/info_screens.h"

#include <initializer_list>
#include <string>
#include <string_view>

#include "common/text.h"
#include "platform/console.h"
#include "platform/session.h"
#include "print/printer_output.h"
#include "screen/info_windows.h"
#include "settings/config_file.h"
#include "settings/settings.h"

namespace {

void WriteLines(std::initializer_list<std::string_view> lines) {
    for (std::string_view line : lines) StdoutWriteLine(line);
}

}  // namespace

void WriteUsage(bool pauseBetweenPages) {
    WriteLines({
        "Quillon version 4.0",
        "Syntax: QSPOOL filename(s)  or",
        "        QSPOOL /switche(s) filename(s) /switche(s)",
        " I.E.   QSPOOL /PN+ /DT+ TEST.DOC /S- README.TXT",
        "",
        "   Options:",
        "   /CO:xx       Number of copies to print per doc, 1-99",
        "   /DD+ or -    Duplicate documents in Queue",
        "   /DM          Display Quillon default values",
        "   /DC          Display User Configuration File defaults",
        "   /DV          Enable Quillon to run in DESQview",
        "   /DT+ or -    Print current date & time document was printed(MANUAL MODE)",
        "   /H or /?     Displays this help screen",
        "   /LM:xxx      Set Left margin(MANUAL mode only)",
        "   /OP          Output document to printer(default)",
        "   /OS          Output document to screen only",
        "   /PH+ or -    Print a header comment at top of each page(MANUAL MODE)",
        "   /PL:xxx      Set page length",
        "   /PN+ or -    Print page-numbers (MANUAL MODE) ",
        "   /PS:xxxx     Set your printer speed in characters per second",
        "   /PW:xxx      Set page width (MANUAL mode only)",
    });
    // Piped or saved, the text has no pages to turn; nobody would see the prompt.
    if (pauseBetweenPages) {
        WriteLines({"", "            *** Tap any key for more ***"});
        StdoutFlush();
        ConsoleReadKey();
    }
    WriteLines({
        "",
        "Syntax: QSPOOL filename(s)  or",
        "        QSPOOL /switche(s) filename(s) /switch(s)",
        " I.E.   QSPOOL /PN+ /DT+ TEST.DOC /S+ README.TXT",
        "",
        "   /S+ or -     Print sensor",
        "   /SS+ or -    Save the video screen & restore when finished",
        "   /ST          Print sensor test",
        "   /WE+ or -    'Watch Edge ' - keep text within page margin",
        "   /WF:filename Work file",
        "",
        "Note: The wildcards * & ? are accepted in the filename. Switches are not",
        "case sensitive. Enter them in either upper or lower case.  Also,",
        "the characters `+' and `-' in a switch mean you are either",
        "turning something on(+) or off(-).",
        "",
    });
}

void WriteStandardUsage() {
    WriteUsage(false);
    WriteLines({
        "   -            Read the document from standard input",
        "   -h, --help   Show this text       -V, --version   Show the version",
        "",
        "See qspool(1) for the keys, the environment and the exit status.",
    });
}

void ShowUsage() {
    WriteUsage(StdoutIsTerminal());
    ExitProgram(1);
}

void SensorTest() {
    WriteLines({
        "",
        "Quillon v4.0 Print Sensor Test",
        "",
        "This  procedure  will  tell  you  whether or not you will be able to",
        "utilize the built-in printer sensing option. You should try this test",
        "with your printer both on and off for best results.",
        "",
        "If  the  results of this test do not reflect the true status of your",
        "printer then you should always run Quillon with the print sensor",
        "off. ",
        "",
        "Press any key to run the test...",
        "",
    });
    StdoutFlush();
    ConsoleReadKey();
    StdoutWriteLine(PrinterReady(0) ? "The sensor shows your printer to be on-line."
                                    : "The sensor shows your printer to be off-line.");
    StdoutWriteLine();
    StdoutWriteLine("End of test.");
    ExitProgram(1);
}

void ShowDefaults(DefaultsListing which) {
    StdoutWriteLine();
    if (which == DefaultsListing::ConfigFile) {
        if (gRun.ConfigPath == kConfigNotFound) ExitProgram(0);
        StdoutWriteLine("**  User Configuration File default values **");
    } else {
        StdoutWriteLine("**  Quillon Default Values  ** ");
    }
    StdoutWriteLine();
    const struct {
        const char* Label;
        uint8_t Flag;
    } flags[] = {
        {"Duplicate docs allowed = ", gSettings.DuplicatesAllowed},
        {"Save initial screen    = ", gSettings.SaveScreen},
        {"Source code date/time  = ", gSettings.DateTimeStamp},
        {"Print page numbers     = ", gSettings.PageNumbers},
        {"Print page headers     = ", gSettings.PageHeaders},
        {"Print sensor on        = ", gSettings.SensorOn},
        {"Watch edge for runoff  = ", gSettings.WatchEdge},
    };
    for (const auto& row : flags) StdoutWriteLine(row.Label + YesNoText(row.Flag));
    StdoutWriteLine();
    const struct {
        const char* Label;
        int16_t Number;
    } numbers[] = {
        {"Page length set to     = ", gSettings.PageLength},
        {"Printer CPS set to     = ", gSettings.PrinterCps},
        {"Page width set to      = ", gSettings.PageWidth},
        {"Left margin set to     = ", gSettings.LeftMargin},
    };
    for (const auto& row : numbers) StdoutWriteLine(row.Label + IntText(row.Number));
    StdoutWriteLine();
    ExitProgram(0);
}
