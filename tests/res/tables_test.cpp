/*
 * Compares the registered accelerators, toolbars, dialogs and version data with expected values
 * written out in the tests. The fixture installs the tables first; each test then looks up a
 * definition by id and checks it for null or emptiness before going into its fields. Words,
 * ExpectFrame and ExpectControls hold the steps that several tests share. The test without a
 * fixture clears the tables to see how the lookups behave then, and puts them back itself.
 */
#include "registeredresources.h"
#include "res/resource.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using Tables = RegisteredResources;

TEST_F(Tables, AcceleratorsAreTheThirteenInOrder)
{
    struct Expected
    {
        BYTE fVirt;
        WORD key;
        WORD cmd;
    };
    // Rows are compared by position, so their order counts. Some commands have two keys: 57643 is
    // on 'Z' with FCONTROL and again on 0x08 with FALT.
    const Expected expected[] = {
        {FVIRTKEY | FCONTROL, 'N', 57600}, {FVIRTKEY | FCONTROL, 'O', 57601},
        {FVIRTKEY | FCONTROL, 'S', 57603}, {FVIRTKEY | FCONTROL, 'Z', 57643},
        {FVIRTKEY | FCONTROL, 'X', 57635}, {FVIRTKEY | FCONTROL, 'C', 57634},
        {FVIRTKEY | FCONTROL, 'V', 57637}, {FVIRTKEY | FALT, 0x08, 57643},
        {FVIRTKEY | FSHIFT, 0x2E, 57635},  {FVIRTKEY | FCONTROL, 0x2D, 57634},
        {FVIRTKEY | FSHIFT, 0x2D, 57637},  {FVIRTKEY, 0x75, 57680},
        {FVIRTKEY | FSHIFT, 0x75, 57681},
    };
    const AcceleratorTableDef* table = AfxFindAccelerators(IDR_MAINFRAME);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->entries.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        EXPECT_EQ(table->entries[i].fVirt, expected[i].fVirt);
        EXPECT_EQ(table->entries[i].key, expected[i].key);
        EXPECT_EQ(table->entries[i].cmd, expected[i].cmd);
    }
    // The one table serves the star windows too.
    EXPECT_EQ(AfxFindAccelerators(IDR_ZELVITYPE), nullptr);
}

// An unknown id gives an empty vector, so a missing toolbar shows up as a failed comparison and
// not as a null dereference.
std::vector<WORD> Words(UINT id)
{
    const ToolbarLayoutDef* bar = AfxFindToolbar(id);
    if (!bar)
        return {};
    return {bar->words.begin(), bar->words.end()};
}

TEST_F(Tables, ToolbarRecords)
{
    // Four header words come first, and the fourth counts the entries after it. The 16 and 15
    // match the tile size of the toolbar bitmaps. Here 2 entries follow; in the next record 16
    // covers twelve commands and four zeros, which stand between groups of buttons.
    EXPECT_EQ(Words(IDR_MAINFRAME), (std::vector<WORD>{1, 16, 15, 2, 57600, 57664}));
    EXPECT_EQ(Words(IDR_ZELVITYPE),
              (std::vector<WORD>{1,     16, 15,    16,    32772, 32773, 32774, 32775, 0, 32776,
                                 32786, 0,  32771, 32790, 32788, 0,     32795, 32794, 0, 32783}));
}

TEST_F(Tables, SecondToolbarHasTwelveButtonsRestartVerticalFirst)
{
    const std::vector<WORD> words = Words(IDR_ZELVITYPE);
    // Words may return nothing, so this guards both words[3] and the begin() + 4 below.
    ASSERT_GE(words.size(), 4u);
    ASSERT_EQ(words[3], words.size() - 4); // the count matches the entries
    const std::vector<WORD> entries(words.begin() + 4, words.end());
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](WORD w) { return w != 0; }), 12);
    // Vertical is 32795 and horizontal 32794, so sorting the buttons by id would swap them.
    EXPECT_EQ(entries[12], ID_RESTART_VERTICAL);
    EXPECT_EQ(entries[13], ID_RESTART_HORIZONTAL);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), WORD(ID_VIEW_TOOLBAR2)), 0);
}

// Tool tips come from the text after the first newline of each button's
// string; the Smooth string has none, so its button has no tip.
TEST_F(Tables, SecondToolbarTips)
{
    const std::vector<QString> expected = {"None",
                                           "Red",
                                           "Green",
                                           "Blue",
                                           "Density",
                                           "Velocity",
                                           "Reverse",
                                           "Vertical",
                                           "",
                                           "Restart Vertical",
                                           "Restart Horizontal",
                                           "Pause"};
    std::vector<QString> tips;
    const std::vector<WORD> words = Words(IDR_ZELVITYPE);
    // The buttons follow the four words of the header.
    for (auto it = words.begin() + std::min<std::ptrdiff_t>(4, std::ssize(words));
         it != words.end(); ++it) {
        const WORD w = *it;
        if (w == 0)
            continue;
        const QString text = AfxLoadString(w);
        const qsizetype nl = text.indexOf('\n');
        // A string without a newline still adds an empty tip, which keeps the later tips in line
        // with their buttons. "Explode the stars\nExplode" has its newline at 17, so mid(18) gives
        // "Explode"; section drops whatever follows a second newline.
        tips.push_back(nl < 0 ? QString() : text.mid(nl + 1).section('\n', 0, 0));
    }
    EXPECT_EQ(tips, expected);
}

struct ControlRow
{
    ControlClass cls;
    int id;
    const char* text;
    short x, y, cx, cy;
    DWORD style;
};

// Compares controls by their position in the template, so order counts as well. The size check
// protects the indexing, but its failure ends only this helper. A row with a null text leaves the
// wording unchecked.
void ExpectControls(const DialogTemplateDef& dlg, const std::vector<ControlRow>& rows)
{
    ASSERT_EQ(dlg.items.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("control " + std::to_string(i + 1));
        const DialogItemDef& c = dlg.items[i];
        EXPECT_EQ(c.cls, rows[i].cls);
        EXPECT_EQ(c.id, rows[i].id);
        if (rows[i].text) {
            EXPECT_STREQ(c.text, rows[i].text);
        }
        EXPECT_EQ(c.x, rows[i].x);
        EXPECT_EQ(c.y, rows[i].y);
        EXPECT_EQ(c.cx, rows[i].cx);
        EXPECT_EQ(c.cy, rows[i].cy);
        EXPECT_EQ(c.style, rows[i].style) << std::hex << c.style;
    }
}

// Takes only what differs between dialogs; origin, styles and font must be the same in the three
// templates tested below.
void ExpectFrame(const DialogTemplateDef& dlg, const char* caption, short cx, short cy)
{
    EXPECT_STREQ(dlg.caption, caption);
    EXPECT_EQ(dlg.x, 0);
    EXPECT_EQ(dlg.y, 0);
    EXPECT_EQ(dlg.cx, cx);
    EXPECT_EQ(dlg.cy, cy);
    EXPECT_EQ(dlg.style, 0x80C800C0u);
    EXPECT_EQ(dlg.exStyle, 0u);
    EXPECT_EQ(dlg.pointSize, 8);
    EXPECT_STREQ(dlg.fontName, "MS Sans Serif");
}

constexpr DWORD kVis = 0x50000000; // WS_CHILD | WS_VISIBLE

TEST_F(Tables, DensityAndVelocityTemplates)
{
    // The two dialogs share one layout and differ only in these values. The edit and the Cancel
    // button both end at 179 (39 + 140 and 129 + 50), 7 short of the width of 186.
    struct Case
    {
        UINT id;
        const char* caption;
        const char* label;
        short labelWidth;
        int edit, spin;
    };
    for (const Case& t : {Case{130, "Star Density", "Density", 24, 1000, 1001},
                          Case{131, "Star Velocity", "Velocity", 26, 1003, 1004}}) {
        SCOPED_TRACE(t.caption);
        const DialogTemplateDef* dlg = AfxFindDialog(t.id);
        ASSERT_NE(dlg, nullptr);
        ExpectFrame(*dlg, t.caption, 186, 47);
        ExpectControls(
            *dlg,
            {
                {ControlClass::Static, -1, t.label, 7, 7, t.labelWidth, 8,
                 kVis | WS_GROUP | SS_LEFT},
                {ControlClass::Edit, t.edit, "", 39, 7, 140, 14,
                 kVis | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
                {ControlClass::UpDown, t.spin, "Spin1", 97, 15, 11, 14, kVis | 0x36},
                {ControlClass::Button, IDOK, "OK", 7, 26, 50, 14,
                 kVis | WS_TABSTOP | BS_DEFPUSHBUTTON},
                {ControlClass::Button, IDCANCEL, "Cancel", 129, 26, 50, 14, kVis | WS_TABSTOP},
            });
    }
}

TEST_F(Tables, AboutBoxTemplate)
{
    const DialogTemplateDef* dlg = AfxFindDialog(IDD_ABOUTBOX);
    ASSERT_NE(dlg, nullptr);
    ExpectFrame(*dlg, "About Zelvi", 214, 39);
    // Two of the lines have null texts here because their exact wording is left open; the checks
    // after this call only require them to be non-empty.
    ExpectControls(*dlg, {
                             {ControlClass::Static, -1, nullptr, 7, 10, 21, 20, kVis | SS_ICON},
                             {ControlClass::Static, -1, "Zelvi Version 1.0", 39, 7, 68, 8,
                              kVis | SS_NOPREFIX | WS_GROUP},
                             {ControlClass::Static, -1, nullptr, 39, 16, 59, 8, kVis | WS_GROUP},
                             {ControlClass::Button, IDOK, "OK", 157, 13, 50, 14,
                              kVis | BS_DEFPUSHBUTTON | WS_TABSTOP},
                             {ControlClass::Static, -1, nullptr, 39, 25, 106, 8, kVis | WS_GROUP},
                         });
    EXPECT_EQ(dlg->items[0].iconId, IDR_MAINFRAME);
    EXPECT_TRUE(AfxFindIconPath(dlg->items[0].iconId).size() > 0);
    EXPECT_GT(std::string(dlg->items[2].text).size(), 0u);
    EXPECT_GT(std::string(dlg->items[4].text).size(), 0u);
}

TEST_F(Tables, VersionResource)
{
    const VersionInfoDef* v = AfxGetResourceTables()->version;
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(std::vector<WORD>(v->fileVersion, v->fileVersion + 4),
              (std::vector<WORD>{1, 0, 0, 1}));
    EXPECT_EQ(std::vector<WORD>(v->productVersion, v->productVersion + 4),
              (std::vector<WORD>{1, 0, 0, 1}));
    EXPECT_EQ(v->fileFlags, 0u);
    EXPECT_EQ(v->fileOS, VOS__WINDOWS32);
    EXPECT_EQ(v->fileType, VFT_APP);
    // The block name repeats the translation pair in hexadecimal: 0409 is the language and 04b0 is
    // 1200, the code page. The three values have to change together.
    EXPECT_STREQ(v->blockName, "040904b0");
    EXPECT_EQ(v->translationLang, 0x0409);
    EXPECT_EQ(v->translationCodePage, 1200);

    std::map<std::string, std::string> values;
    for (const StringDef& s : v->values) {
        const std::string kv = s.text;
        // Cuts at the first equals sign, so a value may contain others: "ProductName=Zelvi" is cut
        // at 11. A repeated key would overwrite the earlier value.
        const size_t eq = kv.find('=');
        ASSERT_NE(eq, std::string::npos) << kv;
        values[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    EXPECT_EQ(values["FileDescription"], "Zelvi");
    EXPECT_EQ(values["InternalName"], "Zelvi");
    EXPECT_EQ(values["ProductName"], "Zelvi");
    EXPECT_EQ(values["FileVersion"], "1, 0, 0, 1");
    EXPECT_EQ(values["ProductVersion"], "1, 0, 0, 1");
    // Indexing the map adds an empty string for an absent key, so a missing value fails just like
    // a blank one.
    for (const char* key : {"CompanyName", "LegalCopyright", "OriginalFilename"})
        EXPECT_FALSE(values[key].empty()) << key;
}

// Lookups answer "nothing" rather than crash before tables are registered.
TEST(ResourceLookup, WithoutTablesEverythingIsMissing)
{
    // With no fixture here, the test saves and restores the tables itself. The checks are EXPECT
    // because a failed ASSERT would return before the last line and leave no tables registered.
    const ResourceTables* previous = AfxGetResourceTables();
    AfxSetResourceTables(nullptr);
    QString text = "stale";
    EXPECT_FALSE(AfxLoadString(AFX_IDS_APP_TITLE, text));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(AfxFindMenu(IDR_MAINFRAME), nullptr);
    EXPECT_EQ(AfxFindAccelerators(IDR_MAINFRAME), nullptr);
    EXPECT_EQ(AfxFindToolbar(IDR_MAINFRAME), nullptr);
    EXPECT_EQ(AfxFindDialog(IDD_ABOUTBOX), nullptr);
    EXPECT_TRUE(AfxFindBitmapPath(IDR_MAINFRAME).isEmpty());
    EXPECT_TRUE(AfxFindIconPath(IDR_MAINFRAME).isEmpty());
    EXPECT_TRUE(AfxFormatString1(AFX_IDP_ASK_TO_SAVE, "x").isEmpty());
    AfxSetResourceTables(previous);
}

// Duplicate ids would make one entry unreachable.
TEST_F(Tables, IdsAreUniqueInEveryTable)
{
    // Sorting brings equal ids together, so {128, 129, 128} becomes {128, 128, 129} and
    // adjacent_find stops before the end. An empty table counts as unique.
    auto unique = [](auto table) {
        std::vector<UINT> ids;
        for (const auto& e : table)
            ids.push_back(e.id);
        std::sort(ids.begin(), ids.end());
        return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
    };
    // Each table is checked alone, because one id may serve several: IDR_MAINFRAME names an
    // accelerator table, a toolbar, an icon and a string.
    const ResourceTables& t = ZelviResources();
    EXPECT_TRUE(unique(t.menus));
    EXPECT_TRUE(unique(t.accelerators));
    EXPECT_TRUE(unique(t.toolbars));
    EXPECT_TRUE(unique(t.bitmaps));
    EXPECT_TRUE(unique(t.icons));
    EXPECT_TRUE(unique(t.strings));
    EXPECT_TRUE(unique(t.dialogs));
}

} // namespace
