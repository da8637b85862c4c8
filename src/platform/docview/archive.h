#pragma once
// An archive: the stream a document serializes itself through. It adds no
// header or trailer of its own, so a document that writes nothing leaves an
// empty file.

#include "platform/core/windefs.h"

class QFile;
class CDocument;

class CArchive
{
public:
    enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2 };

    CArchive(QFile* pFile, UINT nMode);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }

    // Hands what was stored to the file; the file itself stays open.
    void Flush();
    void Close();

    CDocument* m_pDocument = nullptr;

private:
    QFile* m_pFile;
    UINT m_nMode;
    bool m_bClosed = false;
};
