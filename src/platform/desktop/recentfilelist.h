#pragma once
// The list of recently used files, most recent first, kept in one section
// of the settings store as entries named by a format ("File%d", from 1).

#include <QString>
#include <QStringList>

class CSettingsStore;

class CRecentFileList
{
public:
    // nStart: the offset of the first entry's command; entries are numbered
    // from 1 in the settings whatever it is.
    CRecentFileList(unsigned nStart, const QString& section, const QString& entryFormat, int nSize);

    // Puts the path first; one already in the list moves to the front and the
    // oldest falls out when the list is full. Empty paths are not kept.
    // Returns whether the list changed.
    bool Add(const QString& pathName);
    void Remove(int nIndex);
    unsigned GetStart() const { return m_nStart; }
    int GetSize() const { return m_nSize; }
    int GetCount() const { return int(m_arrNames.size()); }
    QString operator[](int nIndex) const;
    const QStringList& Names() const { return m_arrNames; }

    void ReadList(const CSettingsStore& store);
    // Replaces the whole section at once: empty places are not written.
    bool WriteList(CSettingsStore& store) const;

    QString EntryName(int nIndex) const;

private:
    unsigned m_nStart;
    QString m_strSectionName;
    QString m_strEntryFormat;
    int m_nSize;
    QStringList m_arrNames;
};
