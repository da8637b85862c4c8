#pragma once
// The user's folders as the XDG base directory rules give them: the home
// folder ($HOME, else the password database), the configuration and data
// folders ($XDG_CONFIG_HOME, $XDG_DATA_HOME when they are absolute paths,
// else below the home). Folders the program makes get their modes whatever
// the umask, and the home folder itself is never made. The templates
// folder is the one the user's user-dirs.dirs names.

#include <QString>

class CUserFolders
{
public:
    // Brings the process environment in line with the rules, before Qt or a
    // helper program reads it: a relative XDG_CONFIG_HOME or XDG_DATA_HOME
    // goes, and HOME is set from the password database when it is not set.
    // Each such change, and a home folder that does not exist, is one line
    // on zelvi.desktop.
    static void Settle();

    static QString Home();
    static QString ConfigHome();
    static QString DataHome();

    // Makes folder and the folders above it that are missing: 0700 for a
    // base folder (configuration or data) and those above it, 0755 below.
    // Fails, making nothing, where the home folder itself would be made.
    static bool MakeFolders(const QString& folder, QString* pError = nullptr);

    // The user's templates folder from user-dirs.dirs; empty when none is set.
    static QString TemplatesDir();
};
