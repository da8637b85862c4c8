#include "platform/docview/doctemplate.h"

#include "platform/desktop/nativepath.h"
#include "platform/docview/document.h"
#include "platform/docview/framewnd.h"
#include "platform/docview/winapp.h"
#include "platform/resources/resources.h"
#include "platform/window/messagebox.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

namespace {

// Two spellings of one file compare equal once links and ".." are gone.
QString CanonicalPath(const QString& path)
{
    const QString canonical = CNativePath::Canonical(path);
    return canonical.isEmpty() ? CNativePath::Absolute(path) : canonical;
}

} // namespace

CDocTemplate::CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                           const CRuntimeClass* pFrameClass, const CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass),
      m_pViewClass(pViewClass)
{
    m_strDocStrings = AfxLoadString(nIDResource);
}

CDocTemplate::~CDocTemplate() = default;

BOOL CDocTemplate::GetDocString(QString& rString, DocStringIndex index) const
{
    // Fields are separated by newlines; missing trailing fields are empty.
    const QStringList fields = m_strDocStrings.split(u'\n');
    rString = int(index) < fields.size() ? fields.at(int(index)) : QString();
    return TRUE;
}

CDocument* CDocTemplate::CreateNewDocument()
{
    if (!m_pDocClass)
        return nullptr;
    CObject* object = m_pDocClass->CreateObject();
    auto* doc = DYNAMIC_DOWNCAST(CDocument, object);
    if (!doc) {
        delete object;
        return nullptr;
    }
    AddDocument(doc);
    return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther)
{
    if (!m_pFrameClass)
        return nullptr;
    CCreateContext context;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewDocTemplate = this;
    context.m_pLastView = nullptr;
    context.m_pCurrentFrame = pOther;

    CObject* object = m_pFrameClass->CreateObject();
    auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, object);
    if (!frame) {
        delete object;
        return nullptr;
    }
    if (!frame->LoadFrame(m_nIDResource,
                          WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                          AfxGetMainWnd(), &context)) {
        // A frame that fails to load has already deleted itself.
        return nullptr;
    }
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible)
{
    if (pFrame)
        pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

CDocTemplate::Confidence CDocTemplate::MatchDocType(const QString& path, CDocument*& rpDocMatch)
{
    rpDocMatch = nullptr;
    const QString wanted = CanonicalPath(path);
    for (CDocument* doc : GetDocuments()) {
        if (!doc->GetPathName().isEmpty() && CanonicalPath(doc->GetPathName()) == wanted) {
            rpDocMatch = doc;
            return yesAlreadyOpen;
        }
    }
    QString ext;
    GetDocString(ext, filterExt);
    if (!ext.isEmpty() && path.endsWith(ext, Qt::CaseInsensitive))
        return yesAttemptNative;
    // Any file opens as one of ours.
    return yesAttemptForeign;
}

void CDocTemplate::AddDocument(CDocument* pDoc)
{
    if (pDoc)
        pDoc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* pDoc)
{
    if (pDoc && pDoc->m_pDocTemplate == this)
        pDoc->m_pDocTemplate = nullptr;
}

void CDocTemplate::CloseAllDocuments(BOOL)
{
    // Closing deletes the document and takes it out of the list.
    for (std::vector<CDocument*> docs = GetDocuments(); !docs.empty(); docs = GetDocuments()) {
        CDocument* doc = docs.front();
        doc->OnCloseDocument();
        const std::vector<CDocument*> after = GetDocuments();
        if (std::find(after.begin(), after.end(), doc) != after.end())
            break; // a document that would not close must not loop forever
    }
}

CMultiDocTemplate::CMultiDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                                     const CRuntimeClass* pFrameClass,
                                     const CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass)
{
}

CMultiDocTemplate::~CMultiDocTemplate()
{
    // Documents still open when the application ends go with their template.
    while (!m_docList.empty()) {
        CDocument* doc = m_docList.front();
        m_docList.erase(m_docList.begin());
        doc->m_pDocTemplate = nullptr;
        delete doc;
    }
}

void CMultiDocTemplate::AddDocument(CDocument* pDoc)
{
    if (!pDoc)
        return;
    CDocTemplate::AddDocument(pDoc);
    m_docList.push_back(pDoc);
}

void CMultiDocTemplate::RemoveDocument(CDocument* pDoc)
{
    CDocTemplate::RemoveDocument(pDoc);
    m_docList.erase(std::remove(m_docList.begin(), m_docList.end(), pDoc), m_docList.end());
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* pDocument)
{
    QString title;
    GetDocString(title, docName);
    if (title.isEmpty())
        title = AfxLoadString(AFX_IDS_UNTITLED);
    // Numbers are not given back when a document closes.
    title += QString::number(m_nUntitledCount + 1);
    pDocument->SetTitle(title);
}

CDocument* CMultiDocTemplate::OpenDocumentFile(const QString& path, BOOL bMakeVisible)
{
    CDocument* doc = CreateNewDocument();
    if (!doc) {
        AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
        return nullptr;
    }

    // The document must survive a frame that fails half-way.
    const BOOL autoDelete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = FALSE;
    CFrameWnd* frame = CreateNewFrame(doc, nullptr);
    doc->m_bAutoDelete = autoDelete;
    if (!frame) {
        AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
        // It never had a window, so there is nothing to close.
        delete doc;
        return nullptr;
    }

    if (path.isEmpty()) {
        SetDefaultTitle(doc);
        if (!bMakeVisible)
            doc->m_bEmbedded = true;
        if (!doc->OnNewDocument()) {
            // Losing its last view closes the document too.
            DestroyFrameAndDocument(frame, doc);
            return nullptr;
        }
        ++m_nUntitledCount;
    } else {
        if (!doc->OnOpenDocument(path)) {
            // The window goes first; its document follows with its last view.
            DestroyFrameAndDocument(frame, doc);
            return nullptr;
        }
        doc->SetPathName(path);
    }

    InitialUpdateFrame(frame, doc, bMakeVisible);
    return doc;
}

void CMultiDocTemplate::DestroyFrameAndDocument(CFrameWnd* pFrame, CDocument* pDoc)
{
    pFrame->DestroyWindow();
    // A frame that never got a view leaves the document to us.
    if (std::find(m_docList.begin(), m_docList.end(), pDoc) != m_docList.end() &&
        pDoc->GetViews().empty())
        pDoc->OnCloseDocument();
}
