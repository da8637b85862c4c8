/*
 * Finds resources by id in the registered set of tables and turns their UTF-8 texts into Qt
 * strings. The set is kept as a pointer and not copied, so the tables must stay alive as long as
 * anything looks them up. A lookup picks its table through a member pointer and scans it from the
 * front; before registration it meets an empty table and finds nothing. Messages, icon files and
 * command texts are built on these lookups.
 */
#include "platform/resources/resources.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>

namespace {

const ResourceTables* g_pResourceTables = nullptr;

// The first of two entries with the same id wins. The result points into the table itself and is
// null when nothing matches.
template <typename T> const T* FindById(std::span<const T> table, UINT id)
{
    for (const T& entry : table) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

template <typename T> std::span<const T> Table(std::span<const T> ResourceTables::*member)
{
    if (!g_pResourceTables)
        return {};
    return g_pResourceTables->*member;
}

QString FindPath(std::span<const BinaryResourceDef> ResourceTables::*member, UINT id)
{
    const BinaryResourceDef* def = FindById(Table(member), id);
    return def && def->path ? QString::fromUtf8(def->path) : QString();
}

// One pass over the text, so that an argument that itself contains "%2"
// is inserted as it stands. Placeholders without an argument stay.
QString FormatStrings(UINT id, std::initializer_list<const QString*> args)
{
    QString format;
    if (!AfxLoadString(id, format))
        return QString();
    QString result;
    result.reserve(format.size());
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar ch = format.at(i);
        if (ch == u'%' && i + 1 < format.size()) {
            // %1 gives n = 0 and %2 gives n = 1. With two arguments %3 gives 2, which is out of
            // range, so the percent sign is copied and the 3 follows as plain text on the next
            // turn.
            const int n = format.at(i + 1).unicode() - u'1';
            if (n >= 0 && n < int(args.size())) {
                result += *args.begin()[n];
                ++i;
                continue;
            }
        }
        result += ch;
    }
    return result;
}

} // namespace

void AfxSetResourceTables(const ResourceTables* tables)
{
    g_pResourceTables = tables;
}

const ResourceTables* AfxGetResourceTables()
{
    return g_pResourceTables;
}

bool AfxLoadString(UINT id, QString& text)
{
    const StringDef* def = FindById(Table(&ResourceTables::strings), id);
    if (!def || !def->text) {
        text.clear();
        return false;
    }
    text = QString::fromUtf8(def->text);
    return true;
}

QString AfxLoadString(UINT id)
{
    QString text;
    AfxLoadString(id, text);
    return text;
}

const MenuDef* AfxFindMenu(UINT id)
{
    return FindById(Table(&ResourceTables::menus), id);
}

const AcceleratorTableDef* AfxFindAccelerators(UINT id)
{
    return FindById(Table(&ResourceTables::accelerators), id);
}

const ToolbarLayoutDef* AfxFindToolbar(UINT id)
{
    return FindById(Table(&ResourceTables::toolbars), id);
}

const DialogTemplateDef* AfxFindDialog(UINT id)
{
    return FindById(Table(&ResourceTables::dialogs), id);
}

QString AfxFindBitmapPath(UINT id)
{
    return FindPath(&ResourceTables::bitmaps, id);
}

QString AfxFindIconPath(UINT id)
{
    return FindPath(&ResourceTables::icons, id);
}

QStringList AfxFindIconFiles(UINT id)
{
    const QString path = AfxFindIconPath(id);
    if (path.isEmpty())
        return {};
    QStringList files{path};
    const QFileInfo info(path);
    QStringList pictures;
    QDirIterator it(info.path() + QLatin1Char('/') + info.completeBaseName(),
                    {QStringLiteral("*.png")}, QDir::Files);
    while (it.hasNext())
        pictures.append(it.next());
    // The directory iterator promises no order; sorting makes the list the same from run to run.
    pictures.sort();
    return files + pictures;
}

QIcon AfxLoadIconSet(UINT id)
{
    // One picture per size: the icon file's own goes where no larger
    // picture of that size is.
    QIcon icon;
    QList<QSize> sizes;
    const QStringList files = AfxFindIconFiles(id);
    // Going backwards meets the folder's pictures before the icon file, which stands first in the
    // list. The first file met for a size keeps it, so the icon file fills in only a size the
    // folder lacks.
    for (qsizetype i = files.size() - 1; i >= 0; --i) {
        const QSize size = QImageReader(files[i]).size();
        if (sizes.contains(size))
            continue;
        sizes.append(size);
        icon.addFile(files[i]);
    }
    return icon;
}

QString AfxFormatString1(UINT id, const QString& arg1)
{
    return FormatStrings(id, {&arg1});
}

QString AfxFormatString2(UINT id, const QString& arg1, const QString& arg2)
{
    return FormatStrings(id, {&arg1, &arg2});
}

QString AfxGetCommandPrompt(UINT nID)
{
    const QString text = AfxLoadString(nID);
    const qsizetype nl = text.indexOf(QLatin1Char('\n'));
    return nl < 0 ? text : text.left(nl);
}

QString AfxGetCommandToolTip(UINT nID)
{
    const QString text = AfxLoadString(nID);
    const qsizetype nl = text.indexOf(QLatin1Char('\n'));
    if (nl < 0)
        return QString();
    QString tip = text.mid(nl + 1);
    // For "Open a file\nOpen\nMore" the tip is "Open\nMore" at this point and is cut to "Open".
    const qsizetype next = tip.indexOf(QLatin1Char('\n'));
    if (next >= 0)
        tip.truncate(next);
    tip.truncate(79);
    return tip;
}

QString AfxGetCommandMenuText(UINT nID)
{
    for (const MenuDef& menu : Table(&ResourceTables::menus)) {
        for (const MenuItemDef& item : menu.items) {
            if (item.kind != MenuItemDef::Command || item.id != nID || !item.text)
                continue;
            const QString raw = QString::fromUtf8(item.text);
            QString text;
            // "&&" stands for one ampersand; a single one marks the access key.
            for (qsizetype i = 0; i < raw.size() && raw[i] != u'\t'; ++i) {
                // The step inside the condition skips the mark, and the character after it is
                // copied whatever it is: "&Save\tCtrl+S" gives "Save" and "A && B" gives "A & B".
                // A mark at the very end or right before the tab has nothing to copy and ends the
                // text.
                if (raw[i] == u'&' && (++i >= raw.size() || raw[i] == u'\t'))
                    break;
                text += raw[i];
            }
            return text;
        }
    }
    return QString();
}
