#pragma once
// What every window may ask of the running program without knowing the
// application class: its main window and its name. The application derives
// from this, so message boxes and dialogs need not include it.

#include "platform/core/cmdtarget.h"

#include <QString>

class CWnd;

class CWinThread : public CCmdTarget
{
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread();
    ~CWinThread() override;
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    // The program's name as it shows in captions; empty when it has none.
    virtual QString GetAppName() const { return QString(); }

    CWnd* m_pMainWnd = nullptr;
};

// The running program's thread object; null before it exists and after it is gone.
CWinThread* AfxGetThread();
CWnd* AfxGetMainWnd();
QString AfxGetAppName();
