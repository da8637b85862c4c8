// CWinApp, continued: its side towards the desktop: registering the
// document type, the requests of the shell (open, print, activate) and the
// command line. The rest of the class is in winapp.cpp.

#include "platform/docview/winapp.h"

#include "platform/desktop/desktoplog.h"
#include "platform/desktop/nativepath.h"
#include "platform/desktop/settingsstore.h"
#include "platform/desktop/shellentrytext.h"
#include "platform/desktop/shellicons.h"
#include "platform/desktop/shellopenserver.h"
#include "platform/desktop/shellregistration.h"
#include "platform/docview/doctemplate.h"
#include "platform/docview/document.h"
#include "platform/docview/framewnd.h"
#include "platform/present/displayserver.h"
#include "platform/resources/resources.h"
#include "platform/window/messagebox.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <algorithm>

namespace {

// The pictures of an icon resource, which the desktop shows at every size.
QList<QImage> ShellIconImages(UINT nIDResource)
{
    QList<QImage> images;
    for (const QString& file : AfxFindIconFiles(nIDResource)) {
        if (file.endsWith(QLatin1String(".png"))) {
            const QImage image(file);
            if (!image.isNull())
                images.append(image);
        } else {
            images += CShellIcons::Load(file);
        }
    }
    return images;
}

// The shell names files by their full path (or a file URI); a relative one
// would be taken from whatever folder the program happens to run in.
const char* const kRelativeShellPath =
    "%1 is not a full path. Files opened from the desktop must be named by their full path.";

// What the desktop asked to open and is no file here.
const char* const kOtherHostUri =
    "%1 is a file on another computer. Only files on this computer can be opened.";
const char* const kOtherSchemeUri =
    "%1 is not a file on this computer. Only files on this computer can be opened.";
const char* const kInvalidUri = "%1 does not name a file.";

// One request that named several files that cannot be opened says so once,
// one bullet for each, so that a long line that wraps still reads as one.
const char* const kSeveralNotOpened = "%1 of the files could not be opened:\n";
const char* const kMoreNotOpened = "and %1 more.";
constexpr qsizetype kListedProblems = 5;

} // namespace

QString CWinApp::GetAppId() const
{
    if (m_strAppIdDomain.isEmpty())
        return QString();
    return CShellEntryText::AppIdForExecutable(m_strAppIdDomain, CNativePath::ProgramPath());
}

void CWinApp::EnableShellOpen()
{
    if (m_strAppIdDomain.isEmpty()) {
        qCWarning(lcDesktop) << "the program gave no application id: it serves no open requests";
        return;
    }
    // Without a session bus, or with another instance holding the name, the
    // program simply runs without answering the shell; the server says why.
    m_run.shellOpenServer = std::make_unique<CShellOpenServer>(*this);
    // The command line is carried out later; whether it is "/dde" matters now.
    CCommandLineInfo cmdInfo;
    ::ParseCommandLine(m_arguments, cmdInfo);
    const bool bServesOnly = cmdInfo.m_nShellCommand == CCommandLineInfo::FileDDE;
    m_run.shellOpenServer->SetServesOnly(bServesOnly);
    if (!m_run.shellOpenServer->Start(GetAppId())) {
        m_run.shellNameElsewhere = bServesOnly && m_run.shellOpenServer->IsNameHeldElsewhere();
        m_run.shellOpenServer.reset();
    }
}

namespace {

// What the desktop is told about the first template's document type; false
// when there is nothing to register.
bool ShellRegistrationParams(const CWinApp& app, CShellRegistration::Params& params)
{
    const auto& templates = app.GetDocTemplates();
    if (templates.empty())
        return false;
    if (app.GetAppId().isEmpty()) {
        qCWarning(lcDesktop)
            << "the file type is not registered: the program gave no application id";
        return false;
    }
    const CDocTemplate* pTemplate = templates.front();
    params.appId = app.GetAppId();
    params.appName = app.m_strAppName;
    params.comment = app.m_strDesktopComment;
    params.categories = app.m_strDesktopCategories;
    params.keywords = app.m_strDesktopKeywords;
    // The class Qt gives the program's windows on X11.
    params.windowClass = QCoreApplication::applicationName();
    // As the kernel names it: Qt's own name for it loses bytes that are no
    // UTF-8, and would have the desktop start whatever the look-alike is.
    params.programPath = CNativePath::ProgramPath();
    pTemplate->GetDocString(params.docTypeId, CDocTemplate::regFileTypeId);
    pTemplate->GetDocString(params.docTypeName, CDocTemplate::regFileTypeName);
    pTemplate->GetDocString(params.extension, CDocTemplate::filterExt);
    if (const auto* mainFrame = dynamic_cast<const CFrameWnd*>(app.m_pMainWnd))
        params.appIcons = ShellIconImages(mainFrame->GetResourceID());
    params.docIcons = ShellIconImages(pTemplate->GetResourceID());
    return !params.docTypeId.isEmpty() && !params.extension.isEmpty();
}

} // namespace

void CWinApp::RegisterShellFileTypes(BOOL)
{
    CShellRegistration::Params params;
    if (!ShellRegistrationParams(*this, params))
        return;
    // The program runs the same without the desktop; what failed is logged.
    // The desktop's tools rebuild its databases meanwhile: the start does
    // not wait for them.
    CShellRegistration(std::move(params)).Register();
}

BOOL CWinApp::Unregister(QStringList* pLeftBehind)
{
    QStringList left;
    CShellRegistration::Params params;
    if (ShellRegistrationParams(*this, params)) {
        CShellRegistration registration(std::move(params));
        if (!registration.Unregister())
            left += registration.LeftBehind();
    }
    // Without a settings file name nothing was ever stored.
    const QString settingsFile = m_run.settings->FileName();
    if (!m_run.settings->DeleteAllSettings() && !settingsFile.isEmpty())
        left.append(settingsFile);
    if (pLeftBehind)
        *pLeftBehind += left;
    return left.isEmpty();
}

bool CWinApp::IsMainWindowEnabled()
{
    // A Qt dialog of our own (the file dialogs) blocks the window as well,
    // without going through EnableWindow.
    const CWnd* mainWnd = AfxGetMainWnd();
    return mainWnd && mainWnd->IsWindowEnabled() && !QApplication::activeModalWidget();
}

BOOL CWinApp::CheckShellPath(const QString& path)
{
    const QString shown = AfxElidePath(CNativePath::Display(path));
    if (!AfxIsPathWithinLimits(path)) {
        AfxMessageBox(AfxFormatString1(AFX_IDP_FILE_BAD_PATH, shown), MB_ICONEXCLAMATION);
        return FALSE;
    }
    if (!path.startsWith(QLatin1Char('/'))) {
        AfxMessageBox(QString::fromLatin1(kRelativeShellPath).arg(shown), MB_ICONEXCLAMATION);
        return FALSE;
    }
    return TRUE;
}

void CWinApp::RaiseForRequest(CWnd* mainWnd, int nCmdShow, const QByteArray& token)
{
    // Only a request that brought a token hands one on: the one the program
    // was started with is Qt's to use at the first show.
    CDisplayServer& server = CDisplayServer::Get();
    if (!token.isEmpty())
        server.SetActivationToken(token);
    mainWnd->ShowWindow(nCmdShow);
    mainWnd->SetForegroundWindow();
    if (!token.isEmpty())
        server.SetActivationToken(QByteArray());
}

void CWinApp::OnShellOpen(const std::vector<CShellOpenName>& names, const QByteArray& token)
{
    CWnd* mainWnd = AfxGetMainWnd();
    if (!mainWnd || names.empty())
        return;
    // A request to open a file of this machine counts as one, opened or not.
    if (std::any_of(names.begin(), names.end(),
                    [](const CShellOpenName& n) { return n.kind == CFileUri::Local; }))
        m_run.shellOpenSeen = true;
    QStringList problems;
    {
        // Every name that cannot be opened is told in the one box below,
        // not in a box of its own after another.
        CMessageBoxCollector collect;
        std::vector<QString> paths;
        for (const CShellOpenName& name : names) {
            if (name.kind != CFileUri::Local) {
                const char* text = name.kind == CFileUri::OtherHost     ? kOtherHostUri
                                   : name.kind == CFileUri::OtherScheme ? kOtherSchemeUri
                                                                        : kInvalidUri;
                AfxMessageBox(QString::fromLatin1(text).arg(AfxElidePath(name.name)),
                              MB_ICONEXCLAMATION);
            } else if (CheckShellPath(name.name)) {
                paths.push_back(name.name);
            }
        }
        if (!paths.empty()) {
            int nCmdShow = mainWnd->IsIconic() ? SW_RESTORE : SW_SHOW;
            if (m_run.ddeCmdShow != -1) {
                // The first request after "/dde" shows the window as the program was started.
                nCmdShow = m_run.ddeCmdShow;
                m_run.ddeCmdShow = -1;
            }
            RaiseForRequest(mainWnd, nCmdShow, token);
            for (const QString& path : paths) {
                OpenDocumentFile(path);
                // Opening may end in closing the program.
                if (!AfxGetMainWnd())
                    return;
            }
        }
        problems = collect.GetTexts();
    }
    if (problems.size() == 1) {
        AfxMessageBox(problems.front(), MB_ICONEXCLAMATION);
    } else if (problems.size() > 1) {
        const qsizetype shown = std::min<qsizetype>(problems.size(), kListedProblems);
        QString text = QString::fromLatin1(kSeveralNotOpened).arg(problems.size());
        for (qsizetype i = 0; i < shown; ++i)
            text += QStringLiteral("\n\u2022 ") + problems.at(i);
        if (problems.size() > shown)
            text += QLatin1Char('\n') +
                    QString::fromLatin1(kMoreNotOpened).arg(problems.size() - shown);
        AfxMessageBox(text, MB_ICONEXCLAMATION);
    }
}

void CWinApp::OnShellPrint(const QString& path)
{
    if (!m_pMainWnd)
        return;
    std::vector<CDocument*> before;
    for (const auto& t : m_run.templates)
        for (CDocument* doc : t->GetDocuments())
            before.push_back(doc);

    if (CDocument* doc = CheckShellPath(path) ? OpenDocumentFile(path) : nullptr) {
        if (m_pMainWnd)
            m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
        // A document the user already had open stays open: printing it must
        // not take its window away.
        if (std::find(before.begin(), before.end(), doc) == before.end())
            doc->OnCloseDocument();
    }
    // Started only to serve the shell, nothing was opened for the user and
    // no other request waits: the last of them ends the program.
    const bool bMoreToDo = m_run.shellOpenServer && m_run.shellOpenServer->GetPendingCount() > 0;
    if (m_run.startedByShell && !m_run.shellOpenSeen && !bMoreToDo && m_pMainWnd)
        m_pMainWnd->SendMessage(WM_CLOSE);
}

void CWinApp::OnActivate(const QByteArray& token)
{
    CWnd* mainWnd = AfxGetMainWnd();
    if (!mainWnd)
        return;
    // A launcher that started the program through the bus (it runs with
    // "/dde" then) gets what a plain start gives: one new star window.
    bool bNew = false;
    if (m_run.ddeCmdShow != -1 && !m_run.shellOpenSeen) {
        bool bAnyDocument = false;
        for (const auto& t : m_run.templates)
            bAnyDocument = bAnyDocument || !t->GetDocuments().empty();
        bNew = !bAnyDocument;
    }
    int nCmdShow = mainWnd->IsIconic() ? SW_RESTORE : SW_SHOW;
    if (bNew) {
        nCmdShow = m_run.ddeCmdShow;
        m_run.ddeCmdShow = -1;
        m_run.shellOpenSeen = true;
    }
    RaiseForRequest(mainWnd, nCmdShow, token);
    if (bNew) {
        if (!OnCmdMsg(ID_FILE_NEW, CN_COMMAND, nullptr))
            OnFileNew();
    }
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo)
{
    ::ParseCommandLine(m_arguments, rCmdInfo);
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo)
{
    if (rCmdInfo.m_bRunEmbedded || rCmdInfo.m_bRunAutomated)
        m_run.startedByShell = true;
    switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        // Through the message map, where the program binds New.
        if (!OnCmdMsg(ID_FILE_NEW, CN_COMMAND, nullptr))
            OnFileNew();
        return TRUE;

    case CCommandLineInfo::FileOpen:
        if (OpenDocumentFile(rCmdInfo.m_strFileName))
            return TRUE;
        // The message was shown; a script that ran us must see it too.
        m_run.exitStatus = 1;
        return FALSE;

    case CCommandLineInfo::FilePrintTo:
    case CCommandLineInfo::FilePrint:
        m_nCmdShow = SW_HIDE;
        if (!OpenDocumentFile(rCmdInfo.m_strFileName))
            m_run.exitStatus = 1;
        else if (m_pMainWnd)
            m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
        return FALSE;

    case CCommandLineInfo::FileDDE:
        // Started by the bus for requests that another instance, which took
        // the name meanwhile, is given instead (the server said so).
        if (m_run.shellNameElsewhere)
            return FALSE;
        m_run.startedByShell = true;
        // The first open request shows the window as the program was asked to start.
        m_run.ddeCmdShow = m_nCmdShow;
        m_nCmdShow = SW_HIDE;
        return TRUE;

    case CCommandLineInfo::AppUnregister: {
        QStringList left;
        const BOOL ok = Unregister(&left);
        m_run.unregistered = true;
        // A failure is a failure for scripts too, embedded or not.
        if (!ok && m_run.exitStatus == 0)
            m_run.exitStatus = 1;
        if (!rCmdInfo.m_bRunEmbedded) {
            if (ok)
                AfxMessageBox(AFX_IDP_UNREG_DONE);
            else
                AfxMessageBox(AfxFormatString1(AFX_IDP_UNREG_FAILURE, left.join(u'\n')),
                              MB_ICONEXCLAMATION);
        }
        return FALSE;
    }

    case CCommandLineInfo::FileNothing:
    default:
        return TRUE;
    }
}
