#pragma once
// Files written all or not at all: every new content first goes to a
// temporary file beside its target, and only when all of them are on disk
// do they take their names. A file whose content is the same is left as it
// is, so that a run with everything in place touches nothing. A link at a
// name is not ours: it is replaced, never written through. If a rename
// fails, the files renamed before it get back what they held (or go, if
// they are new), and folders made for them go too.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

class CFileBatch
{
public:
    CFileBatch() = default;
    CFileBatch(const CFileBatch&) = delete;
    CFileBatch& operator=(const CFileBatch&) = delete;
    // What was not committed is taken back.
    ~CFileBatch();

    // The content path is to have once the batch is committed (mode 0644).
    void Add(const QString& path, const QByteArray& content);
    // Whether committing changes the file at path.
    bool Changes(const QString& path) const;
    // Writes every temporary file, then renames them all; false (with one
    // line on zelvi.desktop naming what failed) when they could not all be
    // written, and then nothing of the batch is left.
    bool Commit();

private:
    struct Entry
    {
        QString path;
        QByteArray content;
        QByteArray temp; // native name of the temporary file while there is one
        bool existed = false;
        bool isLink = false;
        QByteArray oldContent;
        QByteArray oldLink;
        mode_t oldMode = 0644;
        bool renamed = false;
    };

    bool MakeFolder(const QString& folder);
    bool WriteTemporary(Entry& entry);
    bool Fail();
    // Takes back what this run wrote: temporaries, renamed files (their old
    // content returns), and the folders made for them.
    void Discard();

    QList<Entry> m_entries;
    QStringList m_madeFolders; // deepest first
    QString m_error;
};
