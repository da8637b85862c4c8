#include "registeredresources.h"
#include "res/resource.h"

#include <QStringList>

namespace {

using Strings = RegisteredResources;

TEST_F(Strings, SmoothPromptHasABackslashAndNoNewline)
{
    const QString text = AfxLoadString(ID_STARS_SMOOTH);
    EXPECT_EQ(text.size(), 44);
    EXPECT_TRUE(text.contains('\\'));
    EXPECT_FALSE(text.contains('\n'));
    EXPECT_TRUE(text.endsWith("\\Smooth"));
}

TEST_F(Strings, ToolbarIIHasNoString)
{
    QString text = "stale";
    EXPECT_FALSE(AfxLoadString(ID_VIEW_TOOLBAR2, text));
    EXPECT_TRUE(text.isEmpty());
}

TEST_F(Strings, DocumentStringHasSevenFields)
{
    const QStringList fields = AfxLoadString(IDR_ZELVITYPE).split('\n');
    EXPECT_EQ(fields, (QStringList{"", "Zelvi", "Zelvi", "Zelvi Files (*.zlv)", ".zlv",
                                   "Zelvi.Document", "Zelvi Document"}));
}

TEST_F(Strings, Formatting)
{
    EXPECT_EQ(AfxFormatString2(AFX_IDP_PARSE_INT_RANGE, "0", "1000"),
              "Please enter an integer between 0 and 1000.");
    EXPECT_EQ(AfxFormatString1(AFX_IDP_ASK_TO_SAVE, "Zelvi1"), "Save changes to Zelvi1?");
    // An argument is inserted as it stands, never formatted again.
    EXPECT_EQ(AfxFormatString2(AFX_IDP_PARSE_INT_RANGE, "%2", "%1"),
              "Please enter an integer between %2 and %1.");
    // A placeholder without an argument stays visible instead of vanishing.
    EXPECT_EQ(AfxFormatString1(AFX_IDP_PARSE_INT_RANGE, "1"),
              "Please enter an integer between 1 and %2.");
    EXPECT_EQ(AfxFormatString1(AFX_IDP_FAILED_INVALID_PATH, "/tmp/a b.zlv"),
              "/tmp/a b.zlv\nCannot find this file.\n"
              "Please verify that the correct path and file name are given.");
    EXPECT_TRUE(AfxFormatString1(ID_VIEW_TOOLBAR2, "x").isEmpty());
}

// The indicator ids are written as numbers: the panes look their texts up
// under 59137..59139, whatever a header calls them.
TEST_F(Strings, TitlesAndIndicators)
{
    struct Case
    {
        UINT id;
        const char* text;
    };
    for (const Case& c :
         {Case{IDR_MAINFRAME, "Zelvi"}, Case{AFX_IDS_APP_TITLE, "Zelvi"},
          Case{AFX_IDS_IDLEMESSAGE, "Ready"}, Case{59137, "CAP"}, Case{59138, "NUM"},
          Case{59139, "SCRL"}, Case{AFX_IDS_ALLFILTER, "All Files (*.*)"},
          Case{AFX_IDS_MDICHILD, "Activate this window"}})
        EXPECT_EQ(AfxLoadString(c.id), QString::fromUtf8(c.text)) << c.id;
}

// Every framework message the user can meet must be there, or a failure
// would show an empty box.
TEST_F(Strings, FrameworkMessagesPresent)
{
    const std::pair<UINT, UINT> ranges[] = {
        {57600, 57600}, {57602, 57602}, {57648, 57651}, {57664, 57665}, {59392, 59393},
        {61184, 61190}, {61202, 61203}, {61440, 61442}, {61446, 61446}, {61457, 61457},
        {61472, 61476}, {61696, 61701}, {61704, 61707}, {61712, 61712}, {61714, 61714},
        {61728, 61734}, {61856, 61870}, {61872, 61879},
    };
    for (auto [first, last] : ranges)
        for (UINT id = first; id <= last; ++id)
            EXPECT_FALSE(AfxLoadString(id).isEmpty()) << id;
}

// Every prompt of the program's own commands is "prompt\ntip", except Smooth.
TEST_F(Strings, OwnPromptsSplitIntoPromptAndTip)
{
    for (UINT id = 32771; id <= 32796; ++id) {
        const QString text = AfxLoadString(id);
        if (text.isEmpty() || id == ID_STARS_SMOOTH)
            continue;
        const QStringList parts = text.split('\n');
        ASSERT_EQ(parts.size(), 2) << id;
        EXPECT_FALSE(parts[0].isEmpty()) << id;
        EXPECT_FALSE(parts[1].isEmpty()) << id;
    }
    EXPECT_EQ(AfxLoadString(ID_STARS_EXPLODE), "Explode the stars\nExplode");
}

} // namespace
