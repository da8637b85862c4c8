/*
 * Checks how CUserFolders picks the base folders and makes folders below them, on the real file
 * system. Each test first builds a TempEnvironment and then changes HOME or the XDG variables, so
 * what it asks for afterwards follows from what it set. Modes are read back from disk rather than
 * taken from the call's result.
 */
#include "platform/desktop/userfolders.h"
#include "support/tempenvironment.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Uses lstat, so a link is not followed. A path that cannot be read gives 0, which fails a
// comparison with 0700 or 0755.
mode_t ModeOf(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class UmaskScope
{
public:
    explicit UmaskScope(mode_t mask) : m_previous(::umask(mask)) {}
    ~UmaskScope() { ::umask(m_previous); }
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    mode_t m_previous;
};

TEST(UserFolders, MadeFoldersHaveTheirModesWhateverTheUmask)
{
    for (mode_t mask : {mode_t(0), mode_t(022), mode_t(077)}) {
        SCOPED_TRACE(mask);
        TempEnvironment env;
        // A base folder that does not exist yet, below one that does not either.
        const QString top = QFileInfo(env.ConfigHome()).absolutePath() + QStringLiteral("/fresh");
        const QString config = top + QStringLiteral("/config");
        env.Set("XDG_CONFIG_HOME", config);
        const QString leaf = config + QStringLiteral("/Organisation/inside");
        // The umask belongs to the whole process. Declared after env, this puts the old one back
        // first, also when an ASSERT leaves early. Under 077 a plain mkdir with 0755 would give
        // only 0700.
        UmaskScope umask(mask);
        ASSERT_TRUE(CUserFolders::MakeFolders(leaf));
        EXPECT_EQ(ModeOf(top), mode_t(0700));
        EXPECT_EQ(ModeOf(config), mode_t(0700));
        EXPECT_EQ(ModeOf(config + QStringLiteral("/Organisation")), mode_t(0755));
        EXPECT_EQ(ModeOf(leaf), mode_t(0755));
        // A folder that is there already is left as it is.
        ASSERT_EQ(::chmod(QFile::encodeName(leaf).constData(), 0711), 0);
        ASSERT_TRUE(CUserFolders::MakeFolders(leaf));
        // 0711 is neither 0700 nor 0755, so a second call that set the mode again would show.
        EXPECT_EQ(ModeOf(leaf), mode_t(0711));
    }
}

TEST(UserFolders, TheHomeFolderIsNeverMade)
{
    TempEnvironment env;
    const QString home = env.Home() + QStringLiteral("-missing");
    env.Set("HOME", home);
    env.Unset("XDG_CONFIG_HOME");
    EXPECT_EQ(CUserFolders::ConfigHome(), home + QStringLiteral("/.config"));
    QString error;
    EXPECT_FALSE(
        CUserFolders::MakeFolders(CUserFolders::ConfigHome() + QStringLiteral("/x"), &error));
    EXPECT_TRUE(error.contains(home)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home));
}

TEST(UserFolders, RelativeBaseFoldersCountForNothing)
{
    TempEnvironment env;
    env.Set("XDG_CONFIG_HOME", QStringLiteral("relative/config"));
    env.Set("XDG_DATA_HOME", QStringLiteral("relative/data"));
    EXPECT_EQ(CUserFolders::ConfigHome(), env.Home() + QStringLiteral("/.config"));
    EXPECT_EQ(CUserFolders::DataHome(), env.Home() + QStringLiteral("/.local/share"));
}

} // namespace
