#pragma once
// Files the program owns are replaced whole: the new content goes to a
// temporary file beside the old one, which then takes its name in one
// rename. A reader or a crash sees the old file or the new one, never a
// part; and a symbolic link at the name is itself replaced, never written
// through, so a link planted there cannot steer the write elsewhere.

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// newFileMode is used when nothing regular is there yet; a regular file that
// is replaced keeps its own mode. On failure nothing at path has changed and
// *pError (when given) says why.
bool AfxReplaceFile(const QString& path, const QByteArray& content, mode_t newFileMode,
                    QString* pError = nullptr);

// Renames a finished temporary file onto path in the same way, with the mode
// of what it replaces (or newFileMode); the temporary file is gone afterwards.
bool AfxRenameOnto(const QString& tempPath, const QString& path, mode_t newFileMode,
                   QString* pError = nullptr);
