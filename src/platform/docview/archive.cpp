/*
 * A storing archive flushes its file on Close, or else on destruction unless bNoFlushOnDelete is
 * set; a loading one never does.
 */
#include "platform/docview/archive.h"

#include <QFile>

CArchive::CArchive(QFile* pFile, UINT nMode) : m_pFile(pFile), m_nMode(nMode) {}

CArchive::~CArchive()
{
    if (!m_bClosed && !(m_nMode & bNoFlushOnDelete))
        Flush();
}

void CArchive::Flush()
{
    if (m_pFile && IsStoring())
        m_pFile->flush();
}

void CArchive::Close()
{
    if (m_bClosed)
        return;
    Flush();
    m_bClosed = true;
}
