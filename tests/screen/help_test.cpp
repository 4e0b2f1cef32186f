// The help menu and its pages on the cell grid.
#include "screen/help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/glyphs.h"
#include "platform/keyboard.h"
#include "screen/screen_probe.h"
#include "spooler/command_keys.h"

namespace {

// Checks the help menu and its pages on the captured grid. The menu is reached through
// PollCommandKey with 'h' or by calling ShowHelpMenu directly; a menu key opens a page window
// whose height follows its line count, any key closes the page back to the menu, and ESC closes
// the menu. Keys with no page beep and leave the menu up. ShowsMenu recognises a shot of the menu
// by its prompt on row 20.
class HelpTest : public ::testing::Test {
  protected:
    PrintingScreen screen;
    PhotographingKeys& keys = screen.photoKeys;
    PrintJob job;
};

bool ShowsMenu(const ScreenShot& shot) {
    // The prompt's 24 cells start at column 30 and end at 53, so the menu's cursor waits at column
    // 54.
    return shot.Text(20, 30, 24) == "Choose letter for help: ";
}

TEST_F(HelpTest, MenuListsEveryKeyWithItsArrowInColumn38) {
    ScreenShot before = ScreenShot::Take();
    int windows = OpenWindowCount();
    keys.Push('h');
    keys.Push(kKeyEsc);

    // Reading 'h' gives shot 0 and the menu's wait for ESC gives shot 1, the one checked.
    PollCommandKey(job);

    ASSERT_EQ(keys.shots.size(), 2u);
    const ScreenShot& menu = keys.shots[1];
    EXPECT_EQ(menu.Text(4, 28, 1), "\xC9");
    EXPECT_EQ(menu.Text(21, 57, 1), "\xBC");
    EXPECT_EQ(menu.Attr(4, 28), 30);
    EXPECT_NE(menu.Text(4, 28, 30).find("  Help Menu  "), std::string::npos);
    EXPECT_NE(menu.Text(21, 28, 30).find(" Press ESC to resume "), std::string::npos);
    // Rows 6 to 18 hold the thirteen menu entries, each with its arrow in column 38.
    for (int row = 6; row <= 18; ++row) {
        EXPECT_EQ(menu.Text(row, 38, 1), glyph::kRightGuillemet) << "row " << row;
        EXPECT_EQ(menu.Attr(row, 38), 30) << "row " << row;
    }
    EXPECT_EQ(menu.Text(6, 35, 11), "A  \xAF Abort ");
    EXPECT_EQ(menu.Attr(6, 35), 31);
    EXPECT_EQ(menu.Text(12, 35, 20), "U  \xAF Headers(On/Off)");
    // Key labels end in column 35 whatever their width, so the arrows line up; the slash in "-/+"
    // takes the frame's attribute, not the key attribute.
    EXPECT_EQ(menu.Text(13, 33, 14), "-/+  \xAF Scroll ");
    EXPECT_EQ(menu.Attr(13, 33), 31);
    EXPECT_EQ(menu.Attr(13, 34), 30);
    EXPECT_EQ(menu.Attr(13, 35), 31);
    EXPECT_EQ(menu.Text(15, 34, 14), "\x18\x19  \xAF # Copies");
    EXPECT_EQ(menu.Text(18, 35, 10), "Q  \xAF Quit ");
    EXPECT_EQ(menu.Text(19, 28, 2), "\xC7\xC4");
    EXPECT_TRUE(ShowsMenu(menu));
    EXPECT_TRUE(menu.cursorVisible);
    EXPECT_EQ(menu.cursorRow, 20);
    EXPECT_EQ(menu.cursorCol, 54);

    EXPECT_EQ(OpenWindowCount(), windows);
    // ESC leaves nothing open and restores every cell under the menu.
    EXPECT_EQ(ScreenShot::Take().cells, before.cells);
}

TEST_F(HelpTest, EachPageKeyOpensItsPageSizedToItsLines) {
    // lines counts a page's text lines; its bottom frame row is lines + 6, so the 17-line Sensor
    // page ends on row 23. Up and Down open the same Copies page.
    const struct {
        std::vector<uint8_t> codes;
        std::string title;
        int lines;
        std::string secondLine;
    } cases[] = {
        {{'a'},
         " Abort ",
         7,
         " You can abort a document any time it is printing by simply tapping"},
        {{0, kScanUp},
         " \x18\x19 Copies ",
         7,
         " Tapping your keyboards up/down arrow keys you can either  increment"},
        {{0, kScanDown},
         " \x18\x19 Copies ",
         7,
         " Tapping your keyboards up/down arrow keys you can either  increment"},
        {{'d'},
         " Defaults ",
         5,
         " This command allows you to view most of the default values you have"},
        {{'M'},
         " Memory ",
         7,
         " This command allows you to see how much memory is available in your"},
        {{'n'}, " Nuke ", 5, "Tapping the `N' key  will nuke(remove) the next document in Que, if"},
        {{'s'},
         " Sensor ",
         17,
         " This  command  refers  to  the  printer sensing ability built into"},
        {{'p'},
         " Pause ",
         8,
         " By  tapping  the  `P'  key  you  can  pause  the printing of  your"},
        {{'o'},
         " Output ",
         12,
         " This feature enables you to re-direct from the printer to just the"},
        {{'-'},
         " +/- Scroll ",
         15,
         " Extremely fast screen writing routines are  used  throughout  this"},
        {{'+'},
         " +/- Scroll ",
         15,
         " Extremely fast screen writing routines are  used  throughout  this"},
        {{'h'},
         " Help ",
         7,
         " This  is  what  your  are  in  now.  At almost any time during  the"},
        {{'u'},
         " Use Headers (On/Off) ",
         13,
         " If  you  had  previously enabled yor documents to print headers you"},
        {{'v'},
         " View Queue ",
         9,
         " This is one of the nicest features of Quillon, the ability  to"},
        {{'q'}, " Quit ", 6, " At almost anytime this program is operating you can decide to quit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        keys.shots.clear();
        // Arrow keys are pushed as their two codes, 0 and then the scan code.
        for (uint8_t code : c.codes) keys.Push(code);
        keys.Push(' ');
        keys.Push(kKeyEsc);
        ShowHelpMenu();

        // Every code was taken: the page key whole, one key for the page, ESC for the menu.
        EXPECT_EQ(keys.Remaining(), 0u);
        ASSERT_EQ(keys.shots.size(), c.codes.size() + 2);
        // Shot i is the menu's read of code i, so the page's wait is the shot right after the last
        // code, at index codes.size().
        const ScreenShot& page = keys.shots[c.codes.size()];
        int bottom = c.lines + 6;
        EXPECT_EQ(page.Text(5, 5, 1), "\xDA");
        EXPECT_EQ(page.Text(bottom, 76, 1), "\xD9");
        EXPECT_EQ(page.Attr(5, 5), 31);
        size_t title = page.Text(5, 5, 72).find(c.title);
        ASSERT_NE(title, std::string::npos);
        EXPECT_EQ(page.Attr(5, 5 + static_cast<int>(title)), 79);
        size_t prompt = page.Text(bottom, 5, 72).find(" Press any key to return. ");
        ASSERT_NE(prompt, std::string::npos);
        EXPECT_EQ(page.Attr(bottom, 5 + static_cast<int>(prompt)), 63);
        // Row 6 is blank under the title; text starts on row 7 at column 7.
        EXPECT_EQ(page.Text(6, 6, 70), std::string(70, ' '));
        EXPECT_EQ(page.Text(7, 7, static_cast<int>(c.secondLine.size())), c.secondLine);
        EXPECT_EQ(page.Attr(7, 7), 30);
        EXPECT_FALSE(page.cursorVisible);
        EXPECT_TRUE(ShowsMenu(keys.shots.back()));
    }
}

TEST_F(HelpTest, SensorPageFillsRowsFiveToTwentyThree) {
    keys.PushText("S ");
    keys.Push(kKeyEsc);
    ShowHelpMenu();
    // Uppercase S opens the same Sensor page as s; shot 1 is the page's wait for the space.
    const ScreenShot& page = keys.shots[1];
    EXPECT_EQ(page.Text(23, 5, 1), "\xC0");
    EXPECT_EQ(page.Text(17, 7, 67),
              "ESCape - Correct the printer error and press the ESC key to resume.");
    EXPECT_EQ(page.Text(18, 7, 65),
              "  `S'- Turn the print sensor off to continue printing.           ");
    EXPECT_EQ(page.Text(21, 7, 40), "Choose the option that you feel is best.");
}

TEST_F(HelpTest, KeysWithoutAPageBeepAndLeaveTheMenuOpen) {
    keys.PushExtended(kScanF1);
    keys.Push(kKeyEnter);
    keys.Push('z');
    // Characters are not the keys whose codes their bytes are: ╚ is not Up, ← not ESC.
    keys.PushTyped("╚╨←");
    keys.Push(kKeyEsc);

    ShowHelpMenu();

    // One beep per key without a page: F1 taken whole as one key, ENTER, z and each of the three
    // typed characters, six in all, each followed by a 250 ms wait.
    EXPECT_EQ(screen.speaker.Bells, 6);
    EXPECT_EQ(screen.clock.SleptMs, 6 * 250);
    EXPECT_EQ(keys.Remaining(), 0u);
    for (const ScreenShot& shot : keys.shots) {
        EXPECT_TRUE(ShowsMenu(shot));
        EXPECT_EQ(shot.Text(5, 5, 1), " ") << "no page window";
    }
}

TEST_F(HelpTest, PageClosedWithAnArrowTakesItWhole) {
    keys.Push('a');
    keys.PushExtended(kScanDown);  // closes the Abort page; its second code P opens nothing
    keys.Push(kKeyEsc);

    ShowHelpMenu();

    // Shot 0 reads 'a', shots 1 and 2 are the page reading both codes of the arrow, and shot 3 is
    // the menu reading ESC.
    ASSERT_EQ(keys.shots.size(), 4u);
    EXPECT_NE(keys.shots[1].Text(5, 5, 72).find(" Abort "), std::string::npos);
    EXPECT_TRUE(ShowsMenu(keys.shots[3]));
    EXPECT_EQ(keys.Remaining(), 0u);
}

}  // namespace
