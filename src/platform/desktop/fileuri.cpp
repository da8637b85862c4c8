#include "platform/desktop/fileuri.h"

#include "platform/desktop/nativepath.h"

#include <QSysInfo>
#include <QUrl>

CFileUri::Kind CFileUri::Parse(const QString& uri, QString* path)
{
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return Invalid;
    if (url.scheme() != QLatin1String("file"))
        return OtherScheme;
    // A file URI has neither; one that does was not made from a file name,
    // and cutting them off could name another file.
    if (url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty() || url.port() != -1)
        return Invalid;
    if (!IsThisHost(url.host()))
        return OtherHost;
    // An escaped '/' would join two names into a path; an escaped NUL would
    // cut the name short.
    const QString encoded = url.path(QUrl::FullyEncoded);
    if (encoded.contains(QLatin1String("%2F"), Qt::CaseInsensitive))
        return Invalid;
    const QByteArray bytes = QByteArray::fromPercentEncoding(encoded.toLatin1());
    if (!bytes.startsWith('/') || bytes.contains('\0'))
        return Invalid;
    if (path)
        *path = CNativePath::FromNative(bytes);
    return Local;
}

bool CFileUri::IsThisHost(const QString& host)
{
    if (host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QString self = QSysInfo::machineHostName();
    return !self.isEmpty() && host.compare(self, Qt::CaseInsensitive) == 0;
}
