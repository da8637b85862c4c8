#include "platform/desktop/recentfilelist.h"

#include "platform/desktop/desktoplog.h"
#include "platform/desktop/nativepath.h"
#include "platform/desktop/settingsstore.h"

namespace {

QString NormalisedPath(const QString& pathName)
{
    return CNativePath::Absolute(pathName);
}
} // namespace

CRecentFileList::CRecentFileList(const QString& section, const QString& entryFormat, int nSize)
    : m_strSectionName(section), m_strEntryFormat(entryFormat), m_nSize(nSize < 0 ? 0 : nSize)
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
    PutFirst(m_arrNames, path, m_nSize);
    Note({true, path});
    return true;
}

void CRecentFileList::Note(const Change& change)
{
    // The last change to a path alone decides where it goes: the list of
    // changes that wait for a write stays as short as the paths touched.
    m_changes.removeIf([&](const Change& c) { return c.path == change.path; });
    m_changes.append(change);
}

void CRecentFileList::PutFirst(QStringList& names, const QString& path, int nSize)
{
    names.removeAll(path);
    names.prepend(path);
    while (names.size() > nSize)
        names.removeLast();
}

void CRecentFileList::Remove(int nIndex)
{
    if (nIndex >= 0 && nIndex < m_arrNames.size())
        Note({false, m_arrNames.takeAt(nIndex)});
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

QStringList
CRecentFileList::NamesFrom(const std::function<QString(const QString& entry)>& pathAt) const
{
    QStringList names;
    for (int i = 0; i < m_nSize; ++i) {
        const QString path = pathAt(EntryName(i));
        // A hand-edited file may leave holes or repeat a path: keep the order,
        // once each.
        if (path.isEmpty() || names.contains(path))
            continue;
        // Nor does it keep a name no file can have (a NUL), as Add does not:
        // it has no bytes to be written back as.
        if (CNativePath::ToNative(path).isEmpty()) {
            qCInfo(lcDesktop, "recent-file entry %s names no file; not kept",
                   qUtf8Printable(EntryName(i)));
            continue;
        }
        names.append(path);
    }
    return names;
}

void CRecentFileList::ReadList(const CSettingsStore& store)
{
    m_changes.clear();
    m_arrNames = NamesFrom([&](const QString& entry) {
        const QString path = store.GetProfileString(m_strSectionName, entry);
        // A name that is no text was kept as its bytes.
        return path.isEmpty()
                   ? CNativePath::FromNative(store.GetProfileBinary(m_strSectionName, entry))
                   : path;
    });
}

bool CRecentFileList::WriteList(CSettingsStore& store)
{
    QStringList merged;
    const bool ok =
        store.UpdateSection(m_strSectionName, [&](const CSettingsStore::Section& onDisk) {
            // As the store reads values: text, text QSettings split at a comma,
            // or the bytes of a name that is no text.
            merged = NamesFrom([&](const QString& entry) {
                const QVariant value = onDisk.value(entry);
                if (value.typeId() == QMetaType::QString)
                    return value.toString();
                if (value.typeId() == QMetaType::QStringList)
                    return value.toStringList().join(QLatin1String(", "));
                if (value.typeId() == QMetaType::QByteArray)
                    return CNativePath::FromNative(value.toByteArray());
                return QString();
            });
            // The file's list, most recent first, with what this instance did
            // since, in the order it did it: its uses are the most recent, and
            // what it removed stays out.
            for (const Change& change : m_changes) {
                if (change.bAdded)
                    PutFirst(merged, change.path, m_nSize);
                else
                    merged.removeAll(change.path);
            }
            QList<QPair<QString, QVariant>> entries;
            for (int i = 0; i < merged.size(); ++i) {
                const QString& name = merged[i];
                // The settings file is text: a name with bytes that are no UTF-8
                // goes as its bytes, or it would come back naming another file.
                if (CNativePath::HasRawBytes(name))
                    entries.append({EntryName(i), CNativePath::ToNative(name)});
                else
                    entries.append({EntryName(i), name});
            }
            return entries;
        });
    // One write: a crash leaves the old list or the new one, never a part.
    // Unwritten, the changes wait for the next write.
    if (ok) {
        m_arrNames = merged;
        m_changes.clear();
    }
    return ok;
}
