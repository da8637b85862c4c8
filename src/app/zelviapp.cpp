#include "app/zelviapp.h"

#include "app/aboutdialog.h"
#include "app/zelvidoc.h"
#include "frames/childframe.h"
#include "frames/mainframe.h"
#include "platform/docview/doctemplate.h"
#include "res/resource.h"
#include "view/zelviview.h"

BEGIN_MESSAGE_MAP(CZelviApp, CWinApp)
ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
ON_COMMAND(ID_FILE_OPEN, CWinApp::OnFileOpen)
END_MESSAGE_MAP()

CZelviApp::CZelviApp()
{
    m_strDesktopComment = QStringLiteral("Windows full of moving stars");
    m_strDesktopCategories = QStringLiteral("Graphics;");
    m_strDesktopKeywords = QStringLiteral("stars;starfield;animation;space;");
    // The desktop knows the program as io.github.zelvi.<executable name>.
    m_strAppIdDomain = QStringLiteral("io.github.zelvi");
}

CZelviApp::~CZelviApp() = default;

// The one application object; it exists before main() runs.
CZelviApp theApp;

BOOL CZelviApp::InitInstance()
{
    Enable3dControlsStatic();

    SetRegistryKey("Local AppWizard-Generated Applications");
    LoadStdProfileSettings(5);

    auto* pDocTemplate =
        new CMultiDocTemplate(IDR_ZELVITYPE, RUNTIME_CLASS(CZelviDoc), RUNTIME_CLASS(CChildFrame),
                              RUNTIME_CLASS(CZelviView));
    AddDocTemplate(pDocTemplate);

    auto* pMainFrame = new CMainFrame;
    // A frame that fails to load has already deleted itself.
    if (!pMainFrame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr,
                               nullptr))
        return FALSE;
    m_pMainWnd = pMainFrame;

    m_pMainWnd->DragAcceptFiles(TRUE);
    EnableShellOpen();
    RegisterShellFileTypes(TRUE);

    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    if (!ProcessShellCommand(cmdInfo))
        return FALSE;

    // Shown only now, with the first star window already inside, and plainly
    // rather than in the show state the program was started with.
    m_pMainWnd->ShowWindow(SW_SHOW);
    m_pMainWnd->UpdateWindow();
    return TRUE;
}

void CZelviApp::OnAppAbout()
{
    CAboutDialog aboutDlg;
    aboutDlg.DoModal();
}
