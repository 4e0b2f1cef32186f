// The help menu and its pages.
#include "screen/help.h"

#include <iterator>
#include <string>

#include "common/glyphs.h"
#include "common/key_input.h"
#include "platform/keyboard.h"
#include "platform/kit/kit.h"
#include "platform/speaker.h"
#include "platform/waits.h"

namespace {

// Each help page's text, one string per window row, written from the window's second column; the
// empty first and last strings leave a blank row above and below, and the row count is taken from
// the array itself, so a line added or removed here needs no count changed anywhere else.
const char* const kAbortLines[] = {
    "",
    " You can abort a document any time it is printing by simply tapping",
    "the 'A' key.  Since  this option is 'destructive' you will be given",
    "an opportunity to back out of your request to  abort  the  document",
    "and  continue  printing.   If  there is another document in Que, it",
    "will be loaded and start to print.",
    "",
};
const char* const kCopiesLines[] = {
    "",
    " Tapping your keyboards up/down arrow keys you can either  increment",
    "or  decrement  the  number of copies for your document to print. You",
    "are limited to a maximum of 99 copies per document.  If  you  should",
    "abort  your  document  on say its 9th copy Quillon will load and",
    "print the next document in Que.",
    "",
};
const char* const kDefaultsLines[] = {
    "",
    " This command allows you to view most of the default values you have",
    "set in your user configuration file along  with the location of  the",
    "configuration file that Qspool is currently using.",
    "",
};
const char* const kMemoryLines[] = {
    "",
    " This command allows you to see how much memory is available in your",
    "system AFTER Quillon has been loaded, as well as how much  space",
    "the  entire  Queue  is  taking  up  in  memory.   This  command  was",
    "implemented for my use while testing Qspool, and was left in  merely",
    "as `throw-away' information.",
    "",
};
const char* const kNukeLines[] = {
    "",
    "Tapping the `N' key  will nuke(remove) the next document in Que, if",
    "there is  one. This command is destructive, so you will be prompted",
    "as to whether or not you really want to delete the file.",
    "",
};
const char* const kSensorLines[] = {
    "",
    " This  command  refers  to  the  printer sensing ability built into",
    "Quillon.  Before any text is sent to your printer, it  will  be",
    "polled  to  see  if it is on-line and  ready to print. Now, not all",
    "printers will respond to such  a request,  if yours is one of them,",
    "you should always keep the print sensor in the Off position.",
    "",
    "When the Sensor is On you  will be  notified  if  a  printer  error",
    "occurs.  In such an instance all printing will stop and you will be",
    "given several courses of  action to correct the problem. They are:",
    "",
    "ESCape - Correct the printer error and press the ESC key to resume.",
    "  `S'- Turn the print sensor off to continue printing.           ",
    "  `O'- Re-direct output from the printer to the screen only.     ",
    "",
    "Choose the option that you feel is best.",
    "",
};
const char* const kPauseLines[] = {
    "",
    " By  tapping  the  `P'  key  you  can  pause  the printing of  your",
    "document. To resume, tap any key. The pause option  is  useful  for",
    "several  reasons  -  for  reviewing  your document and to stop your",
    "printer in the event of a jam or  some such  error  that  can't  be",
    "trapped  by Quillon's  built in print sensor which may not work",
    "for you.",
    "",
};
const char* const kOutputLines[] = {
    "",
    " This feature enables you to re-direct from the printer to just the",
    "screen, or the reverse. This  feature is especially useful when you",
    "want to print only a portion of your document.  You  can  scan  the",
    "document in the text viewing window  and direct  the following text",
    "to the printer by just tapping the `O' key.",
    "",
    " A  highlighted  bar  will  appear  in  the text viewing  window to",
    "indicate  that all text following it is being sent to the  printer.",
    "The same will occur  when you halt output to the printer by tapping",
    "the `O' key again.",
    "",
};
const char* const kScrollLines[] = {
    "",
    " Extremely fast screen writing routines are  used  throughout  this",
    "program,  especially  in  the  text  view window. Sometimes you may",
    "want to slow the speed of the text that scrolls by so that you  can",
    "read  it.  This  is easily  accomplished  by tapping the `-' key to",
    "decrease the speed in which the text will scroll up. There are only",
    "three scroll speeds available to you:",
    "",
    "'Normal',  which  is  what   speed   Quillon  starts  out   at,",
    "`Slow',  which  amounts   to  about  1/5th  of a  second delay, and",
    "`Slower', which is  almost 1/2 a  second.  To  increase  the  speed",
    "just  tap  the  `+' key.  Remember, when  you slow down the viewing",
    "speed in the text view window you also slow down the output to your",
    "printer.",
    "",
};
const char* const kHelpLines[] = {
    "",
    " This  is  what  your  are  in  now.  At almost any time during  the",
    "program's operation you can request help for any command  available",
    "to you, including  those commands you can  use to initially  run the",
    "program from the  command line, like with switches. Just tap the `H'",
    "key for Help.",
    "",
};
const char* const kHeadersLines[] = {
    "",
    " If  you  had  previously enabled yor documents to print headers you",
    "can optionally enable or disable this funtion on-the-fly.  In  other",
    "words, if you have several docs in Queue that have been set to print",
    "headers  you can over-ride this function them by using this command.",
    "From then on, any document PREVIOUSLY set to  use  headers  will  be",
    "ignored.",
    "",
    "On  the  other  hand,  if  you should decide to re-enable the header",
    "function for a document PREVIOUSLY set to print headers just tap the",
    "`U' function  key again.  Again, this  command  will  NOT  effect  a",
    "document which has not been pre-set to print headers.",
    "",
};
const char* const kViewQueueLines[] = {
    "",
    " This is one of the nicest features of Quillon, the ability  to",
    "see what documents you have in Que at any time, up to 11 at a time.",
    "If  for  instance  you have 15 documents in Que and you tap the `V'",
    "key you will only be shown the next 11  documents  to  be  printed,",
    "along  with  their  position in Que, where they are located on your",
    "system, it's size, file date, and estimated print time.   If  there",
    "are no documents in Que your request to View Que will be ignored.",
    "",
};
const char* const kQuitLines[] = {
    "",
    " At almost anytime this program is operating you can decide to quit",
    "and return  to  your  operating  system.  You  will  be  given  the",
    "opportunity  to  back  out  after  pressing  the  'Q',  and  resume",
    "printing.",
    "",
};

// One help page and the keys that open it; Lines points at one of the static arrays above and
// LineCount is that array's size, so the pointer stays valid for the whole run and the two must
// always describe the same array.
struct HelpPage {
    Key Opener;
    Key OtherOpener;  // a second key with the same page, or none (Kind None)
    std::string Title;
    // Also sets the page window's height, which OpenHelpPageWindow makes two rows more than this.
    int LineCount;
    const char* const* Lines;
};

// Expands one array into the two initializers LineCount then Lines, in the order HelpPage declares
// them; it must be given the array itself, since std::size of a plain pointer would not compile.
#define HELP_LINES(lines) static_cast<int>(std::size(lines)), lines

// Searched front to back by FindHelpPage, so if two entries ever shared a key the earlier one
// would win; the Up and Down keys share the Copies page, and '-' and '+' share the Scroll page.
const HelpPage HelpPageTable[] = {
    {CharacterKey('A'), {}, " Abort ", HELP_LINES(kAbortLines)},
    {kKeyUp, kKeyDown, std::string(" ") + glyph::kUpArrow + glyph::kDownArrow + " Copies ",
     HELP_LINES(kCopiesLines)},
    {CharacterKey('D'), {}, " Defaults ", HELP_LINES(kDefaultsLines)},
    {CharacterKey('M'), {}, " Memory ", HELP_LINES(kMemoryLines)},
    {CharacterKey('N'), {}, " Nuke ", HELP_LINES(kNukeLines)},
    {CharacterKey('S'), {}, " Sensor ", HELP_LINES(kSensorLines)},
    {CharacterKey('P'), {}, " Pause ", HELP_LINES(kPauseLines)},
    {CharacterKey('O'), {}, " Output ", HELP_LINES(kOutputLines)},
    {CharacterKey('-'), CharacterKey('+'), " +/- Scroll ", HELP_LINES(kScrollLines)},
    {CharacterKey('H'), {}, " Help ", HELP_LINES(kHelpLines)},
    {CharacterKey('U'), {}, " Use Headers (On/Off) ", HELP_LINES(kHeadersLines)},
    {CharacterKey('V'), {}, " View Queue ", HELP_LINES(kViewQueueLines)},
    {CharacterKey('Q'), {}, " Quit ", HELP_LINES(kQuitLines)},
};

#undef HELP_LINES

// The OtherOpener test is skipped for entries whose OtherOpener is the empty Key{}, so a default
// key passed in can never match one of those empty slots.
const HelpPage* FindHelpPage(Key key) {
    for (const HelpPage& page : HelpPageTable) {
        if (page.Opener == key || (page.OtherOpener != Key{} && page.OtherOpener == key)) {
            return &page;
        }
    }
    // No page for the key: ShowHelpPage beeps instead of opening a window.
    return nullptr;
}

// One letter of the help menu: its absolute screen position, the key text and its description.
struct MenuEntry {
    int Row;
    int Col;
    const char* Key;
    const char* Description;
};

// The menu lists only letters that the help table above also knows, plus the Scroll and Copies
// entries written below; a letter listed here without a table entry would only beep when chosen.
void WriteMenuEntries() {
    const MenuEntry entries[] = {
        {6, 35, "A  ", " Abort "},           {7, 35, "N  ", " Nuke "},
        {8, 35, "S  ", " Sensor On/Off "},   {9, 35, "M  ", " Memory"},
        {10, 35, "P  ", " Pause "},          {11, 35, "O  ", " Output "},
        {12, 35, "U  ", " Headers(On/Off)"}, {14, 35, "V  ", " View Queue "},
        {16, 35, "D  ", " Defaults"},        {17, 35, "H  ", " Help "},
        {18, 35, "Q  ", " Quit "},
    };
    for (const MenuEntry& entry : entries) {
        // The key text goes in one colour and ScreenWriteNext continues straight after it with the
        // guillemet and description in another, so each entry is two writes on the same row.
        ScreenWrite(entry.Row, entry.Col, 31, entry.Key);
        ScreenWriteNext(30, std::string(glyph::kRightGuillemet) + entry.Description);
    }
    // The two entries whose key part is not a single letter.
    ScreenWrite(13, 33, 31, "-");
    ScreenWriteNext(30, "/");
    ScreenWriteNext(31, "+  ");
    ScreenWriteNext(30, std::string(glyph::kRightGuillemet) + " Scroll ");
    // Rows 13 and 15 start left of column 35 so their guillemets line up with the table's: 35 plus
    // the three characters of "A  " is 38, as is 33 plus the five of "-/+  " and 34 plus two
    // arrows and two spaces.
    ScreenWrite(15, 34, 31, std::string(glyph::kUpArrow) + glyph::kDownArrow + "  ");
    ScreenWriteNext(30, std::string(glyph::kRightGuillemet) + " # Copies");
}

}  // namespace

// Runs the help menu until ESC: each other key opens its page over the menu, waits there for any
// key and closes it, leaving the menu window open for the next choice; the menu window is closed
// only once the loop ends.
void ShowHelpMenu() {
    SetWindowStyle(kStylePlain);
    OpenWindow(4, 28, 18, 30, 31, 30, 3, 3);
    SetWindowTitle(kEdgeTop, kJustifyCentre, 79, "  Help Menu  ");
    SetWindowTitle(kEdgeBottom, kJustifyCentre, 30, " Press ESC to resume ");
    WriteMenuEntries();
    SetFrameStyle(5);
    WindowDivider(15);
    ScreenWrite(20, 30, 31, "Choose letter for help: ");
    WindowCursorRestore();
    // A key with no page beeps and the loop reads the next key; only ESC or the end of key input
    // leaves it.
    for (Key key = ReadCommandKey(); key != kKeyEsc; key = ReadCommandKey()) {
        if (KeyInputEnded()) break;  // no ESC will come
        ShowHelpPage(key);
    }
    CloseWindow();
}

void ShowHelpPage(Key key) {
    SetWindowStyle(kStyleHideCursor);
    const HelpPage* page = FindHelpPage(key);
    if (page == nullptr) {
        Beep();
        return;
    }
    OpenHelpPageWindow(page->LineCount, page->Title.c_str());
    // Window rows count from 1 while the array counts from 0, hence Lines[s - 1]; the Abort page's
    // 7 strings fill rows 1 to 7.
    for (int s = 1; s <= page->LineCount; ++s) WindowWrite(s, 2, page->Lines[s - 1]);
    // Any key closes the page; which key it was is not used.
    ReadKeyCode();
    CloseWindow();
    // Puts back the style the help menu opened with, since the page switched to a hidden cursor.
    SetWindowStyle(kStylePlain);
}

// The window is the text rows plus two high at a fixed 72 columns, so the Abort page's 7 lines
// give a height of 9 and the Sensor page's 17 give 19.
void OpenHelpPageWindow(int lines, const char* title) {
    OpenWindow(5, 5, lines + 2, 72, 30, 31, 2, 6);
    SetWindowTitle(kEdgeTop, kJustifyCentre, 79, title);
    SetWindowTitle(kEdgeBottom, kJustifyCentre, 63, " Press any key to return. ");
}
