#include "platform/desktop/filereplace.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString ErrorText(const QString& what, int error)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

bool Fail(QString* pError, const QString& what, int error)
{
    if (pError)
        *pError = ErrorText(what, error);
    return false;
}

bool WriteAll(int fd, const QByteArray& content)
{
    const char* data = content.constData();
    qsizetype left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= n;
    }
    return true;
}

// The mode the new file takes: the one asked for, or what a regular file it
// replaces had where that was stricter (lstat: a link's target is none of
// our business). Never looser: a file someone made writable for all, or
// setuid, does not stay so.
mode_t ModeFor(const QByteArray& path, mode_t newFileMode)
{
    struct stat st;
    if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & newFileMode & 0777;
    return newFileMode & 0777;
}

// After the rename the folder entry itself must reach the disk for the new
// file to survive a power loss; a failure here loses nothing already done.
void SyncFolder(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray dir = slash <= 0 ? QByteArray(slash == 0 ? "/" : ".") : path.left(slash);
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool RenameOnto(const QByteArray& temp, const QByteArray& target, const QString& path,
                mode_t newFileMode, QString* pError)
{
    if (::chmod(temp.constData(), ModeFor(target, newFileMode)) != 0 ||
        ::rename(temp.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        return Fail(pError, path, error);
    }
    SyncFolder(target);
    return true;
}

} // namespace

bool AfxRenameOnto(const QString& tempPath, const QString& path, mode_t newFileMode,
                   QString* pError)
{
    return RenameOnto(QFile::encodeName(tempPath), QFile::encodeName(path), path, newFileMode,
                      pError);
}

bool AfxReplaceFile(const QString& path, const QByteArray& content, mode_t newFileMode,
                    QString* pError)
{
    const QByteArray target = QFile::encodeName(path);
    if (target.isEmpty() || target.endsWith('/'))
        return Fail(pError, path, EINVAL);
    // A hidden name beside the target: the rename must not cross a file system.
    const qsizetype slash = target.lastIndexOf('/');
    QByteArray temp = target.left(slash + 1) + '.' + target.mid(slash + 1) + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return Fail(pError, path, errno);
    errno = 0;
    bool written = WriteAll(fd, content) && ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(temp.constData());
        return Fail(pError, path, error ? error : EIO);
    }
    return RenameOnto(temp, target, path, newFileMode, pError);
}

bool AfxHasModeAtMost(const QString& path, mode_t mode)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
           (st.st_mode & 07777 & ~mode) == 0;
}
