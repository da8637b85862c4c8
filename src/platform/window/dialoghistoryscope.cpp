#include "platform/window/dialoghistoryscope.h"

#include <QFileInfo>
#include <QSettings>

namespace {

// A folder that can never exist (its parent is a device), so reads find
// nothing and writes fail without creating anything.
const char kNowhere[] = "/dev/null";

// Where user settings go now: QSettings has no getter, so a settings object
// that is never written says it by its file name, <folder>/o/a.conf.
QString CurrentUserPath(QSettings::Format format)
{
    const QSettings probe(format, QSettings::UserScope, QStringLiteral("o"), QStringLiteral("a"));
    return QFileInfo(QFileInfo(probe.fileName()).absolutePath()).absolutePath();
}

constexpr QSettings::Format kFormats[] = {QSettings::NativeFormat, QSettings::IniFormat};

} // namespace

int DialogHistoryScope::s_nDepth = 0;
QString DialogHistoryScope::s_strSavedPaths[2];

DialogHistoryScope::DialogHistoryScope()
{
    if (s_nDepth++ > 0)
        return;
    for (int i = 0; i < 2; ++i) {
        s_strSavedPaths[i] = CurrentUserPath(kFormats[i]);
        QSettings::setPath(kFormats[i], QSettings::UserScope, QString::fromLatin1(kNowhere));
    }
}

DialogHistoryScope::~DialogHistoryScope()
{
    if (--s_nDepth > 0)
        return;
    for (int i = 0; i < 2; ++i)
        QSettings::setPath(kFormats[i], QSettings::UserScope, s_strSavedPaths[i]);
}
