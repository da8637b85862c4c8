#pragma once
// The document file type in the desktop's terms, for the current user only
// (under $XDG_DATA_HOME): a shared-mime-info package, the icons in the
// hicolor theme, a desktop entry that D-Bus can activate, its D-Bus service
// file, and an empty document among the file manager's templates. They are
// written all or not at all: a registration that cannot be completed leaves
// none of its files behind and what was there before in place; what failed
// is said in one line of the logging category zelvi.desktop. The desktop's
// databases are then rebuilt by its tools while the program goes on.
//
// The files' text is made in shellentrytext.*, the icons in shellicons.*;
// the files are written by CFileBatch and the tools run by CDesktopTools.

#include "platform/desktop/shellentrytext.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

class CShellRegistration
{
public:
    struct Params : CShellTypeNames
    {
        QList<QImage> appIcons; // any sizes; the largest fitting one is scaled
        QList<QImage> docIcons;
    };

    explicit CShellRegistration(Params params);

    // Writes (or rewrites) every entry; true when all of them were written.
    // The desktop's databases are rebuilt afterwards, without waiting for
    // them, where an entry changed or a database is older than our entry.
    // Where the system's data folders already register this very program
    // (an installed package), the user gets no copy that would hide them,
    // and a copy left for a program that is gone is removed.
    bool Register();
    // Removes what Register writes, and nothing of any other program; true
    // when nothing of it is left.
    bool Unregister();
    // What the last Unregister found and could not remove.
    const QStringList& LeftBehind() const { return m_leftBehind; }

    // Whether the last Register claimed the file name pattern for our type.
    bool ClaimedExtension() const { return m_bClaimedExtension; }

    // Whether a MIME type other than ourMimeType claims files named *<extension>.
    static bool OtherTypeClaims(const QString& extension, const QString& ourMimeType);
    // The desktop entry of this id that the system's data folders
    // (XDG_DATA_DIRS) give the desktop, if it starts this very program (the
    // same file, whatever the path); empty otherwise.
    QString SystemEntryPath() const;

    QString MimeType() const;
    QString MimePackagePath() const;
    QString DesktopEntryPath() const;
    QString DBusServicePath() const;
    QString AppIconPath(int size) const;
    QString DocIconPath(int size) const;
    // Empty when the user has no templates folder.
    QString TemplatePath() const;

private:
    // Why nothing can be registered; empty when all is in place.
    QString Refusal() const;
    static QString DataHome();
    // Removes the files Register writes (the template only if asked), naming
    // in m_leftBehind what stays; true when nothing of it is left.
    bool RemoveFiles(bool withTemplate);
    // The user's own copy, when the system registers the program: removed if
    // the program it names is gone.
    void RemoveStaleUserCopy(const QString& systemEntry);

    Params m_params;
    bool m_bClaimedExtension = false;
    QStringList m_leftBehind;
};
