#pragma once
// The application object: start-up, the event loop, the document
// templates and the application-wide commands.

#include "platform/desktop/commandlineinfo.h"
#include "platform/desktop/shellopenhandler.h"
#include "platform/window/winthread.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class CWnd;
class CDocTemplate;
class CDocument;
class CRecentFileList;
class CSettingsStore;
class CShellOpenServer;
class QFileDialog;

class CWinApp : public CWinThread, public IShellOpenHandler
{
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(const char* lpszAppName = nullptr);
    ~CWinApp() override;

    // Start-up and the run loop.
    virtual BOOL InitInstance();
    virtual int Run();
    virtual int ExitInstance();

    QString GetAppName() const override { return m_strAppName; }

    QString m_strAppName;
    QString m_strExeName;
    QString m_strRegistryKey;
    QString m_strProfileName;
    // What the desktop's launchers say of the program, in its desktop entry.
    QString m_strDesktopComment;
    QString m_strDesktopCategories;
    QString m_strDesktopKeywords;
    // The reverse-DNS domain of the program's desktop name ("org.example");
    // the executable's name is added to it. Without one the program neither
    // registers its file type nor serves open requests.
    QString m_strAppIdDomain;
    int m_nCmdShow = SW_SHOWNORMAL;
    QStringList m_arguments; // after the program name

    // What one run of the program sets up and comes to, from InitInstance
    // to the end: a new run starts from a fresh one, whole.
    struct RunState
    {
        std::vector<std::unique_ptr<CDocTemplate>> templates;
        std::unique_ptr<CSettingsStore> settings; // never null
        // Made by LoadStdProfileSettings; null before it or with no room.
        std::unique_ptr<CRecentFileList> recentFiles;
        // The number "PreviewPages" of the section "Settings".
        int previewPages = 0;
        std::unique_ptr<CShellOpenServer> shellOpenServer;
        // The show state set aside by "/dde" for the first open request; -1 when none.
        int ddeCmdShow = -1;
        // Set by the unregister command: nothing is written back at exit.
        bool unregistered = false;
        // What the process returns at the end: non-zero once a step of the
        // command line has failed, so that scripts and launchers can tell.
        int exitStatus = 0;
        // Started by the shell ("/dde", "/Embedding", "/Automation"): a print
        // request with no open request before it ends the program.
        bool startedByShell = false;
        bool shellOpenSeen = false;
        // Started with "/dde" while another process serves the bus name:
        // there is nothing to do, and the settings are left to that one.
        bool shellNameElsewhere = false;

        RunState();
        RunState(RunState&&) noexcept;
        RunState& operator=(RunState&&) noexcept;
        ~RunState();
    };
    const RunState& GetRunState() const { return m_run; }

    void AddDocTemplate(CDocTemplate* pTemplate);
    std::vector<CDocTemplate*> GetDocTemplates() const;
    virtual CDocument* OpenDocumentFile(const QString& path);

    void SetRegistryKey(const char* lpszRegistryKey);
    // Reads the recent-file list with room for nMaxMRU paths, and PreviewPages.
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    void Enable3dControlsStatic() {}
    void EnableShellOpen();
    void RegisterShellFileTypes(BOOL bCompat = FALSE);
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);
    // Puts the path first in the recent-file list and stores the list when
    // that changed it.
    virtual void AddToRecentFileList(const QString& path);
    // Writes the recent-file list (and PreviewPages when not 0) back, unless
    // the settings were deleted meanwhile.
    void SaveStdProfileSettings();
    // Removes the file type and the settings (the unregister command); what
    // could not be removed is added to pLeftBehind.
    virtual BOOL Unregister(QStringList* pLeftBehind = nullptr);
    virtual BOOL OnOpenRecentFile(UINT nID);

    // The per-user settings; usable once SetRegistryKey has run.
    CSettingsStore& GetSettingsStore() { return *m_run.settings; }
    CRecentFileList* GetRecentFileList() const { return m_run.recentFiles.get(); }
    int GetPreviewPages() const { return m_run.previewPages; }
    // The desktop's name for this program, m_strAppIdDomain and the
    // executable's name: the D-Bus name, the desktop entry and the icons are
    // called so. Empty without a domain.
    QString GetAppId() const;
    CShellOpenServer* GetShellOpenServer() const { return m_run.shellOpenServer.get(); }

    // Shell open requests (see EnableShellOpen).
    bool IsMainWindowEnabled() override;
    void OnShellOpen(const std::vector<CShellOpenName>& names, const QByteArray& token) override;
    // One file of this machine, with no token.
    void OnShellOpen(const QString& path) { OnShellOpen({{path, CFileUri::Local}}, QByteArray()); }
    void OnShellPrint(const QString& path) override;
    void OnActivate(const QByteArray& token = QByteArray()) override;
    // Whether a path from a shell request can be opened at all: a full path
    // within the system's limits. Otherwise says why and gives FALSE.
    BOOL CheckShellPath(const QString& path);

    // The Open or Save As dialog for a template's files. fileName brings the
    // proposal and takes the choice; FALSE when the user cancelled.
    BOOL DoPromptFileName(QString& fileName, UINT nIDSTitle, BOOL bOpenFileDialog,
                          CDocTemplate* pTemplate);
    // When set, runs instead of the dialog's exec() (a scripted session):
    // returns the dialog's result and leaves the choice in the dialog
    // (selectFile) or in chosen.
    static std::function<int(QFileDialog& dialog, QString& chosen)> s_fileDialogRunner;

    // Closes every document, destroys the main window and starts a fresh
    // run state, so that the next InitInstance starts afresh.
    void ResetInstance();

    void OnFileNew();
    void OnFileOpen();
    void OnAppExit();
    void CloseAllDocuments(BOOL bEndSession);
    BOOL SaveAllModified();

protected:
    RunState m_run;

    DECLARE_MESSAGE_MAP()

private:
    // Shows and raises the main window for a request, with the desktop's token.
    void RaiseForRequest(CWnd* mainWnd, int nCmdShow, const QByteArray& token);
};

CWinApp* AfxGetApp();

// What the framework does before InitInstance: the application name (from
// AFX_IDS_APP_TITLE when none was given), the executable name and the
// arguments. arguments: the whole command line, program name first.
void AfxWinInit(CWinApp* pApp, const QStringList& arguments);

// Whether the system could take path as a file name at all: one longer than
// PATH_MAX, or with a component longer than NAME_MAX, cannot name a file.
bool AfxIsPathWithinLimits(const QString& path);

// The file name of a path without its folder, as the system shows it.
QString AfxGetFileTitle(const QString& path);
