#include "platform/desktop/recentfilelist.h"

#include "platform/desktop/settingsstore.h"

#include <QDir>
#include <QFileInfo>

namespace {
QString NormalisedPath(const QString& pathName)
{
    return QDir::cleanPath(QFileInfo(pathName).absoluteFilePath());
}
} // namespace

CRecentFileList::CRecentFileList(unsigned nStart, const QString& section,
                                 const QString& entryFormat, int nSize)
    : m_nStart(nStart), m_strSectionName(section), m_strEntryFormat(entryFormat),
      m_nSize(nSize < 0 ? 0 : nSize)
{
}

bool CRecentFileList::Add(const QString& pathName)
{
    if (pathName.isEmpty() || m_nSize == 0)
        return false;
    const QString path = NormalisedPath(pathName);
    if (!m_arrNames.isEmpty() && m_arrNames.front() == path)
        return false;
    m_arrNames.removeAll(path);
    m_arrNames.prepend(path);
    while (m_arrNames.size() > m_nSize)
        m_arrNames.removeLast();
    return true;
}

void CRecentFileList::Remove(int nIndex)
{
    if (nIndex >= 0 && nIndex < m_arrNames.size())
        m_arrNames.removeAt(nIndex);
}

QString CRecentFileList::operator[](int nIndex) const
{
    return nIndex >= 0 && nIndex < m_arrNames.size() ? m_arrNames[nIndex] : QString();
}

QString CRecentFileList::EntryName(int nIndex) const
{
    QString name = m_strEntryFormat;
    return name.replace(QLatin1String("%d"), QString::number(nIndex + 1));
}

void CRecentFileList::ReadList(const CSettingsStore& store)
{
    m_arrNames.clear();
    for (int i = 0; i < m_nSize; ++i) {
        const QString path = store.GetProfileString(m_strSectionName, EntryName(i));
        // A hand-edited file may leave holes or repeat a path: keep the order,
        // once each.
        if (!path.isEmpty() && !m_arrNames.contains(path))
            m_arrNames.append(path);
    }
}

bool CRecentFileList::WriteList(CSettingsStore& store) const
{
    QList<QPair<QString, QString>> entries;
    for (int i = 0; i < m_arrNames.size(); ++i) {
        if (!m_arrNames[i].isEmpty())
            entries.append({EntryName(i), m_arrNames[i]});
    }
    // One write: a crash leaves the old list or the new one, never a part.
    return store.WriteSection(m_strSectionName, entries);
}
