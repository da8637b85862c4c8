#include "platform/desktop/settingsstore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
QString Key(const QString& section, const QString& entry)
{
    return section + QLatin1Char('/') + entry;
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

bool CSettingsStore::WriteProfileString(const QString& section, const QString& entry,
                                        const QString& value)
{
    QSettings* settings = Settings();
    if (!settings)
        return false;
    settings->setValue(Key(section, entry), value);
    settings->sync();
    return settings->status() == QSettings::NoError;
}

bool CSettingsStore::WriteProfileInt(const QString& section, const QString& entry, int nValue)
{
    return WriteProfileString(section, entry, QString::number(nValue));
}

bool CSettingsStore::DeleteSection(const QString& section)
{
    QSettings* settings = Settings();
    if (!settings || section.isEmpty())
        return false;
    settings->remove(section);
    settings->sync();
    return settings->status() == QSettings::NoError;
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
