#pragma once
// The per-user settings store: sections of named values, kept in the format
// of QSettings in $XDG_CONFIG_HOME/<organisation>/<application>.conf. Every
// write is one atomic replace of the whole file, so a crash leaves the old
// content or the new, whole, and no lock. Reads give their defaults on any
// failure; a failed write says so once on zelvi.desktop and the program
// goes on. A file that cannot be read (a folder, a link to something else,
// no settings, far too large) is moved aside as <name>.damaged, said so, and
// the settings start afresh.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QSettings;

class CSettingsStore
{
public:
    explicit CSettingsStore(const QString& appName = QString());
    ~CSettingsStore();
    CSettingsStore(const CSettingsStore&) = delete;
    CSettingsStore& operator=(const CSettingsStore&) = delete;

    void SetApplicationName(const QString& appName);
    // Chooses the organisation folder; without one nothing is read or written.
    void SetRegistryKey(const QString& organisation);

    int GetProfileInt(const QString& section, const QString& entry, int nDefault) const;
    QString GetProfileString(const QString& section, const QString& entry,
                             const QString& strDefault = QString()) const;
    bool WriteProfileInt(const QString& section, const QString& entry, int nValue);
    bool WriteProfileString(const QString& section, const QString& entry, const QString& value);
    // Bytes kept as they are (QSettings writes them as @ByteArray(...));
    // empty when the entry is missing or holds text.
    QByteArray GetProfileBinary(const QString& section, const QString& entry) const;
    // The section's entries become exactly these, in one replace of the file;
    // each value is text, or bytes kept as they are.
    bool WriteSection(const QString& section, const QList<QPair<QString, QVariant>>& entries);

    // Deletes this program's settings file, and the organisation folder once
    // it is empty. Nothing is written back afterwards.
    bool DeleteAllSettings();
    bool IsDeleted() const { return m_bDeleted; }

    // The settings file; empty before SetRegistryKey.
    QString FileName() const;
    // False when the file cannot be read nor moved aside: the store then
    // answers with defaults and leaves the file as it is.
    bool IsUsable() const;

    // The section's entries become what update makes of those in the file
    // as it is at that moment (entry name to value), in the one replace of
    // the file; false when the file cannot be written, and then nothing
    // update made is stored.
    using Section = QMap<QString, QVariant>;
    bool
    UpdateSection(const QString& section,
                  const std::function<QList<QPair<QString, QVariant>>(const Section&)>& update);

private:
    using Values = QMap<QString, QVariant>;
    // The file's values, read once (and kept up to date by each write).
    const Values* Loaded() const;
    void Forget();
    // Applies change to a copy of the file and renames the copy onto it.
    bool Commit(const std::function<void(QSettings&)>& change);
    bool CommitTo(const QString& fileName, const std::function<void(QSettings&)>& change,
                  QString& error);
    // What the file holds now: false when it is damaged and cannot be moved
    // aside; a damaged file moved aside holds nothing.
    bool ReadOrSetAside(const QString& fileName, QByteArray& bytes, Values& values,
                        QString& error) const;

    QString m_strAppName;
    QString m_strRegistryKey;
    // Empty once loading found the file unusable.
    mutable std::optional<Values> m_values;
    mutable bool m_bLoaded = false;
    bool m_bDeleted = false;
    mutable bool m_bWarned = false;
    mutable bool m_bCleaned = false;
};
