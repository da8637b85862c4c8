// The document's files: what Open accepts and refuses, what Save writes,
// and the Save As proposal. No window is needed for any of it.
#include "support/apptestsupport.h"
#include "support/messageboxrecord.h"

#include "app/zelviapp.h"
#include "app/zelvidoc.h"
#include "platform/docview/archive.h"
#include "platform/docview/doctemplate.h"
#include "platform/docview/mdichildwnd.h"
#include "res/resource.h"
#include "view/zelviview.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Gives each test a new document with a default title and no path, and undoes the locks and modes
// a test has set. Tests script the file dialog through s_answer, where an empty string cancels,
// and read what it was shown from s_seen; message boxes are counted through Boxes().
class DocumentFileTest : public AppTestBase
{
protected:
    void SetUp() override
    {
        AppTestBase::SetUp();
        // Links the application object, so documents find AfxGetApp().
        ASSERT_EQ(AfxGetApp(), &theApp);
        m_pTemplate = std::make_unique<CMultiDocTemplate>(IDR_ZELVITYPE, RUNTIME_CLASS(CZelviDoc),
                                                          RUNTIME_CLASS(CMDIChildWnd),
                                                          RUNTIME_CLASS(CZelviView));
        m_pDoc = m_pTemplate->CreateNewDocument();
        ASSERT_NE(m_pDoc, nullptr);
        m_pTemplate->SetDefaultTitle(m_pDoc);
        ASSERT_TRUE(m_pDoc->OnNewDocument());
    }
    void TearDown() override
    {
        // Closing the descriptor also releases its flock.
        for (int fd : m_fds)
            ::close(fd);
        // Each path gets 0755, whatever it had before. That lets an ordinary user empty a folder
        // left at 0555, so it comes before the base class tears down.
        for (const QString& p : m_restore)
            ::chmod(QFile::encodeName(p).constData(), 0755);
        m_pTemplate.reset(); // takes the document with it
        AppTestBase::TearDown();
    }

    // Another program holding the file exclusively.
    void LockExclusively(const QString& path)
    {
        // A flock belongs to the open file description, not to the process. A second open of the
        // same file in this process therefore conflicts with it, and no helper process is needed.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        m_fds.push_back(fd);
    }
    // The ASSERT macros return without a value, so a helper that uses them has to be void. The
    // path is noted only once the mode has really changed.
    void ChangeMode(const QString& path, mode_t mode)
    {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        m_restore.push_back(path);
    }

    std::unique_ptr<CMultiDocTemplate> m_pTemplate;
    // Owned by m_pTemplate, so not to be used once that is reset.
    CDocument* m_pDoc = nullptr;
    std::vector<int> m_fds;
    std::vector<QString> m_restore;
};

TEST_F(DocumentFileTest, OpensAnyRegularFileWithoutReadingIt)
{
    // The length 15 is 13 bytes of text, newline included, plus two control bytes. Neither the
    // name nor the content looks like a document, and it must open all the same.
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {{"empty.zlv", QByteArray()},
                 {"notes.txt", QByteArray("some content\n\x01\x02", 15)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path(QString::fromUtf8(c.name));
        WriteFile(path, c.bytes);
        EXPECT_TRUE(m_pDoc->OnOpenDocument(path));
        EXPECT_FALSE(m_pDoc->IsModified());
        EXPECT_EQ(ReadFile(path), c.bytes);
        EXPECT_EQ(Boxes().count, 0u);
    }
}

TEST_F(DocumentFileTest, SaveWritesAnEmptyFileAndTruncatesOldContent)
{
    const QString fresh = Path("fresh.zlv");
    const QString old = Path("old.zlv");
    WriteFile(old, "previous bytes");
    // The first path has to be created, the second has to lose its 14 old bytes; both must end at
    // size 0.
    for (const QString& path : {fresh, old}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(m_pDoc->OnSaveDocument(path));
        EXPECT_TRUE(QFileInfo::exists(path));
        EXPECT_EQ(QFileInfo(path).size(), 0);
    }
    EXPECT_EQ(Boxes().count, 0u);
}

// A listening Unix socket in dir, or an empty path when none can be made.
QString MakeSocket(const QString& dir)
{
    const QByteArray p = QFile::encodeName(dir + "/socket.zlv");
    sockaddr_un addr{};
    // The comparison is >= to keep one byte for the terminating null, which the zeroed addr
    // supplies. With a sun_path of 108 bytes, a path of 107 fits and one of 108 does not.
    if (size_t(p.size()) >= sizeof(addr.sun_path))
        return QString();
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // It is bind that makes the name in the folder; without it there would be nothing to open.
    const bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    if (fd >= 0)
        ::close(fd); // the name stays in the folder
    return ok ? QFile::decodeName(p) : QString();
}

// Every way an open can fail: one message, with the path, and no hang.
// A table of ways a file operation fails, each made by the case itself.
template <class Case>
class FileFailureTest : public DocumentFileTest, public ::testing::WithParamInterface<Case>
{
public:
    // The case lambdas are not members of the fixture and cannot call its protected helpers. They
    // cast the DocumentFileTest pointer to the instantiated fixture and go through these two
    // public functions instead.
    void Lock(const QString& p) { LockExclusively(p); }
    void Mode(const QString& p, mode_t m) { ChangeMode(p, m); }
};

struct OpenFailure
{
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores, and no two cases of a suite may share it.
    const char* name;
    // Runs inside the test body, so whatever it makes lands in that test's own folder. An empty
    // path means the obstacle could not be made and fails the test.
    std::function<QString(DocumentFileTest*, const QString& dir)> make; // returns the path
    UINT nIDPrompt; // 0: the generic "Failed to open document."
    // Root passes the permission bits by, so a case that rests on them would see no failure under
    // root.
    bool needsNonRoot;
};

// googletest finds this by argument-dependent lookup when it prints a parameter. Without it the
// struct would be shown as raw bytes.
void PrintTo(const OpenFailure& c, std::ostream* os)
{
    *os << c.name;
}

using DocumentOpenFailureTest = FileFailureTest<OpenFailure>;

TEST_P(DocumentOpenFailureTest, ShowsTheFileErrorAndLeavesTheFileAlone)
{
    const OpenFailure& c = GetParam();
    if (c.needsNonRoot)
        ZELVI_RERUN_AS_ORDINARY_USER_WHEN_ROOT();
    // The obstacle is made only now, after the check for root, so that it belongs to the user who
    // then tries to open it.
    const QString path = c.make(this, m_dir.path());
    ASSERT_FALSE(path.isEmpty());
    EXPECT_FALSE(m_pDoc->OnOpenDocument(path));
    EXPECT_EQ(Boxes().count, 1u);
    // A prompt with an id has the path put into its text; the generic message is compared as it
    // stands.
    const QString expected = c.nIDPrompt ? AfxFormatString1(c.nIDPrompt, path)
                                         : AfxLoadString(AFX_IDP_FAILED_TO_OPEN_DOC);
    EXPECT_EQ(Boxes().text, expected);
    // nType also carries the button bits, so the mask leaves only the icon to compare.
    EXPECT_EQ(Boxes().nType & MB_ICONMASK, MB_ICONEXCLAMATION);
}

// Each case pairs one obstacle with the prompt it must lead to. Several causes may share a prompt:
// a missing folder and a plain file used as a folder both count as a bad path, while FIFO, device
// and socket all count as not regular.
INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentOpenFailureTest,
    ::testing::Values(
        OpenFailure{"Missing",
                    [](DocumentFileTest*, const QString& dir) { return dir + "/missing.zlv"; },
                    AFX_IDP_FILE_NOT_FOUND, false},
        OpenFailure{"MissingFolder",
                    [](DocumentFileTest*, const QString& dir) { return dir + "/nowhere/a.zlv"; },
                    AFX_IDP_FILE_BAD_PATH, false},
        OpenFailure{"FileAsFolder",
                    [](DocumentFileTest*, const QString& dir) {
                        // The temporary QFile creates an empty file and closes it at the end of
                        // the statement. The path returned below then runs through a file where a
                        // folder is needed.
                        QFile(dir + "/plain").open(QIODevice::WriteOnly);
                        return dir + "/plain/a.zlv";
                    },
                    AFX_IDP_FILE_BAD_PATH, false},
        OpenFailure{"Directory",
                    [](DocumentFileTest*, const QString& dir) {
                        // A folder is not a regular file either, but it is expected to give access
                        // denied and not the prompt for FIFOs and devices.
                        QDir(dir).mkdir("folder.zlv");
                        return dir + "/folder.zlv";
                    },
                    AFX_IDP_FILE_ACCESS_DENIED, false},
        // Opening a FIFO for reading blocks until a writer comes: it must be
        // refused before that.
        OpenFailure{"Fifo",
                    [](DocumentFileTest*, const QString& dir) {
                        const QString p = dir + "/pipe.zlv";
                        return ::mkfifo(QFile::encodeName(p).constData(), 0644) == 0 ? p
                                                                                     : QString();
                    },
                    AFX_IDP_FILE_NOT_REGULAR, false},
        // A device that never ends.
        OpenFailure{"Device",
                    [](DocumentFileTest*, const QString&) { return QString("/dev/zero"); },
                    AFX_IDP_FILE_NOT_REGULAR, false},
        OpenFailure{"Socket", [](DocumentFileTest*, const QString& dir) { return MakeSocket(dir); },
                    AFX_IDP_FILE_NOT_REGULAR, false},
        OpenFailure{"PermissionDenied",
                    [](DocumentFileTest* t, const QString& dir) {
                        const QString p = dir + "/secret.zlv";
                        QFile(p).open(QIODevice::WriteOnly);
                        // Mode 0 shuts out the file's own owner too. The cast holds because the
                        // tests of this suite are objects of that very fixture.
                        static_cast<DocumentOpenFailureTest*>(t)->Mode(p, 0);
                        return p;
                    },
                    AFX_IDP_FILE_ACCESS_DENIED, true},
        OpenFailure{"LockedByAnother",
                    [](DocumentFileTest* t, const QString& dir) {
                        const QString p = dir + "/busy.zlv";
                        // The file has to exist before Lock, which opens it without O_CREAT.
                        QFile(p).open(QIODevice::WriteOnly);
                        static_cast<DocumentOpenFailureTest*>(t)->Lock(p);
                        return p;
                    },
                    AFX_IDP_FILE_SHARING, false}),
    [](const ::testing::TestParamInfo<OpenFailure>& info) { return std::string(info.param.name); });

struct SaveFailure
{
    const char* name;
    std::function<QString(DocumentFileTest*, const QString& dir)> make;
    UINT nIDPrompt; // 0: the generic "Failed to save document."
    bool needsNonRoot;
    // A null array, as {} gives, skips the comparison. An empty array that is not null would
    // demand an empty file.
    QByteArray keptContent; // what an existing file must still hold afterwards
};

void PrintTo(const SaveFailure& c, std::ostream* os)
{
    *os << c.name;
}

using DocumentSaveFailureTest = FileFailureTest<SaveFailure>;

TEST_P(DocumentSaveFailureTest, ShowsTheFileErrorAndKeepsWhatWasThere)
{
    const SaveFailure& c = GetParam();
    if (c.needsNonRoot)
        ZELVI_RERUN_AS_ORDINARY_USER_WHEN_ROOT();
    const QString path = c.make(this, m_dir.path());
    ASSERT_FALSE(path.isEmpty());
    // Taken before the save, since a file left behind by it would otherwise count as having been
    // there. exists() follows links and is false for a dangling one, hence the second test.
    const bool existed = QFileInfo(path).exists() || QFileInfo(path).isSymLink();
    EXPECT_FALSE(m_pDoc->OnSaveDocument(path));
    EXPECT_EQ(Boxes().count, 1u);
    const QString expected = c.nIDPrompt ? AfxFormatString1(c.nIDPrompt, path)
                                         : AfxLoadString(AFX_IDP_FAILED_TO_SAVE_DOC);
    EXPECT_EQ(Boxes().text, expected);
    // A path that was free must still be free. Otherwise content is compared for regular files
    // only, as reading a FIFO back would block.
    if (!existed) {
        EXPECT_FALSE(QFileInfo::exists(path)) << "a failed save left a file behind";
    } else if (!c.keptContent.isNull() && QFileInfo(path).isFile() && !RunningAsRoot()) {
        EXPECT_EQ(ReadFile(path), c.keptContent);
    }
}

// The failures mirror those for opening, with the content an existing file must keep added where
// it matters. /dev/null is the telling device here: a write to it would succeed, so the refusal
// has to come from the kind of file.
INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentSaveFailureTest,
    ::testing::Values(
        SaveFailure{"MissingFolder",
                    [](DocumentFileTest*, const QString& dir) { return dir + "/nowhere/a.zlv"; },
                    AFX_IDP_FILE_BAD_PATH,
                    false,
                    {}},
        SaveFailure{"Directory",
                    [](DocumentFileTest*, const QString& dir) {
                        QDir(dir).mkdir("folder.zlv");
                        return dir + "/folder.zlv";
                    },
                    AFX_IDP_FILE_ACCESS_DENIED,
                    false,
                    {}},
        // Writing to a FIFO nobody reads would block.
        SaveFailure{"Fifo",
                    [](DocumentFileTest*, const QString& dir) {
                        const QString p = dir + "/pipe.zlv";
                        return ::mkfifo(QFile::encodeName(p).constData(), 0644) == 0 ? p
                                                                                     : QString();
                    },
                    AFX_IDP_FILE_NOT_REGULAR,
                    false,
                    {}},
        SaveFailure{"Device",
                    [](DocumentFileTest*, const QString&) { return QString("/dev/null"); },
                    AFX_IDP_FILE_NOT_REGULAR,
                    false,
                    {}},
        SaveFailure{"ReadOnlyFile",
                    [](DocumentFileTest* t, const QString& dir) {
                        const QString p = dir + "/ro.zlv";
                        QFile f(p);
                        f.open(QIODevice::WriteOnly);
                        f.write("keep");
                        f.close();
                        // The mode changes last, as the content has to be written while the file
                        // is still writable.
                        static_cast<DocumentSaveFailureTest*>(t)->Mode(p, 0444);
                        return p;
                    },
                    AFX_IDP_FAILED_ACCESS_WRITE, true, QByteArray("keep")},
        SaveFailure{"FolderNotWritable",
                    [](DocumentFileTest* t, const QString& dir) {
                        QDir(dir).mkdir("closed");
                        // 0555 lets the folder be listed and entered, but no file can be created
                        // in it. The returned path does not exist, so the test also checks that
                        // none appears.
                        static_cast<DocumentSaveFailureTest*>(t)->Mode(dir + "/closed", 0555);
                        return dir + "/closed/a.zlv";
                    },
                    AFX_IDP_FILE_ACCESS_DENIED,
                    true,
                    {}},
        SaveFailure{"LockedByAnother",
                    [](DocumentFileTest* t, const QString& dir) {
                        const QString p = dir + "/busy.zlv";
                        QFile f(p);
                        f.open(QIODevice::WriteOnly);
                        // The content makes an early truncation visible: a save that emptied the
                        // file on opening and only then met the lock would fail here, even with
                        // the right message.
                        f.write("theirs");
                        f.close();
                        static_cast<DocumentSaveFailureTest*>(t)->Lock(p);
                        return p;
                    },
                    AFX_IDP_FILE_SHARING, false, QByteArray("theirs")}),
    [](const ::testing::TestParamInfo<SaveFailure>& info) { return std::string(info.param.name); });

TEST_F(DocumentFileTest, SaveAsProposesTheTitleCutAtTheFirstBadCharacter)
{
    const struct
    {
        const char* title;
        const char* proposed;
    } cases[] = {{"Zelvi1", "Zelvi1.zlv"}, {"My stars", "My.zlv"}, {"a#b", "a.zlv"},
                 {"a%b", "a.zlv"},         {"a;b", "a.zlv"},       {"a/b", "a.zlv"},
                 {"a\\b", "a.zlv"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        m_pDoc->SetTitle(QString::fromUtf8(c.title));
        s_answer.clear(); // cancel
        // The document has no path yet, so a plain save ends in the dialog, and cancelling it
        // makes the save return false.
        EXPECT_FALSE(m_pDoc->DoFileSave());
        EXPECT_EQ(s_seen.proposed, QString::fromUtf8(c.proposed));
        EXPECT_EQ(m_pDoc->GetTitle(), QString::fromUtf8(c.title)); // cancelled: nothing changed
        EXPECT_TRUE(m_pDoc->GetPathName().isEmpty());
    }
    // s_seen still holds the dialog of the last case, which is enough here because these settings
    // do not depend on the title.
    EXPECT_EQ(s_seen.title, QString("Save As"));
    EXPECT_EQ(s_seen.acceptMode, QFileDialog::AcceptSave);
    EXPECT_EQ(s_seen.defaultSuffix, QString("zlv"));
    // An ASSERT, because front() and back() below must not be called on an empty list.
    ASSERT_EQ(s_seen.filters.size(), 2);
    EXPECT_EQ(s_seen.filters.front(), QString("Zelvi Files (*.zlv)"));
    EXPECT_EQ(s_seen.selectedFilter, QString("Zelvi Files (*.zlv)"));
    EXPECT_TRUE(s_seen.filters.back().startsWith("All Files ("));
}

TEST_F(DocumentFileTest, SaveOfAnUntitledDocumentWritesEmptyFileAndRetitles)
{
    EXPECT_EQ(m_pDoc->GetTitle(), QString("Zelvi1"));
    s_answer = Path("Zelvi1.zlv");
    // Without a path the name is asked for once. After the write the chosen file becomes the
    // document's path, and its name with the extension becomes the title.
    EXPECT_TRUE(m_pDoc->DoFileSave());
    EXPECT_EQ(s_seen.count, 1);
    EXPECT_EQ(QFileInfo(s_answer).size(), 0);
    EXPECT_EQ(m_pDoc->GetTitle(), QString("Zelvi1.zlv"));
    EXPECT_EQ(m_pDoc->GetPathName(), QFileInfo(s_answer).absoluteFilePath());
    EXPECT_FALSE(m_pDoc->IsModified());
}

// Any file opens, so Save must never empty a file the program did not
// write: an unmodified document leaves its file exactly as it was.
TEST_F(DocumentFileTest, SaveOfAnUnmodifiedDocumentLeavesItsFileUntouched)
{
    const struct
    {
        const char* name;
        QByteArray bytes;
        qint64 sparseSize; // grown to this size with a hole, when not 0
    } cases[] = {{"notes.txt", QByteArray("the user's text\n"), 0},
                 {"kept.zlv", QByteArray("content"), 0},
                 {"empty.zlv", QByteArray(), 0},
                 {"disk.img", QByteArray("head"), qint64(10) << 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path(QString::fromUtf8(c.name));
        WriteFile(path, c.bytes);
        if (c.sparseSize) {
            // qint64(10) << 30 is 10737418240 bytes, or 10 GiB, and the hole takes up hardly any
            // disk space. The shift is done in 64 bits because the result does not fit into 32.
            ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), c.sparseSize), 0);
        }
        // An old time stamp shows any write, even one of the same bytes.
        const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        // Set after the writing and the truncate, which both renew the time, and before the open,
        // so that a write by either the open or the save shows.
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), old, 0), 0);
        // This is a zeroed variable named before, of type struct stat: the braces are its
        // initialiser, not the body of a type. The word struct is needed because stat is also a
        // function.
        struct stat before
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);

        ASSERT_TRUE(m_pDoc->OnOpenDocument(path));
        m_pDoc->SetPathName(path);
        // Both records are cleared for each case, so the counts checked below belong to this save
        // alone.
        AfxResetMessageBoxRecord();
        s_seen = FileDialogSeen();
        EXPECT_TRUE(m_pDoc->DoFileSave());

        struct stat after
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << "the file was written";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Only the leading bytes are read, as reading all of disk.img would bring 10 GiB into
        // memory.
        EXPECT_EQ(file.read(c.bytes.size()), c.bytes);
        EXPECT_EQ(s_seen.count, 0);
        EXPECT_EQ(Boxes().count, 0u);
        EXPECT_EQ(m_pDoc->GetTitle(), QString::fromUtf8(c.name));
        EXPECT_EQ(m_pDoc->GetPathName(), QFileInfo(path).absoluteFilePath());
        EXPECT_FALSE(m_pDoc->IsModified());
    }
}

// What the user chose in Save As is written, over an existing file too
// (the dialog asked before replacing it); a modified document is stored in place.
TEST_F(DocumentFileTest, SaveAsAndModifiedSaveStillWrite)
{
    const QString opened = Path("opened.zlv");
    const QString other = Path("other.txt");
    WriteFile(opened, "old");
    WriteFile(other, "replace me");
    ASSERT_TRUE(m_pDoc->OnOpenDocument(opened));
    m_pDoc->SetPathName(opened);

    s_answer = other;
    // An empty path makes DoSave ask for a name although the document has one. The answer then
    // takes the place of the old path, while the file opened before keeps its content.
    EXPECT_TRUE(m_pDoc->DoSave(QString()));
    EXPECT_EQ(QFileInfo(other).size(), 0);
    EXPECT_EQ(ReadFile(opened), QByteArray("old"));
    EXPECT_EQ(m_pDoc->GetTitle(), QString("other.txt"));

    // Filled again behind the document's back, so that size 0 afterwards proves a second write.
    // The modified flag is what sets this save apart from the one that leaves its file untouched.
    WriteFile(other, "again");
    m_pDoc->SetModifiedFlag(TRUE);
    s_seen = FileDialogSeen();
    EXPECT_TRUE(m_pDoc->DoFileSave());
    EXPECT_EQ(s_seen.count, 0);
    EXPECT_EQ(QFileInfo(other).size(), 0);
    EXPECT_FALSE(m_pDoc->IsModified());
}

TEST_F(DocumentFileTest, SaveAsksForANameWhenTheFileIsGone)
{
    const QString path = Path("gone.zlv");
    WriteFile(path, "");
    // The path is set while the file is still there. Removing the file afterwards leaves the
    // document with a path that leads nowhere.
    m_pDoc->SetPathName(path);
    QFile::remove(path);
    s_answer.clear();
    EXPECT_FALSE(m_pDoc->DoFileSave());
    EXPECT_EQ(s_seen.count, 1);
    EXPECT_EQ(s_seen.proposed, QString("gone.zlv")); // the old path is proposed
    // Cancelling must not bring the file back.
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(DocumentFileTest, SaveAsksForANameWhenTheFileIsReadOnly)
{
    // Root may write to a 0444 file, so under root the read-only mode would not stand in the way
    // of the save.
    ZELVI_RERUN_AS_ORDINARY_USER_WHEN_ROOT();
    const QString path = Path("ro.zlv");
    WriteFile(path, "x");
    m_pDoc->SetPathName(path);
    // Comes after WriteFile, which needs write access. TearDown makes the file writable again.
    ChangeMode(path, 0444);
    s_answer.clear();
    EXPECT_FALSE(m_pDoc->DoFileSave());
    EXPECT_EQ(s_seen.count, 1);
    EXPECT_EQ(ReadFile(path), QByteArray("x"));
}

TEST_F(DocumentFileTest, FailedSaveAsKeepsPathAndTitle)
{
    const QString path = Path("first.zlv");
    WriteFile(path, "");
    m_pDoc->SetPathName(path);
    QDir(m_dir.path()).mkdir("taken.zlv");
    s_answer = Path("taken.zlv"); // a folder: cannot be written
    // The write fails after the dialog has given its answer, so this is a failure and not a
    // cancel: one message appears, and the document goes on naming first.zlv.
    EXPECT_FALSE(m_pDoc->DoSave(QString()));
    EXPECT_EQ(Boxes().count, 1u);
    EXPECT_EQ(m_pDoc->GetPathName(), QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(m_pDoc->GetTitle(), QString("first.zlv"));
}

TEST_F(DocumentFileTest, SerializeNeitherReadsNorWrites)
{
    const QString path = Path("s.zlv");
    WriteFile(path, "abc");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    {
        // The inner scope destroys the archive before the position is checked, so anything it read
        // or did on the way out would show in pos() too.
        CArchive ar(&file, CArchive::load);
        EXPECT_TRUE(ar.IsLoading());
        m_pDoc->Serialize(ar);
    }
    EXPECT_EQ(file.pos(), 0);
    // Moves to the end, position 3 for "abc", so that bytes written by the storing archive would
    // be appended and show when the file is read back.
    file.seek(file.size());
    {
        CArchive ar(&file, CArchive::store);
        EXPECT_TRUE(ar.IsStoring());
        m_pDoc->Serialize(ar);
        // Closed while the file is still open, so that anything the archive held back would reach
        // the file before the comparison.
        ar.Close();
    }
    file.close();
    EXPECT_EQ(ReadFile(path), QByteArray("abc"));
}

} // namespace
