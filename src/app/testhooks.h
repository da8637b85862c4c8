#pragma once

// Hooks for the end-to-end tests, present only when the program is started
// with ZELVI_TEST_HOOKS=1. They answer on the session bus (so only the same
// user reaches them) under their own object path and interface, and change
// nothing the program does otherwise.

#include <QObject>
#include <QString>

class CWinApp;

class CTestHooks : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.zelvi.Zelvi.Test")

public:
    // Registers the hooks when the environment asks for them; call once the
    // main window exists.
    static void InstallIfRequested(CWinApp& app);

    explicit CTestHooks(CWinApp& app, QObject* parent = nullptr);

public slots:
    // Lets what is pending reach the screen as the event loop would, waits
    // for the X server to have drawn it, writes into dir what the screen
    // should show: expected.ppm (the main window's MDI area drawn afresh from
    // the views' surfaces) and windows.json (where the MDI area and each
    // view lie on the screen), then stops the process (SIGSTOP) before it
    // replies, so that the test reads a screen that cannot change. The
    // answer is empty, or what went wrong.
    Q_SCRIPTABLE QString Snapshot(const QString& dir);
    // Shell requests taken and not yet carried out: they wait behind a box
    // or dialog, or behind each other.
    Q_SCRIPTABLE uint PendingShellRequests();
    // How many shell requests have been carried out so far.
    Q_SCRIPTABLE uint CarriedOutShellRequests();

private:
    CWinApp& m_app;
};
