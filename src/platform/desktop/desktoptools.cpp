#include "platform/desktop/desktoptools.h"
#include "platform/desktop/desktoplog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <sys/stat.h>
#include <utility>

namespace {

QString Seconds(int msecs)
{
    return QString::number(msecs / 1000.0);
}

} // namespace

CDesktopTools& CDesktopTools::Shared()
{
    // Ended as the application object ends, before the process exits, and
    // while its event dispatcher is still there. (Without an application
    // object, the tools are left to finish on their own.)
    static QPointer<CDesktopTools> s_tools;
    if (!s_tools) {
        s_tools = new CDesktopTools(kRunTimeoutMs, QCoreApplication::instance());
        qAddPostRoutine([] { delete s_tools.data(); });
    }
    return *s_tools;
}

CDesktopTools::CDesktopTools(int runTimeoutMs, QObject* parent)
    : QObject(parent), m_runTimeoutMs(runTimeoutMs)
{
    m_runTimer.setSingleShot(true);
    // The end of a stopped tool comes as its finished signal.
    connect(&m_runTimer, &QTimer::timeout, this, [this] {
        if (m_pProcess && !m_bStopped)
            Stop(RunTimeoutText());
    });
}

QString CDesktopTools::RunTimeoutText() const
{
    return QStringLiteral("was still running after %1 s and was stopped: the desktop may not "
                          "know the new entries yet")
        .arg(Seconds(m_runTimeoutMs));
}

CDesktopTools::~CDesktopTools()
{
    Finish(kEndWaitMs);
}

void CDesktopTools::Run(const QString& name, const QStringList& args)
{
    const QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty()) {
        qCDebug(lcDesktop).noquote()
            << name << "is not installed: the desktop reads the new entries later";
        return;
    }
    m_queue.push_back({name, program, args});
    if (!m_pProcess)
        StartNext();
}

void CDesktopTools::StartNext()
{
    if (m_pProcess || m_queue.empty())
        return;
    Job job = std::move(m_queue.front());
    m_queue.pop_front();

    auto* process = new QProcess(this);
    process->setProgram(job.program);
    process->setArguments(job.args);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // The caches it writes are ours too: never looser than the program's own
    // files, whatever the umask (a stricter one stays).
    process->setChildProcessModifier([] { ::umask(::umask(0) | 022); });
    connect(process, &QProcess::finished, this, [this, process] { Ended(process); });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        qCDebug(lcDesktop).noquote()
            << m_runningName << "could not be started:" << process->errorString();
        Ended(process);
    });
    m_pProcess = process;
    m_runningName = job.name;
    m_runDeadline.setRemainingTime(m_runTimeoutMs);
    m_runTimer.start(m_runTimeoutMs);
    process->start();
}

void CDesktopTools::Ended(QProcess* process)
{
    if (process != m_pProcess)
        return;
    m_runTimer.stop();
    m_pProcess = nullptr;
    m_runningName.clear();
    m_bStopped = false;
    // Ended may be called from the process's own signal.
    process->deleteLater();
    StartNext();
}

void CDesktopTools::Stop(const QString& why)
{
    qCWarning(lcDesktop).noquote() << m_runningName << why;
    m_runTimer.stop();
    m_bStopped = true;
    m_pProcess->kill();
}

void CDesktopTools::Reap(int msecs)
{
    QProcess* process = m_pProcess;
    if (process->waitForFinished(msecs) || m_pProcess != process)
        return;
    // Not gone even when killed (stuck in the kernel): it is left to the
    // system, which reaps it once this process has ended. Destroying its
    // QProcess would wait for it once more.
    qCWarning(lcDesktop).noquote() << m_runningName << "did not end when killed, and is left";
    process->disconnect(this);
    process->setParent(nullptr);
    m_pProcess = nullptr;
    m_runningName.clear();
    m_bStopped = false;
    StartNext();
}

bool CDesktopTools::Finish(int msecs)
{
    const QDeadlineTimer deadline(msecs);
    bool allEnded = true;
    while (m_pProcess) {
        QProcess* process = m_pProcess;
        if (m_bStopped) {
            Reap(kReapWaitMs);
            continue;
        }
        // The tool's own limit holds while the end waits for it.
        const qint64 runLeft = m_runDeadline.remainingTime();
        const qint64 endLeft = deadline.remainingTime();
        if (process->waitForFinished(int(std::min(runLeft, endLeft))) || m_pProcess != process)
            continue; // ended, and the next one has started
        if (process->state() == QProcess::NotRunning) {
            Ended(process);
            continue;
        }
        allEnded = false;
        if (runLeft < endLeft) {
            Stop(RunTimeoutText());
            continue;
        }
        // Those waiting are not started only to be stopped.
        QStringList notRun;
        for (const Job& job : m_queue)
            notRun.append(job.name);
        m_queue.clear();
        Stop(QStringLiteral("was still running when the program ended, and was stopped"));
        for (const QString& name : std::as_const(notRun))
            qCWarning(lcDesktop).noquote() << name << "did not run: the program ended first";
    }
    return allEnded;
}
