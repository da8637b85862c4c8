#pragma once
// The document file type in the desktop's terms, for the current user only
// (under $XDG_DATA_HOME): a shared-mime-info package, the icons in the
// hicolor theme, a desktop entry that D-Bus can activate, its D-Bus service
// file, and an empty document among the file manager's templates. They are
// written all or not at all: a registration that cannot be completed leaves
// none of its files behind and what was there before in place; what failed
// is said in one line of the logging category zelvi.desktop.

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class CShellRegistration
{
public:
    struct Params
    {
        QString appId;          // reverse-DNS; names the desktop entry, the D-Bus service, the icon
        QString appName;        // Name= of the desktop entry
        QString comment;        // Comment= of the desktop entry; none when empty
        QString categories;     // Categories= of the desktop entry ("Graphics;"); none when empty
        QString
            keywords; // Keywords= of the desktop entry, for the launcher's search; none when empty
        QString windowClass;    // StartupWMClass=: the X11 class of the windows; none when empty
        QString programPath;    // absolute path of the executable
        QString docTypeId;      // "Zelvi.Document"
        QString docTypeName;    // "Zelvi Document"
        QString extension;      // ".zlv"
        QList<QImage> appIcons; // any sizes; the largest fitting one is scaled
        QList<QImage> docIcons;
    };

    explicit CShellRegistration(Params params);

    // Writes (or rewrites) every entry; true when all of them were written.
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

    // "<domain>." plus the executable's base name with a capital first
    // letter, reduced to the characters a D-Bus name allows; a long one is
    // cut and ends in a hash of the whole name, so that the id stays a bus
    // name and "<id>.desktop" a file name.
    static QString AppIdForExecutable(const QString& domain, const QString& programPath);
    static bool IsValidAppId(const QString& appId);
    // "Zelvi.Document" -> "application/x-zelvi-document".
    static QString MimeTypeForDocType(const QString& docTypeId);
    // Whether a MIME type other than ourMimeType claims files named *<extension>.
    static bool OtherTypeClaims(const QString& extension, const QString& ourMimeType);
    // Every picture of an icon file (an .ico holds several sizes).
    static QList<QImage> LoadIconImages(const QString& fileName);
    // The user's templates folder from user-dirs.dirs; empty when none is set.
    static QString TemplatesDir();

    // Argument quoting of a desktop entry's Exec key and of a D-Bus
    // service's Exec key (both before string escaping); empty when the text
    // cannot be given.
    static QString DesktopExecArgument(const QString& arg);
    static QString DBusExecArgument(const QString& arg);
    // Why no Exec line can name programPath; empty when one can.
    static QString ExecRefusal(const QString& programPath);
    // The whole values of the Exec keys, escaped: the desktop entry's ends
    // in " %f", the service's in " /dde". Empty when ExecRefusal says why.
    static QString DesktopExecLine(const QString& programPath);
    static QString DBusExecLine(const QString& programPath);
    // The program a desktop entry starts: the first argument of the Exec key
    // of its [Desktop Entry] group (after "env" and its settings), looked up
    // on PATH when it is a bare name. Empty when the text names none.
    static QString DesktopEntryProgram(const QByteArray& entryText);
    // The desktop entry of this id that the system's data folders
    // (XDG_DATA_DIRS) give the desktop, if it starts this very program (the
    // same file, whatever the path); empty otherwise.
    QString SystemEntryPath() const;

    QString MimeType() const;
    QString MimeIconName() const;
    QString MimePackagePath() const;
    QString DesktopEntryPath() const;
    QString DBusServicePath() const;
    QString AppIconPath(int size) const;
    QString DocIconPath(int size) const;
    // Empty when the user has no templates folder.
    QString TemplatePath() const;

    QByteArray MimePackageText(bool withGlob) const;
    QByteArray DesktopEntryText() const;
    QByteArray DBusServiceText() const;

    static const QList<int>& IconSizes();

private:
    // Why nothing can be registered; empty when all is in place.
    QString Refusal() const;
    // The icon files to write for these pictures: path and PNG bytes.
    QList<std::pair<QString, QByteArray>> IconFiles(const QList<QImage>& images,
                                                    bool appIcon) const;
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
