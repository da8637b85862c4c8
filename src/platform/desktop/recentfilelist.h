#pragma once
// The list of recently used files, most recent first, kept in one section
// of the settings store as entries named by a format ("File%d", from 1).
// Other instances store their lists in the same file: each write applies
// this instance's uses and removals since its last write to the list as
// the file holds it then, so that no instance drops another's entries.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class CSettingsStore;

class CRecentFileList
{
public:
    // Room for nSize paths; the entries are numbered from 1 in the settings.
    CRecentFileList(const QString& section, const QString& entryFormat, int nSize);

    // Puts the path first; one already in the list moves to the front and the
    // oldest falls out when the list is full. Empty paths are not kept.
    // Returns whether the list changed.
    bool Add(const QString& pathName);
    void Remove(int nIndex);
    int GetCount() const { return int(m_arrNames.size()); }
    QString operator[](int nIndex) const;
    const QStringList& Names() const { return m_arrNames; }

    void ReadList(const CSettingsStore& store);
    // Replaces the whole section at once, merged as above: empty places are
    // not written. The list is then what was written.
    bool WriteList(CSettingsStore& store);

    QString EntryName(int nIndex) const;

private:
    struct Change
    {
        bool bAdded; // or removed
        QString path;
    };
    void Note(const Change& change);
    // Puts a path first, the oldest falling out when the list is full.
    static void PutFirst(QStringList& names, const QString& path, int nSize);
    // The paths of the entries, in order, once each, as pathAt gives them.
    QStringList NamesFrom(const std::function<QString(const QString& entry)>& pathAt) const;

    QString m_strSectionName;
    QString m_strEntryFormat;
    int m_nSize;
    QStringList m_arrNames;
    // What this instance did to the list since it last read or wrote it.
    QList<Change> m_changes;
};
