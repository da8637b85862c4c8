#include "platform/desktop/recentfilelist.h"

#include "platform/desktop/nativepath.h"
#include "platform/desktop/settingsstore.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcDesktop, "zelvi.desktop", QtInfoMsg)

QString NormalisedPath(const QString& pathName)
{
    return CNativePath::Absolute(pathName);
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
    // A name no file can have (a NUL) would not come back from the settings.
    if (CNativePath::ToNative(path).isEmpty())
        return false;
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
        QString path = store.GetProfileString(m_strSectionName, EntryName(i));
        // A name that is no text was kept as its bytes.
        if (path.isEmpty())
            path = CNativePath::FromNative(store.GetProfileBinary(m_strSectionName, EntryName(i)));
        // A hand-edited file may leave holes or repeat a path: keep the order,
        // once each.
        if (path.isEmpty() || m_arrNames.contains(path))
            continue;
        // Nor does it keep a name no file can have (a NUL), as Add does not:
        // it has no bytes to be written back as.
        if (CNativePath::ToNative(path).isEmpty()) {
            qCInfo(lcDesktop, "recent-file entry %s names no file; not kept",
                   qUtf8Printable(EntryName(i)));
            continue;
        }
        m_arrNames.append(path);
    }
}

bool CRecentFileList::WriteList(CSettingsStore& store) const
{
    QList<QPair<QString, QVariant>> entries;
    for (int i = 0; i < m_arrNames.size(); ++i) {
        const QString& name = m_arrNames[i];
        if (name.isEmpty())
            continue;
        // The settings file is text: a name with bytes that are no UTF-8
        // goes as its bytes, or it would come back naming another file.
        if (CNativePath::HasRawBytes(name))
            entries.append({EntryName(i), CNativePath::ToNative(name)});
        else
            entries.append({EntryName(i), name});
    }
    // One write: a crash leaves the old list or the new one, never a part.
    return store.WriteSection(m_strSectionName, entries);
}
