#include "app/zelvidoc.h"

#include "view/zelviview.h"

IMPLEMENT_DYNCREATE(CZelviDoc, CDocument)

BEGIN_MESSAGE_MAP(CZelviDoc, CDocument)
END_MESSAGE_MAP()

CZelviDoc::CZelviDoc() = default;

CZelviDoc::~CZelviDoc() = default;

BOOL CZelviDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    return TRUE;
}

// A document file holds nothing, in either direction.
void CZelviDoc::Serialize(CArchive&) {}

void CZelviDoc::OnCloseDocument()
{
    // The views hear of it while their windows still exist.
    UpdateAllViews(nullptr, HINT_DOC_CLOSING, nullptr);
    CDocument::OnCloseDocument();
}
