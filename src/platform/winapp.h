#pragma once
// The application object: start-up, the event loop, the document
// templates and the application-wide commands.

#include "platform/cmdtarget.h"
#include "platform/commandlineinfo.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class CWnd;
class CDocTemplate;
class CDocument;
class CRecentFileList;
class QFileDialog;

class CWinApp : public CCmdTarget
{
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(const char* lpszAppName = nullptr);
    ~CWinApp() override;

    // Start-up and the run loop.
    virtual BOOL InitInstance();
    virtual int Run();
    virtual int ExitInstance();
    virtual BOOL OnIdle(long lCount);

    CWnd* m_pMainWnd = nullptr;
    QString m_pszAppName;
    QString m_pszExeName;
    QString m_pszRegistryKey;
    QString m_pszProfileName;
    int m_nCmdShow = SW_SHOWNORMAL;
    QStringList m_arguments; // after the program name
    // The show state set aside by "/dde" for the first open request; -1 when none.
    int m_nDDECmdShow = -1;
    // Set by the unregister command: nothing is written back at exit.
    bool m_bUnregistered = false;

    void AddDocTemplate(CDocTemplate* pTemplate);
    const std::vector<CDocTemplate*>& GetDocTemplates() const { return m_templates; }
    virtual CDocument* OpenDocumentFile(const QString& path);

    void SetRegistryKey(const char* lpszRegistryKey);
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    void Enable3dControlsStatic() {}
    void EnableShellOpen();
    void RegisterShellFileTypes(BOOL bCompat = FALSE);
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);
    virtual void AddToRecentFileList(const QString& path);
    // Removes the file type and the settings (the unregister command).
    virtual BOOL Unregister();
    virtual BOOL OnOpenRecentFile(UINT nID);

    // The Open or Save As dialog for a template's files. fileName brings the
    // proposal and takes the choice; FALSE when the user cancelled.
    BOOL DoPromptFileName(QString& fileName, UINT nIDSTitle, BOOL bOpenFileDialog,
                          CDocTemplate* pTemplate);
    // Test support: runs instead of the dialog's exec(); returns the dialog's
    // result and leaves the choice in the dialog (selectFile) or in chosen.
    static std::function<int(QFileDialog& dialog, QString& chosen)> s_fileDialogHookForTesting;

    // Test support: closes every document, destroys the main window and
    // drops the templates, so that the next InitInstance starts afresh.
    void ResetForTesting();

    void OnFileNew();
    void OnFileOpen();
    void OnAppExit();
    void CloseAllDocuments(BOOL bEndSession);
    BOOL SaveAllModified();

protected:
    std::vector<CDocTemplate*> m_templates; // owned

    DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();

// What the framework does before InitInstance: the application name (from
// AFX_IDS_APP_TITLE when none was given), the executable name and the
// arguments. arguments: the whole command line, program name first.
void AfxWinInit(CWinApp* pApp, const QStringList& arguments);

// The file name of a path without its folder, as the system shows it.
QString AfxGetFileTitle(const QString& path);
