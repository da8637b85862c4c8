/*
 * Installs a set of files as one step that can be undone. Add records what each name holds at that
 * moment, and that record is what a rollback puts back, so the files should not change between Add
 * and Commit. Commit makes folders and writes all temporaries before the first rename. Any failure
 * goes through Fail to Discard, which reads the state kept in each entry to know what to undo; the
 * destructor takes the same path for a batch never committed.
 */
#include "platform/desktop/filebatch.h"

#include "platform/desktop/desktoplog.h"
#include "platform/desktop/filereplace.h"
#include "platform/desktop/userfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

QByteArray ReadLink(const QByteArray& native)
{
    // readlink adds no terminator, so the returned length alone marks the end of the target.
    QByteArray target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(native.constData(), target.data(), target.size());
    return length < 0 ? QByteArray() : target.left(length);
}

} // namespace

CFileBatch::~CFileBatch()
{
    Discard();
}

void CFileBatch::Add(const QString& path, const QByteArray& content)
{
    Entry entry;
    entry.path = path;
    entry.content = content;
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    // lstat looks at the name itself: a link is recorded as a link, even when its target is
    // missing.
    if (::lstat(native.constData(), &st) == 0) {
        entry.existed = true;
        if (S_ISLNK(st.st_mode)) {
            entry.oldLink = ReadLink(native);
            entry.isLink = true;
        } else {
            QFile existing(path);
            if (existing.open(QIODevice::ReadOnly))
                entry.oldContent = existing.readAll();
            // Permission bits only, without the file type. In the test below, 0600 passes as
            // strict enough, while 0664 leaves 020 over and the file is written again.
            entry.oldMode = st.st_mode & 07777;
            // In place already, unless its mode is looser than ours.
            if (S_ISREG(st.st_mode) && (st.st_mode & 07777 & ~0644) == 0 &&
                entry.oldContent == content)
                return;
        }
    }
    m_entries.append(entry);
}

// Ask before Commit, which empties the list on success and on failure. The path must be spelled as
// it was given to Add.
bool CFileBatch::Changes(const QString& path) const
{
    for (const Entry& entry : m_entries) {
        if (entry.path == path)
            return true;
    }
    return false;
}

bool CFileBatch::Commit()
{
    for (Entry& entry : m_entries) {
        // The folder comes first because the temporary is created inside it. A failure in this
        // loop has not yet touched any target.
        if (!MakeFolder(QFileInfo(entry.path).absolutePath()) || !WriteTemporary(entry))
            return Fail();
    }
    for (Entry& entry : m_entries) {
        QString error;
        const QString temp = QFile::decodeName(entry.temp);
        entry.temp.clear(); // renamed or removed by AfxRenameOnto
        if (!AfxRenameOnto(temp, entry.path, 0644, &error)) {
            m_error = error;
            return Fail();
        }
        // Set only after the rename succeeded, so that Discard restores the targets already
        // replaced and leaves the others alone.
        entry.renamed = true;
        qCDebug(lcDesktop).noquote() << "wrote" << entry.path;
    }
    // Forgetting the entries is what makes the commit final; otherwise the destructor would undo
    // it.
    m_entries.clear();
    m_madeFolders.clear();
    return true;
}

bool CFileBatch::MakeFolder(const QString& folder)
{
    // Each folder that is not there yet is made, and remembered so that a
    // failed registration takes it away again.
    QStringList missing;
    // Climbs to the nearest existing folder. If only /a exists, /a/b/c gives the list /a/b,
    // /a/b/c.
    for (QString dir = QDir::cleanPath(folder); !QFileInfo::exists(dir);
         dir = QFileInfo(dir).absolutePath()) {
        missing.prepend(dir);
        // The parent of the root is the root itself, so the climb would not end without this.
        if (dir == QLatin1String("/"))
            break;
    }
    QString error;
    const bool made = CUserFolders::MakeFolders(folder, &error);
    // Done before the result is checked, so that folders from a half-finished attempt are removed
    // too. Prepending turns the order round: /a/b/c comes before /a/b.
    for (const QString& dir : std::as_const(missing)) {
        if (QFileInfo(dir).isDir())
            m_madeFolders.prepend(dir);
    }
    if (!made) {
        m_error = error.isEmpty() ? QStringLiteral("cannot make ") + folder : error;
        return false;
    }
    if (!QFileInfo(folder).isDir()) {
        m_error = QStringLiteral("cannot make ") + folder;
        return false;
    }
    return true;
}

bool CFileBatch::WriteTemporary(Entry& entry)
{
    // A hidden name beside the target, so that the rename stays on one
    // file system; its length is what the application id leaves room for.
    const QByteArray target = QFile::encodeName(entry.path);
    const qsizetype slash = target.lastIndexOf('/');
    // For /x/app.xml this gives /x/.app.xml.XXXXXX; mkstemp replaces the six X's in place, so temp
    // then holds the real name.
    QByteArray temp = target.left(slash + 1) + '.' + target.mid(slash + 1) + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        m_error = QStringLiteral("cannot write %1: %2")
                      .arg(entry.path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Recorded before writing, so that Discard finds and removes a half-written file.
    entry.temp = temp;
    const char* data = entry.content.constData();
    qsizetype left = entry.content.size();
    bool written = true;
    // write may take only part of the data; the loop continues from where it stopped, and a signal
    // merely repeats the call.
    while (left > 0 && written) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        data += n > 0 ? n : 0;
        left -= n > 0 ? n : 0;
    }
    const int error = errno;
    // The data must reach the disk before the rename, or a power loss could leave the final name
    // with incomplete content.
    written = written && ::fsync(fd) == 0;
    // close stands first so that the descriptor is released even when writing has failed.
    written = ::close(fd) == 0 && written;
    if (!written)
        m_error = QStringLiteral("cannot write %1: %2")
                      .arg(entry.path, QString::fromLocal8Bit(std::strerror(error)));
    return written;
}

// Callers set m_error first. The constant false lets them undo and return in one statement.
bool CFileBatch::Fail()
{
    qCWarning(lcDesktop, "file type registration stopped, and nothing of it is left: %s",
              qUtf8Printable(m_error));
    Discard();
    return false;
}

void CFileBatch::Discard()
{
    for (Entry& entry : m_entries) {
        if (!entry.temp.isEmpty())
            ::unlink(entry.temp.constData());
        if (!entry.renamed)
            continue;
        const QByteArray native = QFile::encodeName(entry.path);
        if (!entry.existed) {
            ::unlink(native.constData());
        } else if (entry.isLink) {
            ::unlink(native.constData());
            // symlink does not overwrite an existing name, hence the unlink before it.
            if (::symlink(entry.oldLink.constData(), native.constData()) != 0)
                qCWarning(lcDesktop).noquote() << "could not put back the link" << entry.path;
        } else if (!AfxReplaceFile(entry.path, entry.oldContent, entry.oldMode)) {
            qCWarning(lcDesktop).noquote() << "could not put back" << entry.path;
        }
    }
    // Deepest first, since a folder can go only after the ones inside it.
    for (const QString& dir : std::as_const(m_madeFolders))
        QDir().rmdir(dir); // only if empty: something else may have come
    // Leaves nothing for the destructor to undo a second time.
    m_entries.clear();
    m_madeFolders.clear();
}
