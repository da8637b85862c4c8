#pragma once
// Files the program owns are replaced whole: the new content goes to a
// temporary file beside the old one, which then takes its name in one
// rename. A reader or a crash sees the old file or the new one, never a
// part; and a symbolic link at the name is itself replaced, never written
// through, so a link planted there cannot steer the write elsewhere.

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// The new file gets newFileMode, or the mode of the regular file it replaces
// where that is stricter: never a looser one, whatever the umask. On failure
// nothing at path has changed and *pError (when given) says why.
bool AfxReplaceFile(const QString& path, const QByteArray& content, mode_t newFileMode,
                    QString* pError = nullptr);

// Renames a finished temporary file onto path in the same way, with the mode
// as above; the temporary file is gone afterwards.
bool AfxRenameOnto(const QString& tempPath, const QString& path, mode_t newFileMode,
                   QString* pError = nullptr);

// Whether path is a regular file (not a link) with no permission beyond mode:
// a file that is already as the program would write it can stay.
bool AfxHasModeAtMost(const QString& path, mode_t mode);
