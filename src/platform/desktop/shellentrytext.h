#pragma once
// The text of the files that register the document type with the desktop
// (the shared-mime-info package, the desktop entry, the D-Bus service
// file) and the names, quoting and escaping their formats ask for. Each is
// a function of its arguments alone and writes nothing; only
// DesktopEntryProgram looks at the disk, for a bare program name on PATH.

#include <QByteArray>
#include <QString>

// What the desktop is told about the program and its document type.
struct CShellTypeNames
{
    QString appId;      // reverse-DNS; names the desktop entry, the D-Bus service, the icon
    QString appName;    // Name= of the desktop entry
    QString comment;    // Comment= of the desktop entry; none when empty
    QString categories; // Categories= of the desktop entry ("Graphics;"); none when empty
    QString keywords; // Keywords= of the desktop entry, for the launcher's search; none when empty
    QString windowClass; // StartupWMClass=: the X11 class of the windows; none when empty
    QString programPath; // absolute path of the executable
    QString docTypeId;   // "Zelvi.Document"
    QString docTypeName; // "Zelvi Document"
    QString extension;   // ".zlv"
};

class CShellEntryText
{
public:
    // Starts a program named by its full path, whatever the path holds.
    static constexpr const char* kEnvProgram = "/usr/bin/env";

    // "<domain>." plus the executable's base name with a capital first
    // letter, reduced to the characters a D-Bus name allows; a long one is
    // cut and ends in a hash of the whole name, so that the id stays a bus
    // name and "<id>.desktop" a file name.
    static QString AppIdForExecutable(const QString& domain, const QString& programPath);
    static bool IsValidAppId(const QString& appId);
    // "Zelvi.Document" -> "application/x-zelvi-document".
    static QString MimeTypeForDocType(const QString& docTypeId);
    // The icon name of a MIME type: "application/x-a" -> "application-x-a".
    static QString MimeIconName(const QString& mimeType);

    // Value escaping of the desktop entry format for string values.
    static QString EscapeDesktopString(const QString& text);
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

    // The shared-mime-info package of the document type; withGlob claims
    // the file name pattern "*<extension>" for it.
    static QByteArray MimePackage(const CShellTypeNames& names, bool withGlob);
    static QByteArray DesktopEntry(const CShellTypeNames& names);
    static QByteArray DBusService(const CShellTypeNames& names);
};
