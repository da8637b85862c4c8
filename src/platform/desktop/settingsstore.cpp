#include "platform/desktop/settingsstore.h"

#include "platform/desktop/filereplace.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>
#include <QTemporaryFile>

namespace {

Q_LOGGING_CATEGORY(lcSettings, "zelvi.desktop")

QString Key(const QString& section, const QString& entry)
{
    return section + QLatin1Char('/') + entry;
}

// The settings hold the paths of the user's files: for the user alone.
constexpr mode_t kNewFileMode = 0600;

// What the file holds now; a missing file, or a link to nothing, holds
// nothing. Read through a link at the name, as QSettings reads it.
bool ReadCurrent(const QString& fileName, QByteArray& bytes, QString& error)
{
    QFile file(fileName);
    const QFileInfo info(fileName);
    if (!info.exists())
        return true;
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        error = fileName + QStringLiteral(": ") + file.errorString();
        return false;
    }
    bytes = file.readAll();
    return true;
}

QMap<QString, QVariant> ValuesOf(QSettings& settings)
{
    QMap<QString, QVariant> values;
    for (const QString& key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

// QSettings keeps what it parsed of a file name for the whole process and
// may answer from it after the file changed; a copy under a name never used
// before is parsed afresh. Nothing when no copy could be made there.
std::optional<bool> ParseCopy(const QString& folder, const QByteArray& bytes,
                              QMap<QString, QVariant>& values)
{
    QTemporaryFile copy(folder + QStringLiteral("/.zelvi-settings-XXXXXX"));
    if (!copy.open() || copy.write(bytes) != bytes.size() || !copy.flush())
        return std::nullopt;
    copy.close();
    QSettings settings(copy.fileName(), QSettings::IniFormat);
    settings.setFallbacksEnabled(false);
    values = ValuesOf(settings);
    return settings.status() == QSettings::NoError;
}

// The file's values: beside it if its folder takes a file, else in the
// temporary folder.
bool Parse(const QString& fileName, const QByteArray& bytes, QMap<QString, QVariant>& values)
{
    if (bytes.isEmpty())
        return true;
    std::optional<bool> parsed = ParseCopy(QFileInfo(fileName).absolutePath(), bytes, values);
    if (!parsed)
        parsed = ParseCopy(QDir::tempPath(), bytes, values);
    return parsed.value_or(false);
}

// Whether the file written gives every value that was meant to be in it.
bool ReadsBack(const QString& written, const QMap<QString, QVariant>& expected)
{
    QFile file(written);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QMap<QString, QVariant> values;
    if (!Parse(written, file.readAll(), values))
        return false;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (it.value().isValid() && values.value(it.key()) != it.value())
            return false;
    }
    return true;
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
        QByteArray bytes;
        QString error;
        Values values;
        const QString fileName = FileName();
        if (ReadCurrent(fileName, bytes, error) && Parse(fileName, bytes, values))
            m_values = values;
    }
    return m_values ? &*m_values : nullptr;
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
    // Only a file that could be read is written: a damaged one stays as the
    // user left it.
    if (!Loaded())
        return false;
    QString error;
    const bool ok = CommitTo(FileName(), change, error);
    if (!ok) {
        if (!m_bWarned)
            qCWarning(lcSettings, "settings not saved: %s", qUtf8Printable(error));
        m_bWarned = true;
        // Whatever is on disk now is read again next time.
        Forget();
    }
    return ok;
}

bool CSettingsStore::CommitTo(const QString& fileName,
                              const std::function<void(QSettings&)>& change, QString& error)
{
    QByteArray current;
    if (!ReadCurrent(fileName, current, error))
        return false;
    const QFileInfo info(fileName);
    if (!QDir().mkpath(info.absolutePath())) {
        error = info.absolutePath() + QStringLiteral(": cannot create the folder");
        return false;
    }
    // The copy QSettings works on sits beside the file, under a name of its
    // own, so that no other instance and no stale lock ever shares it.
    QTemporaryFile work(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                        QStringLiteral(".XXXXXX"));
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
    if (!ReadsBack(work.fileName(), written)) {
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

bool CSettingsStore::DeleteSection(const QString& section)
{
    if (section.isEmpty())
        return false;
    return Commit([&](QSettings& settings) { settings.remove(section); });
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
                          QStringLiteral(".zelvi-settings-??????*")},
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
