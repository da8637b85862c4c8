#pragma once
// File names are bytes; QString holds text. A name that is no valid UTF-8
// would lose its bytes in Qt's own conversions (they become U+FFFD, which
// names a different file), so names travel as QStrings in which each byte
// that is not part of a UTF-8 sequence is kept as one lone surrogate,
// U+DC80 to U+DCFF. Such a name must reach the system through ToNative
// only, never through QFile or QFileInfo, which would encode it lossily.

#include <QByteArray>
#include <QString>

class CNativePath
{
public:
    // The bytes as a name; valid UTF-8 reads as QString::fromUtf8 would,
    // except that a leading byte-order mark stays part of the name.
    static QString FromNative(const QByteArray& bytes);
    // The bytes the name stands for; empty when no file can be so named
    // (a NUL, or a lone surrogate FromNative never makes).
    static QByteArray ToNative(const QString& name);
    // Whether the name holds bytes kept by FromNative.
    static bool HasRawBytes(const QString& name);
    // The name for people to read: kept bytes show as U+FFFD.
    static QString Display(const QString& name);

    // The absolute, cleaned name; a relative one is taken from the working
    // folder, read as bytes.
    static QString Absolute(const QString& name);
    // The file the name leads to once links and ".." are resolved; empty
    // when it does not exist.
    static QString Canonical(const QString& name);
    // What lstat/stat say of the name; false when it cannot be looked at.
    static bool IsSymLink(const QString& name);
    static bool IsFile(const QString& name);
    static bool IsDir(const QString& name);
    static bool Exists(const QString& name);

    // The running program's own file, as the kernel names it.
    static QString ProgramPath();
};
