#pragma once
// The desktop's database tools (update-mime-database,
// update-desktop-database), run while the program goes on: each in a
// process of its own, one after another in the order asked, by its path
// with an argument list (no shell), its output discarded. Nothing waits for
// them but the end of the program, and that only for a while; a tool that
// runs too long is stopped, in one line on zelvi.desktop.

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>

class QProcess;

class CDesktopTools : public QObject
{
    Q_OBJECT

public:
    // How long a tool may run before it is stopped.
    static constexpr int kRunTimeoutMs = 20000;
    // How long the end of the program waits for the tools still to run.
    static constexpr int kEndWaitMs = 5000;
    // How long a stopped tool is given to be gone, so that none is left
    // behind as a zombie.
    static constexpr int kReapWaitMs = 2000;

    // The tools every registration asks for, ended with the application
    // object.
    static CDesktopTools& Shared();

    explicit CDesktopTools(int runTimeoutMs = kRunTimeoutMs, QObject* parent = nullptr);
    // Ends the tools as Finish(kEndWaitMs) does.
    ~CDesktopTools() override;

    // Runs the tool once the ones asked for before have ended, if it is
    // installed; returns at once.
    void Run(const QString& name, const QStringList& args);
    // Whether a tool runs or waits to.
    bool IsBusy() const { return m_pProcess || !m_queue.empty(); }
    // Waits up to msecs for every tool asked for to end; one still running
    // then is stopped, and those that have not started do not (one line
    // each). True when every tool ended of itself.
    bool Finish(int msecs);

private:
    struct Job
    {
        QString name;
        QString program;
        QStringList args;
    };

    void StartNext();
    // The running tool ended (or never started): the next one's turn.
    void Ended(QProcess* process);
    // Kills the running tool, saying why in one line.
    void Stop(const QString& why);
    // Waits up to msecs for the killed tool to be gone.
    void Reap(int msecs);
    QString RunTimeoutText() const;

    const int m_runTimeoutMs;
    std::deque<Job> m_queue;
    QProcess* m_pProcess = nullptr;
    QString m_runningName;
    bool m_bStopped = false; // killed, and not yet gone
    // When the running tool is stopped: the timer in the event loop, the
    // deadline while the end waits for it.
    QTimer m_runTimer;
    QDeadlineTimer m_runDeadline;
};
