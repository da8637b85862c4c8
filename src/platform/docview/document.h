#pragma once
// A document: the data behind one or more views.
// The document/view protocol ties the pieces of this folder both ways: a
// document knows its template, frames and views, the template and the
// application make and find documents. Those ties are the protocol itself
// and stay here. A view (in window/) knows its document only as its
// CViewOwner: it leaves it when it goes and hands it unhandled commands.

#include "platform/core/cmdtarget.h"
#include "platform/present/viewowner.h"

#include <QString>
#include <vector>

class CView;
class CDocTemplate;
class CArchive;

class CFrameWnd;

// The frame window a view lives in, or null.
CFrameWnd* AfxGetViewFrame(const CView* view);

class CDocument : public CCmdTarget, public CViewOwner
{
    DECLARE_DYNAMIC(CDocument)
public:
    ~CDocument() override;

    const QString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const QString& title);
    const QString& GetPathName() const { return m_strPathName; }
    virtual void SetPathName(const QString& path, BOOL bAddToMRU = TRUE);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    BOOL IsModified() const { return m_bModified; }
    void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

    // Views
    void AddView(CView* view) override;
    void RemoveView(CView* view) override;
    const std::vector<CView*>& GetViews() const { return m_viewList; }
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra) override;
    void UpdateAllViews(CView* pSender, LPARAM lHint = 0, CObject* pHint = nullptr);
    // Numbers the visible child frames of the views from 1 when there is more
    // than one (m_nWindow; 0 for a single one) and updates their titles.
    // Called when the view list or the title changes, after a frame is shown,
    // and on idle, when frames may have been hidden or shown.
    void UpdateFrameCounts();

    // Life cycle
    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(const QString& path);
    virtual BOOL OnSaveDocument(const QString& path);
    virtual void OnCloseDocument();
    virtual void DeleteContents() {}
    virtual void Serialize(CArchive& ar);
    virtual BOOL SaveModified();
    virtual void OnChangedViewList();
    virtual BOOL CanCloseFrame(class CFrameWnd* frame);
    virtual void PreCloseFrame(class CFrameWnd* frame);

    // Saving
    virtual BOOL DoSave(const QString& path, BOOL bReplace = TRUE);
    virtual BOOL DoFileSave();

    BOOL m_bAutoDelete = TRUE;
    CDocTemplate* m_pDocTemplate = nullptr;
    bool m_bEmbedded = false;

protected:
    CDocument();
    void OnFileClose();
    void OnFileSave();
    void OnFileSaveAs();

    QString m_strTitle;
    QString m_strPathName;
    BOOL m_bModified = FALSE;
    std::vector<CView*> m_viewList;

    DECLARE_MESSAGE_MAP()
};
