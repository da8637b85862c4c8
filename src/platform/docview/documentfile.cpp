// CDocument, continued: reading and writing its file, with the mapping of
// the system's errors to the messages the user sees. The rest of the class
// is in document.cpp.

#include "platform/docview/document.h"

#include "platform/desktop/nativepath.h"
#include "platform/docview/archive.h"
#include "platform/docview/doctemplate.h"
#include "platform/docview/winapp.h"
#include "platform/resources/resources.h"
#include "platform/window/messagebox.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The prompt functions below name the file-error text for an errno; 0
// stands for the generic failure of the operation.

bool ParentFolderExists(const QString& path)
{
    return CNativePath::IsDir(QFileInfo(CNativePath::Absolute(path)).path());
}

UINT OpenErrorPrompt(int err, const QString& path)
{
    switch (err) {
    case ENOENT:
        // A missing folder is a bad path, a missing file in a folder is not found.
        return ParentFolderExists(path) ? AFX_IDP_FILE_NOT_FOUND : AFX_IDP_FILE_BAD_PATH;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return AFX_IDP_FILE_BAD_PATH;
    case EACCES:
    case EPERM:
    case EISDIR:
        return AFX_IDP_FILE_ACCESS_DENIED;
    case EMFILE:
    case ENFILE:
        return AFX_IDP_FILE_TOO_MANY_OPEN;
    case EWOULDBLOCK:
        return AFX_IDP_FILE_SHARING;
    default:
        return 0;
    }
}

UINT SaveErrorPrompt(int err, const QString& path)
{
    switch (err) {
    case EROFS:
        return AFX_IDP_FAILED_ACCESS_WRITE;
    case EACCES:
    case EPERM: {
        // An existing file we may not write is read-only; otherwise the folder refused.
        const QByteArray native = CNativePath::ToNative(path);
        return CNativePath::Exists(path) && ::access(native.constData(), W_OK) != 0
                   ? AFX_IDP_FAILED_ACCESS_WRITE
                   : AFX_IDP_FILE_ACCESS_DENIED;
    }
    case EISDIR:
        return AFX_IDP_FILE_ACCESS_DENIED;
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return AFX_IDP_FILE_BAD_PATH;
    case EMFILE:
    case ENFILE:
        return AFX_IDP_FILE_TOO_MANY_OPEN;
    case ENOSPC:
    case EDQUOT:
        return AFX_IDP_FILE_DISKFULL;
    case EWOULDBLOCK:
        return AFX_IDP_FILE_SHARING;
    default:
        return 0;
    }
}

void ReportFileError(UINT nIDPrompt, UINT nIDDefault, const QString& path)
{
    const QString text = nIDPrompt ? AfxFormatString1(nIDPrompt, CNativePath::Display(path))
                                   : AfxLoadString(nIDDefault);
    AfxMessageBox(text, MB_ICONEXCLAMATION);
}

// A folder is refused as the platform would; other special files (FIFOs,
// devices, sockets) are no documents at all, and the message says which
// file it was.
UINT NotRegularPrompt(mode_t mode)
{
    return S_ISDIR(mode) ? AFX_IDP_FILE_ACCESS_DENIED : AFX_IDP_FILE_NOT_REGULAR;
}

// Opens a file descriptor without ever waiting: a FIFO or device would block
// a plain open (or hand endless data to a read), so those are refused before
// anything reads from them. Returns -1 with the prompt to show.
int OpenRegularFile(const QString& path, int flags, UINT (*prompt)(int, const QString&),
                    UINT& nIDPrompt, bool& bCreated)
{
    nIDPrompt = 0;
    bCreated = false;
    const QByteArray native = CNativePath::ToNative(path);
    if (native.isEmpty()) {
        nIDPrompt = AFX_IDP_FILE_BAD_PATH;
        return -1;
    }
    struct stat st
    {
    };
    const bool existed = ::stat(native.constData(), &st) == 0;
    if (existed && !S_ISREG(st.st_mode)) {
        nIDPrompt = NotRegularPrompt(st.st_mode);
        return -1;
    }
    const int fd = ::open(native.constData(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        nIDPrompt = prompt(errno, path);
        return -1;
    }
    // The path may have changed between the two looks.
    if (::fstat(fd, &st) != 0) {
        nIDPrompt = prompt(errno, path);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        nIDPrompt = NotRegularPrompt(st.st_mode);
        ::close(fd);
        return -1;
    }
    bCreated = !existed;
    // Plain blocking reads and writes from here on.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

BOOL CDocument::OnOpenDocument(const QString& path)
{
    UINT nIDPrompt = 0;
    bool bCreated = false;
    const int fd = OpenRegularFile(path, O_RDONLY, OpenErrorPrompt, nIDPrompt, bCreated);
    if (fd < 0) {
        ReportFileError(nIDPrompt, AFX_IDP_FAILED_TO_OPEN_DOC, path);
        return FALSE;
    }
    // Others may still read the file while it is loaded, but not write it;
    // a writer that holds it exclusively makes this a sharing violation.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        ReportFileError(err == EWOULDBLOCK ? AFX_IDP_FILE_SHARING : 0, AFX_IDP_FAILED_TO_OPEN_DOC,
                        path);
        return FALSE;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ReportFileError(0, AFX_IDP_FAILED_TO_OPEN_DOC, path);
        return FALSE;
    }

    DeleteContents();
    SetModifiedFlag(TRUE); // dirty while loading
    {
        CArchive loadArchive(&file, CArchive::load | CArchive::bNoFlushOnDelete);
        loadArchive.m_pDocument = this;
        if (file.size() != 0)
            Serialize(loadArchive);
        loadArchive.Close();
    }
    file.close(); // also drops the lock
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(const QString& path)
{
    UINT nIDPrompt = 0;
    bool bCreated = false;
    const int fd = OpenRegularFile(path, O_RDWR | O_CREAT, SaveErrorPrompt, nIDPrompt, bCreated);
    if (fd < 0) {
        ReportFileError(nIDPrompt, AFX_IDP_FAILED_TO_SAVE_DOC, path);
        return FALSE;
    }
    const QByteArray native = CNativePath::ToNative(path);
    auto fail = [&](int err) {
        ::close(fd);
        // Only a file this attempt created goes again; an existing one stays.
        if (bCreated)
            ::unlink(native.constData());
        ReportFileError(SaveErrorPrompt(err, path), AFX_IDP_FAILED_TO_SAVE_DOC, path);
        return FALSE;
    };
    // The program alone has the file while it writes: nobody else's lock
    // may be running when it is truncated.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail(errno);
    if (::ftruncate(fd, 0) != 0)
        return fail(errno);
    QFile file;
    if (!file.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle))
        return fail(0);
    {
        CArchive saveArchive(&file, CArchive::store | CArchive::bNoFlushOnDelete);
        saveArchive.m_pDocument = this;
        Serialize(saveArchive);
        saveArchive.Close();
    }
    if (!file.flush()) {
        file.close();
        ReportFileError(0, AFX_IDP_FAILED_TO_SAVE_DOC, path);
        return FALSE;
    }
    file.close();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::DoSave(const QString& path, BOOL bReplace)
{
    QString newName = path;
    if (newName.isEmpty()) {
        newName = m_strPathName;
        if (bReplace && newName.isEmpty()) {
            // The title up to the first character that has no place in a file name.
            newName = m_strTitle;
            const qsizetype bad =
                newName.indexOf(QRegularExpression(QStringLiteral("[ #%;/\\\\]")));
            if (bad >= 0)
                newName.truncate(bad);
            QString ext;
            if (m_pDocTemplate && m_pDocTemplate->GetDocString(ext, CDocTemplate::filterExt))
                newName += ext;
        }
        CWinApp* app = AfxGetApp();
        if (!app || !app->DoPromptFileName(newName, AFX_IDS_SAVEFILE, FALSE, m_pDocTemplate))
            return FALSE; // cancelled: nothing changes
    }
    if (!OnSaveDocument(newName))
        return FALSE; // path and title stay as they were
    if (bReplace) {
        const QString absolute = CNativePath::Absolute(newName);
        // Only a new name goes to the front of the recent files.
        SetPathName(absolute, absolute != m_strPathName);
    }
    return TRUE;
}

BOOL CDocument::DoFileSave()
{
    // A file we may write is stored in place; anything else asks for a name.
    const bool writable = !m_strPathName.isEmpty() && CNativePath::IsFile(m_strPathName) &&
                          ::access(CNativePath::ToNative(m_strPathName).constData(), W_OK) == 0;
    if (!writable)
        return DoSave(QString());
    // Any file opens, and storing truncates it. An unmodified document holds
    // nothing its file lacks, so its file is left exactly as it is: a save
    // never destroys content this program did not write.
    if (!IsModified())
        return TRUE;
    return DoSave(m_strPathName);
}
