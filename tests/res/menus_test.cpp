/*
 * Checks the registered menus against lists written out in full, in order and with numeric command
 * ids. Flatten and TopLevel walk a menu's flat item array, in which a Popup opens a level and an
 * End closes it, and turn it into strings that can be compared whole. Further tests look up menus
 * by id, match the commands of menus and toolbars with their prompt strings, and check the text
 * read out for a command. The RegisteredResources fixture has to make the resources available
 * before any lookup.
 */
#include "registeredresources.h"
#include "res/resource.h"

#include <string>
#include <vector>

namespace {

// Flattens a menu into "Popup/Sub/Item=id" lines ("-" for a separator),
// checking the nesting as it goes.
std::vector<std::string> Flatten(const MenuDef& menu)
{
    std::vector<std::string> lines;
    std::vector<std::string> path;
    for (const MenuItemDef& item : menu.items) {
        // Built from the popups open before this item, so a popup's own name shows up only in the
        // lines of what it contains. Red inside Color inside Stars becomes
        // "&Stars/&Color/&Red=32773".
        std::string prefix;
        for (const std::string& p : path)
            prefix += p + "/";
        switch (item.kind) {
        case MenuItemDef::Popup:
            EXPECT_NE(item.text, nullptr);
            EXPECT_EQ(item.id, 0u) << prefix << item.text;
            // A popup without text is pushed all the same, since its End will pop one entry and
            // the nesting would otherwise be off by one.
            path.push_back(item.text ? item.text : "?");
            break;
        case MenuItemDef::Command:
            EXPECT_FALSE(path.empty()) << "command outside a popup: " << item.text;
            EXPECT_NE(item.id, 0u);
            lines.push_back(prefix + (item.text ? item.text : "?") + "=" + std::to_string(item.id));
            break;
        case MenuItemDef::Separator:
            EXPECT_FALSE(path.empty());
            lines.push_back(prefix + "-");
            break;
        case MenuItemDef::End:
            // pop_back on an empty vector is undefined, so a surplus End is reported and the walk
            // goes on.
            if (path.empty())
                ADD_FAILURE() << "End without a popup";
            else
                path.pop_back();
            break;
        }
    }
    // The message is evaluated only on failure, when path has at least one entry, so back() is
    // valid there.
    EXPECT_TRUE(path.empty()) << "unclosed popup " << path.back();
    return lines;
}

std::vector<std::string> TopLevel(const MenuDef& menu)
{
    std::vector<std::string> names;
    int depth = 0;
    for (const MenuItemDef& item : menu.items) {
        // The && makes depth++ run for popups alone. A nested popup raises the depth without being
        // listed, and its End lowers it again, so "&Color" inside "&Stars" is not taken for a
        // top-level name.
        if (item.kind == MenuItemDef::Popup && depth++ == 0)
            names.push_back(item.text);
        else if (item.kind == MenuItemDef::End)
            --depth;
    }
    return names;
}

using Menus = RegisteredResources;

TEST_F(Menus, MainFrameMenuHoldsFileViewHelp)
{
    const MenuDef* menu = AfxFindMenu(IDR_MAINFRAME);
    // Fatal, because the menu is dereferenced below.
    ASSERT_NE(menu, nullptr);
    // The ids are spelled as numbers, not as the constants of resource.h, so a changed value fails
    // here even if the code still builds.
    const std::vector<std::string> expected = {
        "&File/&New\tCtrl+N=57600", "&File/-",
        "&File/E&xit=57665",        "&View/&Toolbar=59392",
        "&View/&Status Bar=59393",  "&Help/&About Zelvi...=57664",
    };
    EXPECT_EQ(Flatten(*menu), expected);
    EXPECT_EQ(TopLevel(*menu), (std::vector<std::string>{"&File", "&View", "&Help"}));
}

TEST_F(Menus, StarWindowMenuInOrder)
{
    const MenuDef* menu = AfxFindMenu(IDR_ZELVITYPE);
    ASSERT_NE(menu, nullptr);
    // The nested popups appear only as prefixes in these lines, so an empty popup would leave no
    // trace in the list.
    const std::vector<std::string> expected = {
        "&File/&New\tCtrl+N=57600",
        "&File/&Close=57602",
        "&File/-",
        "&File/E&xit=57665",
        "&View/&Toolbar=59392",
        "&View/Toolbar II=32796",
        "&View/&Status Bar=59393",
        "&Stars/&Color/&None=32772",
        "&Stars/&Color/-",
        "&Stars/&Color/&Red=32773",
        "&Stars/&Color/&Green=32774",
        "&Stars/&Color/&Blue=32775",
        "&Stars/&Density...=32776",
        "&Stars/&Velocity...=32786",
        "&Stars/&Reverse=32771",
        "&Stars/Vertical=32790",
        "&Stars/Smooth=32788",
        "&Stars/Restart/Horizontal=32794",
        "&Stars/Restart/Vertical=32795",
        "&Stars/&Pause=32783",
        "&Window/&New Window=57648",
        "&Window/&Cascade=57650",
        "&Window/&Tile=57651",
        "&Window/&Arrange Icons=57649",
        "&Help/&About Zelvi...=57664",
    };
    EXPECT_EQ(Flatten(*menu), expected);
    EXPECT_EQ(TopLevel(*menu),
              (std::vector<std::string>{"&File", "&View", "&Stars", "&Window", "&Help"}));
}

// The popups "&Color" and "Restart" sit between the items of "&Stars".
TEST_F(Menus, StarsPopupOrderIncludesSubmenus)
{
    const MenuDef* menu = AfxFindMenu(IDR_ZELVITYPE);
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> stars;
    int depth = 0;
    bool inStars = false;
    for (const MenuItemDef& item : menu->items) {
        if (item.kind == MenuItemDef::Popup) {
            // Set anew at each top-level popup, so it turns false when the menu after "&Stars"
            // begins.
            if (depth == 0)
                inStars = std::string(item.text) == "&Stars";
            else if (depth == 1 && inStars)
                stars.push_back(item.text);
            // Raised after the checks above, so they see the depth at which the popup itself sits:
            // 0 for a menu of the bar, 1 for a submenu.
            ++depth;
        } else if (item.kind == MenuItemDef::End) {
            --depth;
        } else if (depth == 1 && inStars) {
            // Only items directly in "&Stars" get here; those of "&Color" and "Restart" are at
            // depth 2. An item without text is listed as "-".
            stars.push_back(item.text ? item.text : "-");
        }
    }
    EXPECT_EQ(stars, (std::vector<std::string>{"&Color", "&Density...", "&Velocity...", "&Reverse",
                                               "Vertical", "Smooth", "Restart", "&Pause"}));
}

TEST_F(Menus, NoMenuForOtherIds)
{
    EXPECT_EQ(AfxFindMenu(IDD_ABOUTBOX), nullptr);
    EXPECT_EQ(AfxFindMenu(0), nullptr);
}

// Every command a menu or toolbar sends shows a prompt, except "Toolbar II".
TEST_F(Menus, EveryOfferedCommandHasAPromptButToolbarII)
{
    std::vector<UINT> commands;
    for (const MenuDef& menu : ZelviResources().menus)
        for (const MenuItemDef& item : menu.items)
            if (item.kind == MenuItemDef::Command)
                commands.push_back(item.id);
    // The first four words of a layout are skipped and only the rest are taken as commands, with
    // zeros left out. subspan(4) requires each layout to have at least four words.
    for (const ToolbarLayoutDef& bar : ZelviResources().toolbars)
        for (WORD w : bar.words.subspan(4))
            if (w != 0)
                commands.push_back(w);
    // A command offered by both a menu and a toolbar is in the list twice and is simply checked
    // twice.
    for (UINT id : commands) {
        QString text;
        // The exception is tested as well, so giving this command a prompt would fail here.
        if (id == ID_VIEW_TOOLBAR2)
            EXPECT_FALSE(AfxLoadString(id, text));
        else
            EXPECT_TRUE(AfxLoadString(id, text)) << id;
    }
}

// What a screen reader says for a toolbar button without a tool tip.
TEST_F(Menus, CommandMenuTextReadsAsShown)
{
    // The expected text drops the "&" marker and everything from the tab on, but keeps the dots of
    // "Density...". A command that no menu holds gives an empty string.
    const struct
    {
        UINT id;
        const char* text;
    } cases[] = {{ID_STARS_SMOOTH, "Smooth"},
                 {ID_FILE_NEW, "New"}, // "&New\tCtrl+N"
                 {ID_STARS_DENSITY, "Density..."},
                 {ID_VIEW_TOOLBAR2, "Toolbar II"},
                 {ID_STARS_EXPLODE, ""}}; // in no menu
    for (const auto& c : cases)
        EXPECT_EQ(AfxGetCommandMenuText(c.id), QString::fromUtf8(c.text)) << c.id;
}

} // namespace
