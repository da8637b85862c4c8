/*
 * Feeds ParseCommandLine a table of argument lists and compares the record it fills with the
 * values in the row. A row can stop early, since the flags at its end default to false. The usage
 * tests then search the text of UsageText for phrases or single lines, the last one with resource
 * tables of its own put in place just for the call.
 */
#include "platform/desktop/commandlineinfo.h"
#include "platform/resources/resources.h"

#include <gtest/gtest.h>

namespace {

// Rows are filled by position, so the order of the fields is part of the table: four strings, then
// four flags. Swapping two of the bools would still compile, but would change what the rows that
// set them expect.
struct CommandLineCase
{
    const char* name;
    QStringList args;
    CCommandLineInfo::ShellCommand command;
    QString file = {};
    QString printer = {};
    QString driver = {};
    QString port = {};
    bool embedded = false;
    bool automated = false;
    bool help = false;
    bool version = false;
};

class CommandLineTable : public ::testing::TestWithParam<CommandLineCase>
{
};

TEST_P(CommandLineTable, ParsesIntoTheRecord)
{
    const CommandLineCase& c = GetParam();
    CCommandLineInfo info;
    ParseCommandLine(c.args, info);
    EXPECT_EQ(info.m_nShellCommand, c.command);
    EXPECT_EQ(info.m_strFileName, c.file);
    EXPECT_EQ(info.m_strPrinterName, c.printer);
    EXPECT_EQ(info.m_strDriverName, c.driver);
    EXPECT_EQ(info.m_strPortName, c.port);
    EXPECT_EQ(info.m_bRunEmbedded, c.embedded);
    EXPECT_EQ(info.m_bRunAutomated, c.automated);
    EXPECT_EQ(info.m_bShowHelp, c.help);
    EXPECT_EQ(info.m_bShowVersion, c.version);
}

using C = CCommandLineInfo;
// Case matters for some flags only: "-DDE" is ignored, while "/UNREGISTER" works. An unknown word
// after a dash is dropped, but after a slash it is a path, so "/DDE" opens a file of that name.
// Names are taken in order wherever the flag stands: "-pt d p dr po extra" gives file d, printer
// p, driver dr and port po, and drops the fifth. With "/p /dde" the later flag decides.
const CommandLineCase kCases[] = {
    {"NoArgument", {}, C::FileNew, {}, {}, {}, {}},
    {"OneFile", {"doc.zlv"}, C::FileOpen, "doc.zlv", {}, {}, {}},
    {"AbsolutePathIsAFileNotAFlag",
     {"/home/u/My Stars.zlv"},
     C::FileOpen,
     "/home/u/My Stars.zlv",
     {},
     {},
     {}},
    {"SecondFileIgnored", {"a.zlv", "b.zlv"}, C::FileOpen, "a.zlv", {}, {}, {}},
    {"Dde", {"/dde"}, C::FileDDE, {}, {}, {}, {}},
    {"DdeDashed", {"-dde"}, C::FileDDE, {}, {}, {}, {}},
    {"DdeComparedExactly", {"-DDE"}, C::FileNew, {}, {}, {}, {}},
    {"Print", {"/p", "doc.zlv"}, C::FilePrint, "doc.zlv", {}, {}, {}},
    {"PrintIsExact", {"-P", "doc.zlv"}, C::FileOpen, "doc.zlv", {}, {}, {}},
    {"PrintKeepsNoPrinter", {"/p", "doc.zlv", "lp"}, C::FilePrint, "doc.zlv", {}, {}, {}},
    {"PrintTo",
     {"/pt", "doc.zlv", "printer", "driver", "port"},
     C::FilePrintTo,
     "doc.zlv",
     "printer",
     "driver",
     "port"},
    {"PrintToFlagLast",
     {"doc.zlv", "printer", "driver", "port", "-pt"},
     C::FilePrintTo,
     "doc.zlv",
     "printer",
     "driver",
     "port"},
    {"PrintToExtraIgnored",
     {"-pt", "d", "p", "dr", "po", "extra"},
     C::FilePrintTo,
     "d",
     "p",
     "dr",
     "po"},
    {"UnregisterAnyCase", {"/UNREGISTER"}, C::AppUnregister, {}, {}, {}, {}},
    {"UnregserverDashed", {"-unregserver"}, C::AppUnregister, {}, {}, {}, {}},
    {"UnregisterEmbedded", {"/Unregister", "-embedding"}, C::AppUnregister, {}, {}, {}, {}, true},
    {"Embedding", {"/Embedding"}, C::FileNew, {}, {}, {}, {}, true},
    {"AutomationWithFile", {"-AUTOMATION", "x.zlv"}, C::FileOpen, "x.zlv", {}, {}, {}, false, true},
    {"SlashUnknownIsAPath", {"/DDE"}, C::FileOpen, "/DDE", {}, {}, {}},
    {"UnknownDashFlagsIgnored", {"-foo", "-x", "-"}, C::FileNew, {}, {}, {}, {}},
    {"UnknownFlagBeforeFile", {"-geometry", "a.zlv"}, C::FileOpen, "a.zlv", {}, {}, {}},
    {"LastCommandFlagWins", {"/p", "/dde", "a.zlv"}, C::FileDDE, "a.zlv", {}, {}, {}},
    {"Help", {"--help"}, C::FileNew, {}, {}, {}, {}, false, false, true},
    {"Version", {"--version"}, C::FileNew, {}, {}, {}, {}, false, false, false, true},
    {"SingleDashHelpIgnored", {"-help"}, C::FileNew, {}, {}, {}, {}},
    {"SlashHelpIsAPath", {"/--help"}, C::FileOpen, "/--help", {}, {}, {}},
    {"HelpComparedExactly", {"--HELP", "--versions"}, C::FileNew, {}, {}, {}, {}},
    {"EmptyArgumentIsAnEmptyName", {""}, C::FileNew, {}, {}, {}, {}},
};

// The row's name becomes part of the test's name; gtest wants these unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Args, CommandLineTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineUsage, NamesTheProgramAndTheOptions)
{
    const QString usage = CCommandLineInfo::UsageText(QStringLiteral("zelvi"));
    EXPECT_TRUE(usage.startsWith(QStringLiteral("Usage: zelvi")));
    EXPECT_TRUE(usage.contains(QStringLiteral("--version")));
    EXPECT_TRUE(usage.contains(QStringLiteral("/dde")));
}

TEST(CommandLineUsage, SaysThatDdeStillShowsTheMainWindow)
{
    // "/dde" shows the main window, only without a star window in it.
    const QString usage = CCommandLineInfo::UsageText(QStringLiteral("zelvi"));
    // value(0) gives an empty string when no line matches, so the first check below fails instead
    // of reading past the list.
    const QString line = usage.split(u'\n').filter(QStringLiteral("  /dde")).value(0);
    EXPECT_TRUE(line.contains(QStringLiteral("main window"))) << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("without a window"))) << line.toStdString();
}

// The framework names its own options; what a plain start does is the
// program's line, and without one the usage goes straight to the options.
TEST(CommandLineUsage, SaysWhatAPlainStartDoesInTheProgramsWords)
{
    static constexpr StringDef strings[] = {{AFX_IDS_USAGE_SUMMARY, "Opens FILE in a tab."}};
    const ResourceTables* const before = AfxGetResourceTables();
    ResourceTables tables;
    for (const bool given : {true, false}) {
        SCOPED_TRACE(given);
        tables.strings = given ? std::span<const StringDef>(strings) : std::span<const StringDef>();
        AfxSetResourceTables(&tables);
        const QStringList lines = CCommandLineInfo::UsageText(QStringLiteral("x")).split(u'\n');
        // Put back before the assertion, which can leave the function while the framework still
        // points at the local tables.
        AfxSetResourceTables(before);
        // The first empty line: -1 when there is none, 0 when the text starts with one, and both
        // fail the check.
        const qsizetype blank = lines.indexOf(QString());
        ASSERT_GT(blank, 0);
        EXPECT_EQ(lines.value(blank + 1),
                  given ? QStringLiteral("Opens FILE in a tab.")
                        : QStringLiteral("  /p, /pt       open FILE for printing and end"));
    }
}

} // namespace
