// The application object: start-up, documents and templates, the recent-file
// list, the file dialogs and the end. One class in two files: its side
// towards the desktop is in winappshell.cpp.

#include "platform/docview/winapp.h"

#include "platform/desktop/nativepath.h"
#include "platform/desktop/recentfilelist.h"
#include "platform/desktop/settingsstore.h"
#include "platform/desktop/shellopenserver.h"
#include "platform/docview/doctemplate.h"
#include "platform/docview/document.h"
#include "platform/docview/framewnd.h"
#include "platform/present/view.h"
#include "platform/resources/resources.h"
#include "platform/window/filenamedialog.h"
#include "platform/window/messagebox.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>
#include <climits>

namespace {

// The one application object of the process; it registers itself while the
// program's statics are constructed, before main() runs.
CWinApp* g_pApp = nullptr;

} // namespace

// Looked at before anything else touches the path, so that a huge one is
// refused at once.
bool AfxIsPathWithinLimits(const QString& path)
{
    // A name that no bytes stand for (it holds a NUL) names no file either.
    const QByteArray native = CNativePath::ToNative(path);
    if (native.isEmpty() || native.size() >= PATH_MAX)
        return false;
    qsizetype start = 0;
    while (start <= native.size()) {
        qsizetype end = native.indexOf('/', start);
        if (end < 0)
            end = native.size();
        if (end - start > NAME_MAX)
            return false;
        start = end + 1;
    }
    return true;
}

std::function<int(QFileDialog&, QString&)> CWinApp::s_fileDialogRunner;

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_COMMAND(ID_APP_EXIT, OnAppExit)
// The recent-file commands carry their index in the command id.
ON_COMMAND_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, OnOpenRecentFile)
END_MESSAGE_MAP()

CWinApp::CWinApp(const char* lpszAppName)
{
    g_pApp = this;
    if (lpszAppName)
        m_strAppName = QString::fromUtf8(lpszAppName);
}

CWinApp::~CWinApp()
{
    // The shell's server first, then the templates, while AfxGetApp() is
    // still this object.
    m_run.shellOpenServer.reset();
    // It owns its templates; their documents are gone by now.
    m_run.templates.clear();
    if (g_pApp == this)
        g_pApp = nullptr;
}

CWinApp::RunState::RunState() : settings(std::make_unique<CSettingsStore>()) {}
CWinApp::RunState::RunState(RunState&&) noexcept = default;
CWinApp::RunState& CWinApp::RunState::operator=(RunState&&) noexcept = default;
CWinApp::RunState::~RunState() = default;

CWinApp* AfxGetApp()
{
    return g_pApp;
}

void AfxWinInit(CWinApp* pApp, const QStringList& arguments)
{
    if (!pApp)
        return;
    if (pApp->m_strAppName.isEmpty())
        pApp->m_strAppName = AfxLoadString(AFX_IDS_APP_TITLE);
    if (!arguments.isEmpty())
        pApp->m_strExeName = QFileInfo(arguments.front()).completeBaseName();
    pApp->m_arguments = arguments.mid(1);
}

QString AfxGetFileTitle(const QString& path)
{
    // A title is for people: bytes that are no text show as U+FFFD.
    return CNativePath::Display(QFileInfo(path).fileName());
}

void CWinApp::ResetInstance()
{
    CloseAllDocuments(FALSE);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (CWnd* mainWnd = m_pMainWnd) {
        m_pMainWnd = nullptr;
        mainWnd->DestroyWindow();
    }
    m_run = RunState();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::Run()
{
    // Nothing to wait for when start-up left no main window.
    if (!m_pMainWnd)
        return 0;
    return QApplication::exec();
}

int CWinApp::ExitInstance()
{
    // No more requests from the shell: the windows they would open are gone.
    m_run.shellOpenServer.reset();
    if (!m_run.unregistered && !m_run.shellNameElsewhere)
        SaveStdProfileSettings();
    return 0;
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate)
{
    if (pTemplate)
        m_run.templates.emplace_back(pTemplate);
}

std::vector<CDocTemplate*> CWinApp::GetDocTemplates() const
{
    std::vector<CDocTemplate*> templates;
    for (const auto& t : m_run.templates)
        templates.push_back(t.get());
    return templates;
}

void CWinApp::SetRegistryKey(const char* lpszRegistryKey)
{
    m_strRegistryKey = QString::fromUtf8(lpszRegistryKey);
    m_strProfileName = m_strAppName;
    m_run.settings->SetApplicationName(m_strProfileName);
    m_run.settings->SetRegistryKey(m_strRegistryKey);
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU)
{
    m_run.recentFiles.reset();
    if (nMaxMRU != 0) {
        m_run.recentFiles = std::make_unique<CRecentFileList>(
            QStringLiteral("Recent File List"), QStringLiteral("File%d"), int(nMaxMRU));
        m_run.recentFiles->ReadList(*m_run.settings);
    }
    m_run.previewPages = m_run.settings->GetProfileInt(QStringLiteral("Settings"),
                                                       QStringLiteral("PreviewPages"), 0);
}

void CWinApp::SaveStdProfileSettings()
{
    if (m_run.settings->IsDeleted())
        return;
    if (m_run.recentFiles)
        m_run.recentFiles->WriteList(*m_run.settings);
    if (m_run.previewPages != 0)
        m_run.settings->WriteProfileInt(QStringLiteral("Settings"), QStringLiteral("PreviewPages"),
                                        m_run.previewPages);
}

void CWinApp::AddToRecentFileList(const QString& path)
{
    // Stored at once, so that a crash later in the session keeps it.
    if (m_run.recentFiles && m_run.recentFiles->Add(path) && !m_run.settings->IsDeleted())
        m_run.recentFiles->WriteList(*m_run.settings);
}

BOOL CWinApp::OnOpenRecentFile(UINT)
{
    return FALSE;
}

CDocument* CWinApp::OpenDocumentFile(const QString& path)
{
    // A path may come in the quotes that keep its spaces together; only
    // those go. Spaces are part of the name: " a.zlv" is not "a.zlv".
    QString name = path;
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
        name = name.mid(1, name.size() - 2);
    if (name.isEmpty())
        return nullptr;
    if (!AfxIsPathWithinLimits(name)) {
        AfxMessageBox(
            AfxFormatString1(AFX_IDP_FILE_BAD_PATH, AfxElidePath(CNativePath::Display(name))),
            MB_ICONEXCLAMATION);
        return nullptr;
    }
    // A relative name is taken from the working folder, as a shell user
    // expects. The name may hold bytes Qt's file classes would change, so
    // it is looked at through CNativePath only.
    name = CNativePath::Absolute(name);
    // A symbolic link stands for its target, as a shortcut does.
    if (CNativePath::IsSymLink(name)) {
        const QString target = CNativePath::Canonical(name);
        if (!target.isEmpty())
            name = target;
    }

    CDocTemplate* best = nullptr;
    CDocTemplate::Confidence bestMatch = CDocTemplate::noAttempt;
    for (const auto& t : m_run.templates) {
        CDocument* match = nullptr;
        const CDocTemplate::Confidence c = t->MatchDocType(name, match);
        if (c > bestMatch) {
            bestMatch = c;
            best = t.get();
        }
        if (c == CDocTemplate::yesAlreadyOpen) {
            // Bring its first window forward and open nothing new.
            if (!match->GetViews().empty()) {
                if (CFrameWnd* frame = AfxGetViewFrame(match->GetViews().front())) {
                    frame->ActivateFrame();
                    auto* mainFrame = dynamic_cast<CFrameWnd*>(m_pMainWnd);
                    if (mainFrame && mainFrame != frame)
                        mainFrame->ActivateFrame();
                }
            }
            return match;
        }
    }
    if (!best)
        return nullptr;
    return best->OpenDocumentFile(name);
}

void CWinApp::OnFileNew()
{
    if (m_run.templates.empty())
        return;
    // With one template there is no type to choose.
    m_run.templates.front()->OpenDocumentFile(QString());
}

void CWinApp::OnFileOpen()
{
    QString name;
    if (!DoPromptFileName(name, AFX_IDS_OPENFILE, TRUE, nullptr))
        return;
    OpenDocumentFile(name);
}

BOOL CWinApp::DoPromptFileName(QString& fileName, UINT nIDSTitle, BOOL bOpenFileDialog,
                               CDocTemplate* pTemplate)
{
    if (!pTemplate && !m_run.templates.empty())
        pTemplate = m_run.templates.front().get();

    FileNameDialog dialog(m_pMainWnd ? m_pMainWnd->GetSafeWidget() : nullptr,
                          AfxLoadString(nIDSTitle));
    QStringList filters;
    QString defaultSuffix;
    if (pTemplate) {
        QString filterName, filterExt;
        if (pTemplate->GetDocString(filterName, CDocTemplate::filterName) &&
            !filterName.isEmpty() && pTemplate->GetDocString(filterExt, CDocTemplate::filterExt) &&
            !filterExt.isEmpty()) {
            filters << filterName;
            defaultSuffix = filterExt.startsWith(u'.') ? filterExt.mid(1) : filterExt;
        }
    }
    // The text of the last entry names its pattern "*.*", which Qt would take
    // literally and so hide files without a dot: Qt gets "*" to match.
    QString allFilter = AfxLoadString(AFX_IDS_ALLFILTER);
    allFilter.replace(QLatin1String("(*.*)"), QLatin1String("(*)"));
    filters << allFilter;
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.front());
    dialog.setDefaultSuffix(defaultSuffix);
    if (bOpenFileDialog) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    }
    if (!fileName.isEmpty())
        dialog.ProposeFile(fileName);

    QString chosen;
    const int result = s_fileDialogRunner ? s_fileDialogRunner(dialog, chosen) : dialog.exec();
    if (result != QDialog::Accepted)
        return FALSE;
    // Qt's list of selected files reads quotes in a name as a list of names.
    if (chosen.isEmpty())
        chosen = dialog.ChosenFile();
    if (chosen.isEmpty())
        chosen = dialog.selectedFiles().value(0);
    if (chosen.isEmpty())
        return FALSE;
    fileName = chosen;
    return TRUE;
}

void CWinApp::OnAppExit()
{
    if (m_pMainWnd)
        m_pMainWnd->SendMessage(WM_CLOSE);
}

void CWinApp::CloseAllDocuments(BOOL bEndSession)
{
    for (const auto& t : m_run.templates)
        t->CloseAllDocuments(bEndSession);
}

BOOL CWinApp::SaveAllModified()
{
    for (const auto& t : m_run.templates)
        for (CDocument* doc : t->GetDocuments())
            if (!doc->SaveModified())
                return FALSE;
    return TRUE;
}
