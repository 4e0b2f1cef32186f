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

// Each view goes out through StdoutWriteLine as a line of its own, in list order; every caller
// passes string literals, so the views stay valid for the whole call.
void WriteLines(std::initializer_list<std::string_view> lines) {
    for (std::string_view line : lines) StdoutWriteLine(line);
}

}  // namespace

// The two pages go straight to standard output, the second always following the first; the key
// wait between them happens only when pauseBetweenPages is set. Nothing here exits, so the caller
// picks the exit status, as ShowUsage does with 1.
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
        // The blank line sets the prompt apart from the last switch of the first page.
        WriteLines({"", "            *** Tap any key for more ***"});
        // The prompt has no line end of its own after the buffered lines, so it is flushed before
        // the program blocks on the key; otherwise the user could wait on a prompt not yet shown.
        StdoutFlush();
        // The key itself is discarded: any key turns the page.
        ConsoleReadKey();
    }
    // The second page repeats the syntax lines, so it still reads on its own once the first page
    // has scrolled away.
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

// The whole text is one raw string literal, written in a single call with no pausing and no exit;
// main hands this function to AnswerStandardOption as the writer of the --help text.
void WriteStandardUsage() {
    StdoutWrite(
        R"(Usage: qspool [SWITCH]... [FILE|-]...
Print plain-text documents one after another, each line shown on the screen.
FILE may hold the wildcards * and ?; - (or a pipe, and no FILE) is standard
input.

Switches (not case sensitive; those of a line act before its documents):
  /CO:N          print N copies of each document, 1-99
  /DD+, /DD-     allow the same file in the queue more than once, or not
  /DT+, /DT-     stamp the file name and the time of printing (Manual mode)
  /DM            list the built-in settings and exit
  /DC            list the configuration file's settings and place, and exit
  /DV            DESQview mode (not available on Linux)
  /H, /?         the program's own usage pages
  /LM:N          left margin, 0-50 (Manual mode)
  /OP, /OS       output to the printer and the screen (default), or screen only
  /PH+, /PH-     ask for a page header before each copy (Manual mode)
  /PL:N          page length in lines, 0-200; 0 means no page breaks
  /PN+, /PN-     page-number footers (Manual mode)
  /PS:N          printer speed in characters a second, 60-2000, for estimates
  /PW:N          page width, 0-255
  /S+, /S-, /SF  print sensor on, off, off
  /SS+, /SS-     give your screen back at the end, or leave it cleared
  /ST            test the print sensor and exit
  /WE+, /WE-     watch the edge: cut lines at the page width
  /WF:FILE       more switches and documents from FILE, one command line a line
  -h, --help     show this text and exit
  -V, --version  show the version and exit

The printout goes where QSPOOL_LPT1 says; unset, it is appended to LPT1.PRN.
  PATH           a file, appended to
  /dev/usb/lp0   a USB or parallel printer device (/dev/lp0), its status sensed
  |COMMAND       a shell command that reads the printout on its standard input
  cups:QUEUE     a CUPS queue; cups: alone is the default destination
  pdf:PATH       a PDF file

Environment:
  QSPOOL_LPT1         the printer, as above
  QSPOOL_LPT1_STATUS  a file whose first line is the printer status (144 ready)
  QSPOOL              a directory holding QSCONFIG.CFG
  XDG_CONFIG_HOME     its qspool/ holds your own settings (default ~/.config)
  CUPS_SERVER         the CUPS server to ask
  TMPDIR              where standard input is spooled
  TERM                the terminal's type

QSCONFIG.CFG is read from the current directory, else from $QSPOOL,
$XDG_CONFIG_HOME/qspool/, /etc/qspool/, or with QSPOOL unset from /.

Keys while printing: Q or Ctrl-C quit, A abort, N drop next, P pause, V queue,
Up/Down copies, +/- speed, O output, S sensor, U headers, D settings, H help.

Exit status: 0 printed, quit or listed; 1 usage pages, sensor test, a bad
switch, value or work file, or nothing to print; 2 a warning was written; 3-6 a
document could not be read; 100 the configuration file is too short; 101 the
printer file could not be written; 160 the device, command or CUPS queue
failed; 203 out of memory.

See qspool(1).
)");
}

void ShowUsage() {
    // Pausing depends only on whether standard output is a terminal, so the same /H gives paged
    // text to a user and unbroken text to a file or pipe.
    WriteUsage(StdoutIsTerminal());
    // Status 1 even though the help was asked for, the same status the --help text lists for the
    // usage pages.
    ExitProgram(1);
}

// The introduction is written, then one key is awaited so the user can switch the printer on or
// off first; the sensor is read once and the program exits.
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
    // Flushed so the whole introduction, ending in its prompt, is visible before the key wait
    // blocks.
    StdoutFlush();
    ConsoleReadKey();
    // A single reading of the sensor picks one of the two messages; to compare both printer states
    // the test is run again.
    StdoutWriteLine(PrinterReady(0) ? "The sensor shows your printer to be on-line."
                                    : "The sensor shows your printer to be off-line.");
    StdoutWriteLine();
    StdoutWriteLine("End of test.");
    // Status 1, as the --help text lists for the sensor test.
    ExitProgram(1);
}

// The listing shows gSettings as they stand at the call, whichever header is chosen, then always
// exits with status 0.
void ShowDefaults(DefaultsListing which) {
    StdoutWriteLine();
    if (which == DefaultsListing::ConfigFile) {
        // With no configuration file found there is nothing to list, so only the opening blank
        // line is written before status 0.
        if (gRun.ConfigPath == kConfigNotFound) ExitProgram(0);
        StdoutWriteLine("**  User Configuration File default values **");
        // A file may come from any of five places: say which one holds these values.
        if (!gRun.ConfigFile.empty()) StdoutWriteLine("Read from " + gRun.ConfigFile);
    } else {
        StdoutWriteLine("**  Quillon Default Values  ** ");
    }
    StdoutWriteLine();
    // Label and value tables let each group go through one loop; the labels are padded so every
    // "=" lines up in the same column.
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
    // Each flag is written as a yes/no word through YesNoText, one row a line.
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
    // The numbers are written in decimal through IntText, in the order of the table above.
    for (const auto& row : numbers) StdoutWriteLine(row.Label + IntText(row.Number));
    StdoutWriteLine();
    // Status 0, since the --help text counts a listing among the successful endings.
    ExitProgram(0);
}
