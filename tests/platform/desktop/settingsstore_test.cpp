/*
 * Runs CWinApp against a temporary configuration folder and judges it by the bytes and directory
 * entries it leaves on disk. A typical test seeds the settings file, opens a store, which loads
 * the recent-file list and PreviewPages, changes the list, then reads the file raw or opens
 * another store to see what the next start would see. Several stores may be alive in one process;
 * they stand for several running instances and meet through the one file. FolderWatch adds how the
 * file was changed, not just what it holds, and two parameterised suites send damaged and
 * hand-edited files through the same fixture. The tests at the end use CRecentFileList alone,
 * without a file.
 */
#include "platform/desktop/nativepath.h"
#include "platform/desktop/recentfilelist.h"
#include "platform/desktop/settingsstore.h"
#include "platform/docview/winapp.h"
#include "support/logcapture.h"
#include "support/tempenvironment.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// What happened to the names of one folder, as inotify saw it.
class FolderWatch
{
public:
    // Non-blocking, because Take reads until nothing is queued: a blocking descriptor would hang
    // there instead of returning an error.
    explicit FolderWatch(const QString& folder) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(m_fd, 0);
        // The watch is on the folder and not on the file, as a watch on the file would follow the
        // old inode once a rename has put another one in its place. A rename onto a name reports
        // IN_MOVED_TO, while writing in place reports IN_CLOSE_WRITE.
        EXPECT_GE(inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                                    IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE),
                  0);
    }
    // Closing the descriptor also drops its watch. The object owns it alone, hence no copying: a
    // second copy would close the same number again.
    ~FolderWatch() { ::close(m_fd); }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // (mask, name) of every event since the last call.
    QList<QPair<uint32_t, QString>> Take()
    {
        QList<QPair<uint32_t, QString>> events;
        // The kernel fills the buffer with whole events, several to a read, and they are read in
        // place below, so the buffer needs the alignment of inotify_event.
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            // An empty queue gives -1 with EAGAIN, which is the normal way out; a real read error
            // ends the loop just the same.
            if (n <= 0)
                return events;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                events.append(
                    {event->mask, event->len ? QFile::decodeName(event->name) : QString()});
                // The name is padded with NULs and len counts the padding. For "Zelvi.conf" len is
                // 16, so with the 16-byte header the next event starts 32 bytes on.
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int m_fd;
};

// A mask of several bits matches an event that has at least one of them, so IN_CREATE |
// IN_CLOSE_WRITE counts events of either kind. The comparison adds 0 or 1, so an event counts once
// at most.
int Count(const QList<QPair<uint32_t, QString>>& events, uint32_t mask, const QString& name)
{
    int n = 0;
    for (const auto& [m, eventName] : events)
        n += (m & mask) && eventName == name;
    return n;
}

// Used both for the expected folder in ConfFile and for SetRegistryKey in OpenStore; the two have
// to agree.
const QString kOrganisation = QStringLiteral("Local AppWizard-Generated Applications");
// ConfFile spells this name out again in "/Zelvi.conf", so a change here needs one there.
const QString kApp = QStringLiteral("Zelvi");

// GoogleTest makes a new fixture object for each test, so no settings file is carried over from
// one test to the next.
class SettingsStoreTest : public ::testing::Test
{
protected:
    // Built by hand and not asked of the store, so that a store which moved its file would fail
    // the tests instead of taking them along.
    QString ConfFile() const
    {
        return m_env.ConfigHome() + QLatin1Char('/') + kOrganisation +
               QStringLiteral("/Zelvi.conf");
    }
    // The application keeps the recent-file list and PreviewPages in its
    // settings store; the store's own calls are reached through it.
    std::unique_ptr<CWinApp> OpenStore() const
    {
        // Name and organisation make up the path of the file, so both are set before the load
        // reads it. The list gets 5 places, a number the expected files below depend on.
        auto app = std::make_unique<CWinApp>(kApp.toUtf8().constData());
        app->SetRegistryKey(kOrganisation.toUtf8().constData());
        app->LoadStdProfileSettings(5);
        return app;
    }
    void WriteConf(const QByteArray& bytes) const
    {
        // QFile creates a missing file but not a missing folder.
        QDir().mkpath(QFileInfo(ConfFile()).absolutePath());
        WriteAll(ConfFile(), bytes);
    }
    // Truncates what is there, and the bytes are on disk when it returns because the destructor
    // closes the file. A failed ASSERT leaves just this helper: the test is marked as failed but
    // its body runs on.
    static void WriteAll(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray ReadConf() const { return ReadAll(ConfFile()); }
    // A file that is missing or cannot be opened reads as empty, so comparing with an empty array
    // does not tell a missing file from an empty one. A link is followed to its target.
    static QByteArray ReadAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A member of the fixture, so it outlives the stores, which are locals of the test bodies.
    TempEnvironment m_env;
};

TEST_F(SettingsStoreTest, FileLivesUnderTheOrganisationFolder)
{
    auto store = OpenStore();
    EXPECT_EQ(store->GetSettingsStore().FileName(), ConfFile());
}

TEST_F(SettingsStoreTest, SixFilesKeepTheFiveMostRecentFirst)
{
    {
        auto store = OpenStore();
        // The list goes 4 3 2 1, then 2 4 3 1 as 2 is used again, then 5 2 4 3 1, and with the
        // sixth file 6 5 2 4 3.
        for (const char* path :
             {"/d/1.zlv", "/d/2.zlv", "/d/3.zlv", "/d/4.zlv", "/d/2.zlv", "/d/5.zlv", "/d/6.zlv"})
            store->AddToRecentFileList(QString::fromUtf8(path));
        store->SaveStdProfileSettings();
    }
    // 2 moved to the front when added again, and 6 pushed 1 out.
    EXPECT_EQ(ReadConf(), QByteArray("[Recent%20File%20List]\n"
                                     "File1=/d/6.zlv\n"
                                     "File2=/d/5.zlv\n"
                                     "File3=/d/2.zlv\n"
                                     "File4=/d/4.zlv\n"
                                     "File5=/d/3.zlv\n"));
    auto again = OpenStore();
    EXPECT_EQ(again->GetRecentFileList()->Names(),
              QStringList({"/d/6.zlv", "/d/5.zlv", "/d/2.zlv", "/d/4.zlv", "/d/3.zlv"}));
}

TEST_F(SettingsStoreTest, WritingReplacesTheSectionAndSkipsEmptyPlaces)
{
    // The section is spelled as QSettings stores it, with %20 for a space. File2 is missing and
    // File9 lies beyond the five places.
    WriteConf("[Recent%20File%20List]\nFile1=/old/a\nFile3=/old/b\nFile9=/stale\n"
              "[Other]\nKeep=1\n");
    {
        auto store = OpenStore();
        // The gap at File2 closes up on loading, and File9 is not taken in.
        EXPECT_EQ(store->GetRecentFileList()->Names(), QStringList({"/old/a", "/old/b"}));
        store->AddToRecentFileList(QStringLiteral("/new/c"));
        store->SaveStdProfileSettings();
    }
    const QByteArray conf = ReadConf();
    EXPECT_TRUE(conf.contains("File1=/new/c\nFile2=/old/a\nFile3=/old/b\n")) << conf.constData();
    EXPECT_FALSE(conf.contains("File4"));
    // The list did not hold /stale, so it goes away only if the old section is dropped as a whole
    // and not overwritten entry by entry. Other sections have to survive that.
    EXPECT_FALSE(conf.contains("/stale"));
    EXPECT_TRUE(conf.contains("[Other]\nKeep=1"));
}

TEST_F(SettingsStoreTest, AwkwardPathsComeBackUnchanged)
{
    // Each path holds something the INI format gives a meaning of its own: a comma splits a list,
    // a leading @ marks an encoded value, and quotes, semicolons, equals signs and backslashes are
    // syntax. Here the @ follows a slash. There are five paths, so none falls off the list.
    const QStringList paths{QStringLiteral("/t/a, b.zlv"), QStringLiteral("/t/@Variant(x).zlv"),
                            QStringLiteral("/t/q\"u;o#t=e.zlv"),
                            QStringLiteral("/t/ünï cödé ✨.zlv"),
                            QStringLiteral("/t/back\\slash.zlv")};
    {
        auto store = OpenStore();
        for (const QString& path : paths)
            store->AddToRecentFileList(path);
        store->SaveStdProfileSettings();
    }
    auto again = OpenStore();
    QStringList expected = paths;
    // The path added last is listed first.
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(again->GetRecentFileList()->Names(), expected);
}

TEST_F(SettingsStoreTest, ListIsStoredWhenItChangesInOneReplaceWithoutALock)
{
    auto store = OpenStore();
    for (const char* path : {"/d/1.zlv", "/d/2.zlv", "/d/3.zlv", "/d/4.zlv", "/d/5.zlv"})
        store->AddToRecentFileList(QString::fromUtf8(path));
    ASSERT_TRUE(QFileInfo::exists(ConfFile())) << "stored before any exit";
    // Started after the first five adds: by then the folder exists, and their events are not
    // counted.
    FolderWatch watch(QFileInfo(ConfFile()).absolutePath());
    store->AddToRecentFileList(QStringLiteral("/d/6.zlv"));
    // Take also empties the queue, so the checks further down see just what came after this point.
    auto events = watch.Take();
    // The file gets its new content by one rename; it is never opened for
    // writing in place, and no lock file is made beside it.
    EXPECT_EQ(Count(events, IN_MOVED_TO, "Zelvi.conf"), 1);
    EXPECT_EQ(Count(events, IN_CREATE | IN_CLOSE_WRITE, "Zelvi.conf"), 0);
    EXPECT_EQ(Count(events, IN_CREATE, "Zelvi.conf.lock"), 0);
    EXPECT_EQ(ReadConf(), QByteArray("[Recent%20File%20List]\n"
                                     "File1=/d/6.zlv\n"
                                     "File2=/d/5.zlv\n"
                                     "File3=/d/4.zlv\n"
                                     "File4=/d/3.zlv\n"
                                     "File5=/d/2.zlv\n"));
    // The counts above look for two known names. The listing would show a leftover temporary file
    // under any name, hidden ones included.
    EXPECT_EQ(QDir(QFileInfo(ConfFile()).absolutePath())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Zelvi.conf"});

    // The path that is first already changes nothing; the exit writes once.
    store->AddToRecentFileList(QStringLiteral("/d/6.zlv"));
    // No event at all: the add compares with the list it has and does not store the same content
    // again.
    EXPECT_TRUE(watch.Take().isEmpty());
    store->SaveStdProfileSettings();
    events = watch.Take();
    EXPECT_EQ(Count(events, IN_MOVED_TO, "Zelvi.conf"), 1);
    EXPECT_EQ(Count(events, IN_CREATE, "Zelvi.conf.lock"), 0);
}

TEST_F(SettingsStoreTest, LinkAtTheFileIsReplacedNotWrittenThrough)
{
    const QString target = m_env.Home() + QStringLiteral("/elsewhere.conf");
    QDir().mkpath(m_env.Home());
    QDir().mkpath(QFileInfo(ConfFile()).absolutePath());
    for (bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "dangling" : "to a file");
        // Removing a link removes the link, not its target. The second pass needs both names free:
        // link() fails on a name that exists, and with the target still there the link would not
        // dangle.
        QFile::remove(ConfFile());
        QFile::remove(target);
        const QByteArray theirs("[Recent%20File%20List]\nFile1=/theirs.zlv\n");
        if (!dangling)
            WriteAll(target, theirs);
        ASSERT_TRUE(QFile::link(target, ConfFile()));
        auto store = OpenStore();
        store->AddToRecentFileList(QStringLiteral("/ours.zlv"));
        store->SaveStdProfileSettings();
        EXPECT_FALSE(QFileInfo(ConfFile()).isSymLink());
        EXPECT_TRUE(ReadConf().contains("File1=/ours.zlv\n")) << ReadConf().constData();
        // Writing through the dangling link would create the target, so it must still be missing
        // afterwards; in the other pass it must still be there, with its bytes as they were.
        EXPECT_EQ(QFileInfo::exists(target), !dangling);
        if (!dangling) {
            EXPECT_EQ(ReadAll(target), theirs);
        }
    }
}

TEST_F(SettingsStoreTest, NamesThatAreNoTextComeBackAsTheirBytes)
{
    const QString raw = CNativePath::FromNative(QByteArray("/t/\xff\xfe.zlv"));
    // The raw name is added first and therefore ends up as File3, the entry looked for in the
    // file. Tab and newline have to be escaped on the way, since an entry takes one line.
    const QStringList paths{raw, QStringLiteral("/t/tab\there.zlv"),
                            QStringLiteral("/t/new\nline.zlv")};
    {
        auto store = OpenStore();
        for (const QString& path : paths)
            store->AddToRecentFileList(path);
        store->SaveStdProfileSettings();
    }
    // The look-alike "/t/\uFFFD\uFFFD.zlv" must not be what comes back.
    EXPECT_TRUE(ReadConf().contains("File3=@ByteArray(/t/\\xff\\xfe.zlv)"))
        << ReadConf().constData();
    auto again = OpenStore();
    QStringList expected = paths;
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(again->GetRecentFileList()->Names(), expected);
    // Checked in bytes too: the comparison above sees just the QString form, while a file is
    // opened by its bytes.
    EXPECT_EQ(CNativePath::ToNative(again->GetRecentFileList()->Names().back()),
              QByteArray("/t/\xff\xfe.zlv"));
}

TEST_F(SettingsStoreTest, PreviewPagesReadAndWrittenOnlyWhenNotZero)
{
    {
        auto store = OpenStore();
        EXPECT_EQ(store->GetPreviewPages(), 0);
        store->SaveStdProfileSettings();
    }
    // Zero is the value of a missing key, so it is left out of the file; the 3 seeded below has to
    // survive a load and a save.
    EXPECT_FALSE(ReadConf().contains("PreviewPages"));

    WriteConf("[Settings]\nPreviewPages=3\n");
    {
        auto store = OpenStore();
        EXPECT_EQ(store->GetPreviewPages(), 3);
        store->SaveStdProfileSettings();
    }
    EXPECT_TRUE(ReadConf().contains("PreviewPages=3"));
}

TEST_F(SettingsStoreTest, ProfileValuesFallBackToTheirDefaults)
{
    // "12abc" starts with a number but is not one as a whole, so it gives the default 7 and not
    // 12.
    WriteConf("[S]\nNumber=12\nText=abc\nList=a, b\nBad=12abc\n");
    auto store = OpenStore();
    EXPECT_EQ(store->GetSettingsStore().GetProfileInt("S", "Number", 7), 12);
    EXPECT_EQ(store->GetSettingsStore().GetProfileInt("S", "Text", 7), 7);
    EXPECT_EQ(store->GetSettingsStore().GetProfileInt("S", "Bad", 7), 7);
    EXPECT_EQ(store->GetSettingsStore().GetProfileInt("S", "Missing", 7), 7);
    EXPECT_EQ(store->GetSettingsStore().GetProfileString("S", "Missing", "dflt"),
              QStringLiteral("dflt"));
    // QSettings reads an unquoted comma as a list of "a" and "b"; the text has to be put together
    // again.
    EXPECT_EQ(store->GetSettingsStore().GetProfileString("S", "List"), QStringLiteral("a, b"));
    // Section names are case-sensitive: "s" is not "S".
    EXPECT_EQ(store->GetSettingsStore().GetProfileString("s", "Text", "dflt"),
              QStringLiteral("dflt"));
}

// One way to spoil the settings file. make is a plain function pointer, so the lambdas in the
// table can capture nothing and get both paths as arguments; elsewhere is a name outside the
// settings folder for cases that need a second file.
struct DamagedCase
{
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // and underscores.
    const char* name;
    // Puts the damage at the file's name.
    void (*make)(const QString& conf, const QString& elsewhere);
};

// A free function because the lambdas in the table have no access to the protected helpers of the
// fixture.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class DamagedSettings : public SettingsStoreTest, public ::testing::WithParamInterface<DamagedCase>
{
};

// What cannot be read would keep the list from ever being stored again: it
// is kept beside the file under a name that says so, said once, and the list
// starts afresh and is stored as usual.
TEST_P(DamagedSettings, AreKeptAsideAndTheListStartsAfresh)
{
    const QString elsewhere = m_env.Home() + QStringLiteral("/elsewhere");
    QDir().mkpath(m_env.Home());
    QDir().mkpath(QFileInfo(ConfFile()).absolutePath());
    GetParam().make(ConfFile(), elsewhere);
    const QFileInfo before(ConfFile());
    // isDir follows links, so a link to a folder would count as both without the second condition.
    const bool wasLink = before.isSymLink(), wasDir = before.isDir() && !wasLink;
    const QByteArray bytes = wasLink || wasDir ? QByteArray() : ReadConf();
    // Empty in the cases that make no such file; the comparison further down then checks that none
    // has appeared.
    const QByteArray theirs = ReadAll(elsewhere);
    {
        // Spans the open, the add and the save, so a single line shows that the later steps do not
        // repeat the complaint.
        LogCapture log;
        auto store = OpenStore();
        EXPECT_TRUE(store->GetSettingsStore().IsUsable());
        EXPECT_EQ(store->GetRecentFileList()->GetCount(), 0);
        EXPECT_EQ(store->GetPreviewPages(), 0);
        store->AddToRecentFileList(QStringLiteral("/x.zlv"));
        store->SaveStdProfileSettings();
        const QStringList lines = LogCapture::Lines("zelvi.desktop");
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[0].contains(ConfFile() + QStringLiteral(" cannot be read")))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(ConfFile() + QStringLiteral(".damaged")))
            << lines[0].toStdString();
    }
    EXPECT_EQ(ReadConf(), QByteArray("[Recent%20File%20List]\nFile1=/x.zlv\n"));
    const QString kept = ConfFile() + QStringLiteral(".damaged");
    if (wasLink) {
        // The link itself was moved aside, not a copy of what it points to.
        EXPECT_EQ(QFileInfo(kept).symLinkTarget(), elsewhere);
    } else if (wasDir) {
        EXPECT_TRUE(QFileInfo(kept).isDir());
        EXPECT_TRUE(QFileInfo::exists(kept + QStringLiteral("/inside")));
    } else {
        EXPECT_EQ(ReadAll(kept), bytes);
    }
    EXPECT_EQ(ReadAll(elsewhere), theirs) << "what a link led to is left alone";
    // A second damaged file does not take the place of the first one kept.
    GetParam().make(ConfFile() + QStringLiteral(".new"), elsewhere + QStringLiteral(".2"));
    // The fresh list is a regular file by now, and rename() cannot put a folder on top of one, so
    // it goes first.
    QFile::remove(ConfFile());
    ASSERT_EQ(::rename(QFile::encodeName(ConfFile() + QStringLiteral(".new")).constData(),
                       QFile::encodeName(ConfFile()).constData()),
              0);
    OpenStore()->SaveStdProfileSettings();
    // exists() follows a link and denies one that dangles, so the link is asked about separately.
    EXPECT_TRUE(QFileInfo(kept).isSymLink() || QFileInfo::exists(kept));
    EXPECT_TRUE(QFileInfo(ConfFile() + QStringLiteral(".damaged-2")).isSymLink() ||
                QFileInfo::exists(ConfFile() + QStringLiteral(".damaged-2")));
    // Nothing was added this time and PreviewPages is 0, so there is nothing to store.
    EXPECT_EQ(ReadConf(), QByteArray());
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedSettings,
    ::testing::Values(
        DamagedCase{"Binary",
                    [](const QString& conf, const QString&) {
                        // The length is given because the text holds NULs: without it QByteArray
                        // would stop after 10 bytes. The 20 includes the NUL that ends the
                        // literal.
                        WriteFile(conf, QByteArray("\x01\x02\xff\xfe[[[\n=\n\0\0garbage", 20));
                    }},
        DamagedCase{"UnclosedSection",
                    [](const QString& conf, const QString&) {
                        WriteFile(conf, QByteArray("[Recent%20File%20List\nFile1=/x\n"));
                    }},
        DamagedCase{"NoSettings",
                    [](const QString& conf, const QString&) { WriteFile(conf, "abc"); }},
        // Valid, but far larger than the program ever writes.
        DamagedCase{"TooLarge",
                    [](const QString& conf, const QString&) {
                        // 2 << 20 is 2,097,152, so the value of K alone takes 2 MiB. The File1
                        // entry before it is well formed, yet the list must start empty.
                        WriteFile(conf, "[Recent%20File%20List]\nFile1=/big.zlv\n[Big]\nK=" +
                                            QByteArray(2 << 20, 'v') + "\n");
                    }},
        DamagedCase{"Folder",
                    [](const QString& conf, const QString&) {
                        QDir().mkpath(conf);
                        // Lets the test see that the folder was moved with its contents.
                        WriteFile(conf + QStringLiteral("/inside"), "x");
                    }},
        DamagedCase{"LinkToAnotherFile",
                    [](const QString& conf, const QString& elsewhere) {
                        // Two literals, because E is a hex digit and "\x7fE" would be read as one
                        // longer escape. The 10 counts the three NULs.
                        WriteFile(elsewhere, QByteArray("\x7f"
                                                        "ELF\x02\x01\x01\0\0\0",
                                                        10));
                        ASSERT_TRUE(QFile::link(elsewhere, conf));
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

struct HandEditedCase
{
    const char* name;
    QByteArray bytes;
    QList<QByteArray> names; // as the list reads them, in bytes
};

class HandEditedList : public SettingsStoreTest,
                       public ::testing::WithParamInterface<HandEditedCase>
{
};

// What the list reads of a file is what it writes back and reads again.
TEST_P(HandEditedList, ComesBackAsItWasRead)
{
    WriteConf(GetParam().bytes);
    QStringList first;
    {
        auto store = OpenStore();
        // Taken before the save, so it is what loading alone made of the file.
        first = store->GetRecentFileList()->Names();
        store->SaveStdProfileSettings();
    }
    QList<QByteArray> native;
    for (const QString& name : first)
        native.append(CNativePath::ToNative(name));
    EXPECT_EQ(native, GetParam().names);
    auto again = OpenStore();
    // Holds for dropped names as well: what was left out on the first read must not reappear or
    // shift the others on the second.
    EXPECT_EQ(again->GetRecentFileList()->Names(), first) << ReadConf().constData();
}

// The lengths are counted by hand to include the NULs, so they change with the text: 23 bytes of
// header, 6 of "File3=", 4 of the character and the NUL make 34. An entry with a NUL in it is
// dropped whole, not cut at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Files, HandEditedList,
    ::testing::Values(
        // U+74CF4 then a NUL, as a long fuzz run left it.
        HandEditedCase{"NulAfterACharacterBeyondTheBmp",
                       QByteArray("[Recent%20File%20List]\nFile3=\xf1\xb4\xb3\xb4\0", 34),
                       {}},
        HandEditedCase{"NulInAName",
                       QByteArray("[Recent%20File%20List]\nFile1=/a\0b.zlv\nFile2=/c.zlv\n", 51),
                       {"/c.zlv"}},
        HandEditedCase{"CharacterBeyondTheBmp",
                       QByteArray("[Recent%20File%20List]\nFile1=/t/\xf1\xb4\xb3\xb4.zlv\n"),
                       {"/t/\xf1\xb4\xb3\xb4.zlv"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsStoreTest, FileChangedDuringTheProcessIsReadAfresh)
{
    // Something else replaces the file between two stores of one process,
    // with as many bytes and within the same moment: the second store must
    // judge what is there now, not what QSettings parsed of that name before.
    const QDateTime moment = QDateTime::currentDateTimeUtc().addSecs(-60);
    auto put = [&](const QByteArray& bytes) {
        WriteConf(bytes);
        // ReadWrite, because WriteOnly alone would truncate what was just written. The time is set
        // last, as a later write would change it again.
        QFile file(ConfFile());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(moment, QFileDevice::FileModificationTime));
    };
    const QByteArray before("[Recent%20File%20List]\nFile1=/before.zlv\n");
    // Each text is 41 bytes long: the lost bracket is made up for by a second v, the shorter name
    // in the last one by an empty line. With equal times as well, neither size nor time shows that
    // the file changed.
    const QByteArray damaged("[Recent%20File%20List\nFile1=/before.zlvv\n");
    const QByteArray after("[Recent%20File%20List]\nFile1=/after.zlv\n\n");
    ASSERT_EQ(before.size(), damaged.size());
    ASSERT_EQ(before.size(), after.size());
    put(before);
    EXPECT_EQ(OpenStore()->GetRecentFileList()->Names(), QStringList{"/before.zlv"});
    put(damaged);
    {
        auto store = OpenStore();
        EXPECT_EQ(store->GetRecentFileList()->GetCount(), 0);
        store->AddToRecentFileList(QStringLiteral("/x.zlv"));
        store->SaveStdProfileSettings();
    }
    EXPECT_EQ(ReadAll(ConfFile() + QStringLiteral(".damaged")), damaged);
    EXPECT_EQ(OpenStore()->GetRecentFileList()->Names(), QStringList{"/x.zlv"});
    put(after);
    EXPECT_EQ(OpenStore()->GetRecentFileList()->Names(), QStringList{"/after.zlv"});
}

TEST_F(SettingsStoreTest, FileQSettingsWouldWriteUnreadablyStaysAsItIs)
{
    // Read without complaint, but written back with a key QSettings cannot
    // parse again: the next start would find the list gone for good.
    const QByteArray odd("[Recent%20File%20List]\nFile3=/kept.zlv\n[/S][Other]\nKey/=1\n");
    WriteConf(odd);
    {
        auto store = OpenStore();
        EXPECT_EQ(store->GetRecentFileList()->Names(), QStringList{"/kept.zlv"});
        store->AddToRecentFileList(QStringLiteral("/new.zlv"));
        store->SaveStdProfileSettings();
    }
    // Neither the add nor the save touched the file: /new.zlv is given up so that /kept.zlv can
    // still be read at the next start.
    EXPECT_EQ(ReadConf(), odd);
    EXPECT_EQ(OpenStore()->GetRecentFileList()->Names(), QStringList{"/kept.zlv"});
}

TEST_F(SettingsStoreTest, DeletingRemovesFileAndEmptyOrganisationAndStopsWriting)
{
    auto store = OpenStore();
    store->AddToRecentFileList(QStringLiteral("/a.zlv"));
    store->SaveStdProfileSettings();
    ASSERT_TRUE(QFileInfo::exists(ConfFile()));
    EXPECT_TRUE(store->GetSettingsStore().DeleteAllSettings());
    // Stands for the exit that follows a deletion; it must not bring the file or its folder back.
    store->SaveStdProfileSettings();
    EXPECT_FALSE(QFileInfo::exists(ConfFile()));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(ConfFile()).absolutePath()));
}

TEST_F(SettingsStoreTest, DeletingTakesTheCopiesAKilledInstanceLeft)
{
    auto store = OpenStore();
    store->AddToRecentFileList(QStringLiteral("/a.zlv"));
    const QString folder = QFileInfo(ConfFile()).absolutePath();
    // A folder can be removed only when it is empty, so its absence at the end shows that all
    // three leftovers were recognised by name.
    for (const char* name :
         {"/.Zelvi.conf.Ab12Cd", "/.Zelvi.conf.Ab12Cd.lock", "/.zelvi-settings-x1Y2z3"})
        WriteAll(folder + QString::fromUtf8(name), "[S]\nK=1\n");
    EXPECT_TRUE(store->GetSettingsStore().DeleteAllSettings());
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(SettingsStoreTest, DeletingKeepsAnotherProgramsSettings)
{
    auto store = OpenStore();
    store->SaveStdProfileSettings();
    // The save above has an empty list and no PreviewPages to store, so this puts something in the
    // file for the deletion to remove.
    store->GetSettingsStore().WriteProfileString("S", "K", "v");
    const QString other = QFileInfo(ConfFile()).absolutePath() + QStringLiteral("/Other.conf");
    {
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[S]\nK=1\n");
    }
    EXPECT_TRUE(store->GetSettingsStore().DeleteAllSettings());
    EXPECT_FALSE(QFileInfo::exists(ConfFile()));
    EXPECT_TRUE(QFileInfo::exists(other));
}

TEST_F(SettingsStoreTest, TwoInstancesKeepBothListsInTheOrderOfUse)
{
    // Both start from an empty list, before either has stored anything. The file then goes a1,
    // then b1 a1, then a2 b1 a1, as an add takes in what the other instance stored in the
    // meantime.
    auto a = OpenStore();
    auto b = OpenStore();
    a->AddToRecentFileList(QStringLiteral("/a1.zlv"));
    b->AddToRecentFileList(QStringLiteral("/b1.zlv"));
    a->AddToRecentFileList(QStringLiteral("/a2.zlv"));
    const QStringList all{"/a2.zlv", "/b1.zlv", "/a1.zlv"};
    EXPECT_EQ(OpenStore()->GetRecentFileList()->Names(), all);
    EXPECT_EQ(a->GetRecentFileList()->Names(), all);
    // b takes out a path on purpose (one that would not open): neither its
    // own write nor a's exit brings it back.
    CRecentFileList& bList = *b->GetRecentFileList();
    // b has not stored since a added a2, so it does not know that path yet; index 1 is therefore
    // /a1.zlv.
    ASSERT_EQ(bList.Names(), QStringList({"/b1.zlv", "/a1.zlv"}));
    bList.Remove(1);
    b->SaveStdProfileSettings();
    // a still has /a1.zlv in memory, as checked above, so a plain merge of its list into the file
    // would undo the removal.
    a->SaveStdProfileSettings();
    EXPECT_EQ(OpenStore()->GetRecentFileList()->Names(), QStringList({"/a2.zlv", "/b1.zlv"}));
    // A path used again comes back, first.
    b->AddToRecentFileList(QStringLiteral("/a1.zlv"));
    EXPECT_EQ(OpenStore()->GetRecentFileList()->Names(),
              QStringList({"/a1.zlv", "/a2.zlv", "/b1.zlv"}));
}

TEST(RecentFileList, AReopenedPathMovesToTheFrontOnce)
{
    CRecentFileList list(QStringLiteral("Recent File List"), QStringLiteral("File%d"), 5);
    // After three adds the list is 3 2 1; using 2 again gives 2 3 1, with no second entry for it.
    for (const char* path : {"/1.zlv", "/2.zlv", "/3.zlv", "/2.zlv"})
        list.Add(QString::fromUtf8(path));
    EXPECT_EQ(list.Names(), QStringList({"/2.zlv", "/3.zlv", "/1.zlv"}));
}

TEST(RecentFileList, KeepsAbsoluteCleanPathsAndIgnoresEmpty)
{
    CRecentFileList list(QStringLiteral("Recent File List"), QStringLiteral("File%d"), 3);
    list.Add(QString());
    // Cleans to /a/c.zlv, so the next add is the same path and the list keeps one entry.
    list.Add(QStringLiteral("/a/./b/../c.zlv"));
    list.Add(QStringLiteral("/a/c.zlv"));
    EXPECT_EQ(list.Names(), QStringList({"/a/c.zlv"}));
    // Indexes count from 0, entry names from 1.
    EXPECT_EQ(list.EntryName(0), QStringLiteral("File1"));
    // An index past the 3 places gives an empty name.
    EXPECT_EQ(list[5], QString());
}

TEST(RecentFileList, NamesNoFileCanHaveAreNotKept)
{
    CRecentFileList list(QStringLiteral("Recent File List"), QStringLiteral("File%d"), 3);
    // Add tells whether the name was taken. A NUL ends a path for the system, so no file can have
    // this name, while the byte 0xFF below is a legal one.
    EXPECT_FALSE(list.Add(QStringLiteral("/a/x") + QChar(0) + QStringLiteral("/b.zlv")));
    EXPECT_TRUE(list.Add(CNativePath::FromNative("/a/\xff.zlv")));
    EXPECT_EQ(list.GetCount(), 1);
}

} // namespace
