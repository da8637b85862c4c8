#pragma once
// File URIs as the desktop sends them (org.freedesktop.Application.Open,
// drag and drop). Only files of this machine are opened: "file:" with no
// host, "localhost" or this machine's own name. The path is taken from its
// percent-encoded bytes, so a name that is no UTF-8 keeps them (see
// CNativePath) instead of becoming U+FFFD and naming another file.

#include <QString>

class CFileUri
{
public:
    enum Kind {
        Local,       // path names a file of this machine
        OtherHost,   // a file URI of another machine
        OtherScheme, // not a file URI at all (smb:, https:, ...)
        Invalid,     // no well-formed URI of a file: no absolute path, a NUL, a query
    };

    // What uri names; path takes the file's name when it is Local.
    static Kind Parse(const QString& uri, QString* path);
    // Whether host names this machine.
    static bool IsThisHost(const QString& host);
};
