/*
 * Calls AfxReplaceFile and checks what is then on disk: the content, the mode bits, the other
 * names of the old file and the list of folder entries. The path must end up as a new file of its
 * own, with the old file or the link's target untouched, and a failure must leave things as they
 * were. Each test works in a fresh temporary folder.
 */
#include "platform/desktop/filereplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// lstat looks at the link itself, so a link left in place cannot pass with its target's mode. The
// mask keeps the setuid, setgid and sticky bits; a missing path gives 0.
mode_t ModeOf(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class FileReplaceTest : public ::testing::Test
{
protected:
    QString Path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    // Everything in the folder: a failed or finished replace leaves no
    // temporary file behind.
    QStringList Entries() const
    {
        // Hidden shows dot files and System shows broken links, which QDir would otherwise leave
        // out.
        return QDir(m_dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }
    QTemporaryDir m_dir;
};

TEST_F(FileReplaceTest, NewFileGetsItsModeAndContent)
{
    ASSERT_TRUE(AfxReplaceFile(Path("new"), "content", 0600));
    EXPECT_EQ(ReadAll(Path("new")), QByteArray("content"));
    EXPECT_EQ(ModeOf(Path("new")), mode_t(0600));
    EXPECT_EQ(Entries(), QStringList{"new"});
}

TEST_F(FileReplaceTest, ReplacedFileGetsNoLooserModeAndLosesItsOldInode)
{
    struct Case
    {
        const char* name;
        mode_t oldMode, asked, expected;
    };
    // Each expected mode is oldMode & asked: 0640 & 0600 is 0600, and 0400 & 0644 stays 0400. For
    // 04755 & 0644 the setuid bit goes too.
    for (const Case& c :
         {Case{"group-readable", 0640, 0600, 0600}, Case{"writable-for-all", 0666, 0644, 0644},
          Case{"setuid", 04755, 0644, 0644}, Case{"stricter-stays", 0400, 0644, 0400}}) {
        SCOPED_TRACE(c.name);
        const QString path = Path(c.name);
        const QString hard = path + QStringLiteral(".hard");
        WriteAll(path, "old");
        // Set after writing, because an ordinary user could not open a file of mode 0400 for
        // writing.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.oldMode), 0);
        // A second name for the old file sees the old content: the new one is
        // a different file that took the name, not the old one rewritten.
        ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(hard).constData()),
                  0);
        ASSERT_TRUE(AfxReplaceFile(path, "new", c.asked));
        EXPECT_EQ(ReadAll(path), QByteArray("new"));
        EXPECT_EQ(ModeOf(path), c.expected);
        EXPECT_EQ(ReadAll(hard), QByteArray("old"));
    }
}

TEST_F(FileReplaceTest, LinksAreReplacedNeverWrittenThrough)
{
    struct Case
    {
        const char* name;
        bool targetExists;
    };
    for (const Case& c : {Case{"to-a-file", true}, Case{"to-nothing", false}}) {
        SCOPED_TRACE(c.name);
        const QString link = Path(c.name);
        const QString target = link + QStringLiteral(".target");
        if (c.targetExists) {
            WriteAll(target, "someone else's");
            // Stricter than asked: its mode must not be what the file gets.
            ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0400), 0);
        }
        ASSERT_TRUE(QFile::link(target, link));
        ASSERT_TRUE(AfxReplaceFile(link, "ours", 0644));
        EXPECT_FALSE(QFileInfo(link).isSymLink());
        EXPECT_EQ(ReadAll(link), QByteArray("ours"));
        EXPECT_EQ(ModeOf(link), mode_t(0644)) << "not the mode of the link's target";
        // For the dangling link this shows that nothing was created at the place it points to.
        EXPECT_EQ(QFileInfo::exists(target), c.targetExists);
        if (c.targetExists) {
            EXPECT_EQ(ReadAll(target), QByteArray("someone else's"));
            EXPECT_EQ(ModeOf(target), mode_t(0400));
        }
    }
}

TEST_F(FileReplaceTest, FailureChangesNothingAndSaysWhy)
{
    // A folder where the file should be, and a folder that does not exist.
    QDir().mkpath(Path("folder/inside"));
    QString error;
    // A file cannot be renamed over a folder, and the entry inside shows that the folder was not
    // emptied to make room.
    EXPECT_FALSE(AfxReplaceFile(Path("folder"), "x", 0644, &error));
    EXPECT_TRUE(error.startsWith(Path("folder"))) << error.toStdString();
    EXPECT_TRUE(QFileInfo(Path("folder/inside")).isDir());
    EXPECT_FALSE(AfxReplaceFile(Path("missing/f"), "x", 0644, &error));
    EXPECT_FALSE(AfxReplaceFile(QString(), "x", 0644, &error));
    EXPECT_EQ(Entries(), QStringList{"folder"});
}

TEST_F(FileReplaceTest, ImmutableFileStaysAsItWas)
{
    WriteAll(Path("f"), "old");
    // chattr +i needs root rights and a file system that supports it; execute also returns a
    // negative value when the program cannot be started, so that case skips too.
    if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), Path("f")}) != 0)
        GTEST_SKIP() << "chattr +i is not possible here";
    QString error;
    const bool ok = AfxReplaceFile(Path("f"), "new", 0644, &error);
    // Cleared before the checks, since the temporary folder cannot be removed while it holds an
    // immutable file.
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), Path("f")});
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadAll(Path("f")), QByteArray("old"));
    EXPECT_EQ(Entries(), QStringList{"f"});
}

} // namespace
