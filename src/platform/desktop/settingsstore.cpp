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

} // namespace

CSettingsStore::CSettingsStore(const QString& appName) : m_strAppName(appName) {}

CSettingsStore::~CSettingsStore() = default;

void CSettingsStore::SetApplicationName(const QString& appName)
{
    m_strAppName = appName;
    m_pSettings.reset();
    m_bChecked = false;
}

void CSettingsStore::SetRegistryKey(const QString& organisation)
{
    m_strRegistryKey = organisation;
    m_pSettings.reset();
    m_bChecked = false;
    m_bDeleted = false;
}

QSettings* CSettingsStore::Settings() const
{
    if (m_bDeleted || m_strRegistryKey.isEmpty() || m_strAppName.isEmpty())
        return nullptr;
    if (!m_pSettings) {
        m_pSettings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                  m_strRegistryKey, m_strAppName);
        m_pSettings->setFallbacksEnabled(false);
    }
    if (!m_bChecked) {
        m_bChecked = true;
        // QSettings parses lazily and reports a damaged file only once it
        // has read all of it.
        m_pSettings->allKeys();
        m_bUsable = m_pSettings->status() == QSettings::NoError;
    }
    return m_bUsable ? m_pSettings.get() : nullptr;
}

bool CSettingsStore::IsUsable() const
{
    return Settings() != nullptr;
}

QString CSettingsStore::FileName() const
{
    if (m_strRegistryKey.isEmpty() || m_strAppName.isEmpty())
        return QString();
    if (m_pSettings)
        return m_pSettings->fileName();
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, m_strRegistryKey, m_strAppName)
        .fileName();
}

QString CSettingsStore::GetProfileString(const QString& section, const QString& entry,
                                         const QString& strDefault) const
{
    QSettings* settings = Settings();
    if (!settings)
        return strDefault;
    const QVariant value = settings->value(Key(section, entry));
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
    if (!Settings())
        return false;
    QString error;
    const bool ok = CommitTo(FileName(), change, error);
    if (!ok && !m_bWarned) {
        m_bWarned = true;
        qCWarning(lcSettings, "settings not saved: %s", qUtf8Printable(error));
    }
    // Later reads see what is on disk now.
    m_pSettings.reset();
    m_bChecked = false;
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
    {
        QSettings settings(work.fileName(), QSettings::IniFormat);
        settings.setFallbacksEnabled(false);
        change(settings);
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            error = fileName + QStringLiteral(": the new content could not be written");
            return false;
        }
    }
    return AfxRenameOnto(work.fileName(), fileName, kNewFileMode, &error);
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
                                  const QList<QPair<QString, QString>>& entries)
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
    m_pSettings.reset();
    m_bChecked = false;
    m_bDeleted = true;
    const bool ok = !QFileInfo::exists(fileName) || QFile::remove(fileName);
    // rmdir refuses a folder that still holds another program's settings,
    // which is what should happen then.
    QDir().rmdir(QFileInfo(fileName).absolutePath());
    return ok;
}
