#include "platform/desktop/settingsstore.h"

#include "platform/desktop/desktoplog.h"
#include "platform/desktop/filereplace.h"
#include "platform/desktop/userfolders.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Key(const QString& section, const QString& entry)
{
    return section + QLatin1Char('/') + entry;
}

// The settings hold the paths of the user's files: for the user alone.
constexpr mode_t kNewFileMode = 0600;

// Far more than the program ever writes (five paths of at most PATH_MAX
// bytes, escaped); a larger file is no settings file of ours, and reading it
// at every change would hold up the window for seconds.
constexpr qint64 kMaxSettingsBytes = 1 << 20;

// How long a copy an older version left, which names no process, may be in
// use by it: a write takes milliseconds.
constexpr qint64 kStaleCopySeconds = 60;

enum class ReadResult { Read, Damaged };

// What the file holds now; a missing file, or a link to nothing, holds
// nothing. Read through a link at the name, as QSettings reads it. Damaged:
// what is there is no file the program can read, or far too large; problem
// says why.
ReadResult ReadCurrent(const QString& fileName, QByteArray& bytes, QString& problem)
{
    bytes.clear();
    const QByteArray native = QFile::encodeName(fileName);
    // Not blocking: a FIFO at the name must not hang the program.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return ReadResult::Read;
        problem = QString::fromLocal8Bit(std::strerror(errno));
        return ReadResult::Damaged;
    }
    struct stat st = {};
    ReadResult result = ReadResult::Read;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        problem =
            S_ISDIR(st.st_mode) ? QStringLiteral("a folder") : QStringLiteral("no regular file");
        result = ReadResult::Damaged;
    } else if (st.st_size > kMaxSettingsBytes) {
        problem = QStringLiteral("%1 bytes, more than the %2 a settings file may have")
                      .arg(st.st_size)
                      .arg(kMaxSettingsBytes);
        result = ReadResult::Damaged;
    } else {
        QFile file;
        if (!file.open(fd, QIODevice::ReadOnly)) {
            problem = file.errorString();
            result = ReadResult::Damaged;
        } else {
            bytes = file.read(kMaxSettingsBytes + 1);
            if (bytes.size() > kMaxSettingsBytes) {
                problem = QStringLiteral("more than %1 bytes").arg(kMaxSettingsBytes);
                result = ReadResult::Damaged;
            }
        }
    }
    ::close(fd);
    if (result == ReadResult::Damaged)
        bytes.clear();
    return result;
}

QMap<QString, QVariant> ValuesOf(QSettings& settings)
{
    QMap<QString, QVariant> values;
    for (const QString& key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

// What the copies that parsing makes of a settings file begin with: the
// application's name in lower case (".app-settings-<pid>-XXXXXX" for
// App.conf), so that they are told from another program's.
QString ParseCopyPrefix(const QString& settingsName)
{
    return QStringLiteral(".") + QFileInfo(settingsName).completeBaseName().toLower() +
           QStringLiteral("-settings-");
}

// QSettings keeps what it parsed of a file name for the whole process and
// may answer from it after the file changed; a copy under a name never used
// before is parsed afresh. Nothing when no copy could be made there.
std::optional<bool> ParseCopy(const QString& folder, const QString& prefix, const QByteArray& bytes,
                              QMap<QString, QVariant>& values)
{
    QTemporaryFile copy(folder + QLatin1Char('/') + prefix +
                        QStringLiteral("%1-XXXXXX").arg(::getpid()));
    if (!copy.open() || copy.write(bytes) != bytes.size() || !copy.flush())
        return std::nullopt;
    copy.close();
    QSettings settings(copy.fileName(), QSettings::IniFormat);
    settings.setFallbacksEnabled(false);
    values = ValuesOf(settings);
    return settings.status() == QSettings::NoError;
}

// The values of bytes read from (or meant for) the settings file fileName:
// parsed beside it if its folder takes a file, else in the temporary folder.
bool Parse(const QString& fileName, const QByteArray& bytes, QMap<QString, QVariant>& values)
{
    if (bytes.isEmpty())
        return true;
    const QFileInfo info(fileName);
    const QString prefix = ParseCopyPrefix(info.fileName());
    std::optional<bool> parsed = ParseCopy(info.absolutePath(), prefix, bytes, values);
    if (!parsed)
        parsed = ParseCopy(QDir::tempPath(), prefix, bytes, values);
    return parsed.value_or(false);
}

// Whether the file written, the new content of fileName, gives every value
// that was meant to be in it.
bool ReadsBack(const QString& written, const QString& fileName,
               const QMap<QString, QVariant>& expected)
{
    QFile file(written);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QMap<QString, QVariant> values;
    if (!Parse(fileName, file.readAll(), values))
        return false;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (it.value().isValid() && values.value(it.key()) != it.value())
            return false;
    }
    return true;
}

// Whether a process of this number runs (EPERM: it does, as someone else).
bool ProcessRuns(qint64 pid)
{
    return pid > 0 && pid <= INT_MAX && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// The process a lock file of QLockFile names on its first line, or 0.
qint64 LockOwner(const QString& lockFile)
{
    QFile file(lockFile);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readLine(32).trimmed().toLongLong();
}

// The process a temporary copy's name gives after its prefix ("<pid>-"), or 0.
qint64 NamedOwner(const QString& rest)
{
    const qsizetype dash = rest.indexOf(QLatin1Char('-'));
    bool ok = false;
    const qint64 pid = dash > 0 ? rest.left(dash).toLongLong(&ok) : 0;
    return ok ? pid : 0;
}

// Removes the temporary copies, and their locks, that an instance killed
// while it wrote left in folder. A copy names its process
// (".App.conf.<pid>-XXXXXX", ".app-settings-<pid>-XXXXXX"): one whose
// process no longer runs is a leftover. An older version's copy names none:
// its lock does, and without a lock it is a leftover once it is older than
// any write.
void RemoveLeftovers(const QString& folder, const QString& settingsName)
{
    const QString copyPrefix = QStringLiteral(".") + settingsName + QStringLiteral(".");
    const QString parsePrefix = ParseCopyPrefix(settingsName);
    QDir dir(folder);
    const QStringList names =
        dir.entryList({copyPrefix + QStringLiteral("*"), parsePrefix + QStringLiteral("*")},
                      QDir::Files | QDir::Hidden | QDir::System);
    const QDateTime stale = QDateTime::currentDateTimeUtc().addSecs(-kStaleCopySeconds);
    int removed = 0;
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        const QString lock =
            name.endsWith(QLatin1String(".lock")) ? path : path + QStringLiteral(".lock");
        const qint64 owner = NamedOwner(
            name.mid(name.startsWith(copyPrefix) ? copyPrefix.size() : parsePrefix.size()));
        bool leftover = false;
        if (owner != 0)
            leftover = !ProcessRuns(owner);
        else if (QFileInfo::exists(lock))
            leftover = !ProcessRuns(LockOwner(lock));
        else
            leftover = QFileInfo(path).lastModified().toUTC() < stale;
        if (leftover && dir.remove(name))
            ++removed;
    }
    if (removed)
        qCInfo(lcDesktop, "removed %d temporary copies of %s that stopped instances left", removed,
               qUtf8Printable(dir.filePath(settingsName)));
}

// Moves what is at fileName aside under a name that says it is damaged,
// never onto another such copy; false when it cannot be moved.
bool SetAside(const QString& fileName, QString& kept, QString& error)
{
    const QByteArray from = QFile::encodeName(fileName);
    for (int i = 1; i <= 100; ++i) {
        kept = fileName + QStringLiteral(".damaged") +
               (i > 1 ? QStringLiteral("-%1").arg(i) : QString());
        const QByteArray to = QFile::encodeName(kept);
        int result =
            ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        // A file system without the flag: the same, but for a race.
        if (result != 0 && errno == EINVAL) {
            struct stat st;
            if (::lstat(to.constData(), &st) == 0)
                continue;
            result = ::rename(from.constData(), to.constData());
        }
        if (result == 0)
            return true;
        if (errno == ENOENT) {
            // Another instance has just moved it: nothing is lost.
            kept.clear();
            return true;
        }
        if (errno != EEXIST) {
            error = fileName + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
    }
    error = fileName + QStringLiteral(": a hundred damaged copies are kept already");
    return false;
}

} // namespace

CSettingsStore::CSettingsStore(const QString& appName) : m_strAppName(appName) {}

CSettingsStore::~CSettingsStore() = default;

void CSettingsStore::SetApplicationName(const QString& appName)
{
    m_strAppName = appName;
    Forget();
}

void CSettingsStore::SetRegistryKey(const QString& organisation)
{
    m_strRegistryKey = organisation;
    Forget();
    m_bDeleted = false;
}

void CSettingsStore::Forget()
{
    m_values.reset();
    m_bLoaded = false;
}

const CSettingsStore::Values* CSettingsStore::Loaded() const
{
    if (m_bDeleted || m_strRegistryKey.isEmpty() || m_strAppName.isEmpty())
        return nullptr;
    if (!m_bLoaded) {
        m_bLoaded = true;
        const QString fileName = FileName();
        if (!m_bCleaned) {
            m_bCleaned = true;
            const QFileInfo info(fileName);
            RemoveLeftovers(info.absolutePath(), info.fileName());
        }
        QByteArray bytes;
        QString error;
        Values values;
        if (ReadOrSetAside(fileName, bytes, values, error)) {
            m_values = values;
        } else if (!m_bWarned) {
            m_bWarned = true;
            qCWarning(lcDesktop, "settings not read, nor saved: %s", qUtf8Printable(error));
        }
    }
    return m_values ? &*m_values : nullptr;
}

bool CSettingsStore::ReadOrSetAside(const QString& fileName, QByteArray& bytes, Values& values,
                                    QString& error) const
{
    QString problem;
    values.clear();
    if (ReadCurrent(fileName, bytes, problem) == ReadResult::Read) {
        if (Parse(fileName, bytes, values))
            return true;
        problem = QStringLiteral("its content is no settings file");
    }
    // What cannot be read would keep the list from ever being stored: it is
    // kept for the user to look at, and the settings start afresh.
    bytes.clear();
    values.clear();
    QString kept;
    if (!SetAside(fileName, kept, error)) {
        error = QStringLiteral("%1 cannot be read (%2) nor moved aside: %3")
                    .arg(fileName, problem, error);
        return false;
    }
    if (!kept.isEmpty())
        qCWarning(lcDesktop,
                  "settings file %s cannot be read (%s): kept as %s; the settings "
                  "start afresh",
                  qUtf8Printable(fileName), qUtf8Printable(problem), qUtf8Printable(kept));
    return true;
}

bool CSettingsStore::IsUsable() const
{
    return Loaded() != nullptr;
}

QString CSettingsStore::FileName() const
{
    if (m_strRegistryKey.isEmpty() || m_strAppName.isEmpty())
        return QString();
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, m_strRegistryKey, m_strAppName)
        .fileName();
}

QString CSettingsStore::GetProfileString(const QString& section, const QString& entry,
                                         const QString& strDefault) const
{
    const Values* values = Loaded();
    if (!values)
        return strDefault;
    const QVariant value = values->value(Key(section, entry));
    // Values come back as text; an unquoted comma in a hand-edited file makes
    // QSettings split it, which is put together again here.
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1String(", "));
    return strDefault;
}

int CSettingsStore::GetProfileInt(const QString& section, const QString& entry, int nDefault) const
{
    const QString text = GetProfileString(section, entry).trimmed();
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : nDefault;
}

bool CSettingsStore::Commit(const std::function<void(QSettings&)>& change)
{
    // A damaged file that could not be moved aside stays as it is.
    if (!Loaded())
        return false;
    QString error;
    const bool ok = CommitTo(FileName(), change, error);
    if (!ok) {
        if (!m_bWarned)
            qCWarning(lcDesktop, "settings not saved: %s", qUtf8Printable(error));
        m_bWarned = true;
        // Whatever is on disk now is read again next time.
        Forget();
    }
    return ok;
}

bool CSettingsStore::CommitTo(const QString& fileName,
                              const std::function<void(QSettings&)>& change, QString& error)
{
    // Another instance, or the user, may have changed it since it was read.
    QByteArray current;
    Values unused;
    if (!ReadOrSetAside(fileName, current, unused, error))
        return false;
    const QFileInfo info(fileName);
    if (!CUserFolders::MakeFolders(info.absolutePath(), &error))
        return false;
    // The copy QSettings works on sits beside the file, under a name of its
    // own that names this process, so that no other instance shares it and
    // the next start knows whether it is left over.
    QTemporaryFile work(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                        QStringLiteral(".%1-XXXXXX").arg(::getpid()));
    if (!work.open() || work.write(current) != current.size() || !work.flush()) {
        error = fileName + QStringLiteral(": ") + work.errorString();
        return false;
    }
    work.close();
    Values written;
    {
        QSettings settings(work.fileName(), QSettings::IniFormat);
        settings.setFallbacksEnabled(false);
        settings.allKeys();
        // Another instance may have left what this one cannot read.
        if (settings.status() != QSettings::NoError) {
            error = fileName + QStringLiteral(": the file cannot be read");
            return false;
        }
        change(settings);
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            error = fileName + QStringLiteral(": the new content could not be written");
            return false;
        }
        written = ValuesOf(settings);
    }
    // QSettings writes some keys of a hand-edited file (a name ending in a
    // slash) in a form it then cannot read: such a file stays as it is.
    if (!ReadsBack(work.fileName(), fileName, written)) {
        error = fileName + QStringLiteral(": its keys would not read back");
        return false;
    }
    if (!AfxRenameOnto(work.fileName(), fileName, kNewFileMode, &error))
        return false;
    m_values = written;
    return true;
}

bool CSettingsStore::WriteProfileString(const QString& section, const QString& entry,
                                        const QString& value)
{
    return Commit([&](QSettings& settings) { settings.setValue(Key(section, entry), value); });
}

bool CSettingsStore::WriteProfileInt(const QString& section, const QString& entry, int nValue)
{
    return WriteProfileString(section, entry, QString::number(nValue));
}

bool CSettingsStore::WriteSection(const QString& section,
                                  const QList<QPair<QString, QVariant>>& entries)
{
    if (section.isEmpty())
        return false;
    return Commit([&](QSettings& settings) {
        settings.remove(section);
        for (const auto& [entry, value] : entries)
            settings.setValue(Key(section, entry), value);
    });
}

bool CSettingsStore::DeleteAllSettings()
{
    const QString fileName = FileName();
    if (fileName.isEmpty())
        return false;
    // Even a damaged file goes: the user asked for the program's traces to go.
    Forget();
    m_bDeleted = true;
    const QFileInfo info(fileName);
    const bool ok = (!info.exists() && !info.isSymLink()) || QFile::remove(fileName);
    // Copies a killed instance left behind are ours too.
    QDir folder = info.absoluteDir();
    const QStringList leftovers =
        folder.entryList({QStringLiteral(".") + info.fileName() + QStringLiteral(".??????*"),
                          ParseCopyPrefix(info.fileName()) + QStringLiteral("??????*")},
                         QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : leftovers)
        folder.remove(name);
    // rmdir refuses a folder that still holds another program's settings,
    // which is what should happen then.
    QDir().rmdir(QFileInfo(fileName).absolutePath());
    return ok;
}

QByteArray CSettingsStore::GetProfileBinary(const QString& section, const QString& entry) const
{
    const Values* values = Loaded();
    if (!values)
        return QByteArray();
    const QVariant value = values->value(Key(section, entry));
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
}

bool CSettingsStore::UpdateSection(
    const QString& section,
    const std::function<QList<QPair<QString, QVariant>>(const Section&)>& update)
{
    if (section.isEmpty())
        return false;
    return Commit([&](QSettings& settings) {
        Section current;
        settings.beginGroup(section);
        for (const QString& entry : settings.childKeys())
            current.insert(entry, settings.value(entry));
        settings.endGroup();
        const QList<QPair<QString, QVariant>> entries = update(current);
        settings.remove(section);
        for (const auto& [entry, value] : entries)
            settings.setValue(Key(section, entry), value);
    });
}
