/*
 * Builds document windows from runtime classes and tracks the documents made.
 * CMultiDocTemplate::OpenDocumentFile creates the document, then its frame, which gets the view
 * class through a creation context, and only then loads or initialises the data. CreateNewDocument
 * registers through the virtual AddDocument, which sets the list entry and the back pointer
 * together; the document's destructor undoes both through RemoveDocument.
 */
#pragma once
// Document templates: which document, frame and view classes make up a
// document window, and the document string that names them.

#include "platform/core/cmdtarget.h"

#include <QString>
#include <vector>

class CDocument;
class CFrameWnd;

class CDocTemplate : public CCmdTarget
{
    DECLARE_DYNAMIC(CDocTemplate)
public:
    enum DocStringIndex {
        windowTitle,
        docName,
        fileNewName,
        filterName,
        filterExt,
        regFileTypeId,
        regFileTypeName
    };
    enum Confidence {
        noAttempt,
        maybeAttemptForeign,
        maybeAttemptNative,
        yesAttemptForeign,
        yesAttemptNative,
        yesAlreadyOpen
    };

    ~CDocTemplate() override;

    // The index counts newline-separated fields from 0, so filterExt (4) reads the fifth. A
    // missing field still returns TRUE, so test the text.
    BOOL GetDocString(QString& rString, DocStringIndex index) const;
    UINT GetResourceID() const { return m_nIDResource; }

    virtual CDocument* CreateNewDocument();
    virtual CFrameWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther);
    virtual void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE);
    virtual CDocument* OpenDocumentFile(const QString& path, BOOL bMakeVisible = TRUE) = 0;
    virtual void SetDefaultTitle(CDocument* pDocument) = 0;
    virtual Confidence MatchDocType(const QString& path, CDocument*& rpDocMatch);
    virtual void AddDocument(CDocument* pDoc);
    virtual void RemoveDocument(CDocument* pDoc);
    virtual std::vector<CDocument*> GetDocuments() const = 0;
    virtual void CloseAllDocuments(BOOL bEndSession);

protected:
    CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                 const CRuntimeClass* pViewClass);

    UINT m_nIDResource;
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;
    QString m_strDocStrings;
};

class CMultiDocTemplate : public CDocTemplate
{
    DECLARE_DYNAMIC(CMultiDocTemplate)
public:
    CMultiDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                      const CRuntimeClass* pFrameClass, const CRuntimeClass* pViewClass);
    ~CMultiDocTemplate() override;

    CDocument* OpenDocumentFile(const QString& path, BOOL bMakeVisible = TRUE) override;
    void SetDefaultTitle(CDocument* pDocument) override;
    void AddDocument(CDocument* pDoc) override;
    void RemoveDocument(CDocument* pDoc) override;
    std::vector<CDocument*> GetDocuments() const override { return m_docList; }

    // The next title uses this count plus one. It rises only after OnNewDocument succeeds, so a
    // failed attempt leaves its number free.
    UINT m_nUntitledCount = 0;

protected:
    // Undoes a half-made document window: the frame, then the document.
    void DestroyFrameAndDocument(CFrameWnd* pFrame, CDocument* pDoc);

    // The destructor deletes what is left here, clearing each m_pDocTemplate first so that
    // ~CDocument does not call back into the list.
    std::vector<CDocument*> m_docList;
};
