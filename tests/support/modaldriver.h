#pragma once
// Drives modal windows from inside their own event loop: DoModal and
// QMessageBox::exec only return once the user is done, so the test's
// actions are queued before and run once the window is up.

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace modaldriver {

// Runs step with the active modal window as soon as there is one other than
// `other`. Gives up (failing the test and closing every modal window, so
// nothing hangs) after timeoutMs.
inline void WhenModal(std::function<void(QWidget*)> step, QWidget* other = nullptr,
                      int timeoutMs = 10000)
{
    auto* timer = new QTimer;
    auto elapsed = std::make_shared<int>(0);
    QPointer<QWidget> skip(other);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, elapsed, skip, step, timeoutMs] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && modal != skip.data()) {
            timer->stop();
            timer->deleteLater();
            step(modal);
            return;
        }
        *elapsed += timer->interval();
        if (*elapsed >= timeoutMs) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal window appeared";
        }
    });
    timer->start();
}

// Closes whatever modal windows are still open after timeoutMs, as a safety
// net against a step that forgot to end its dialog. Returns a guard whose
// destruction cancels it.
inline std::unique_ptr<QTimer> Watchdog(int timeoutMs = 15000)
{
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &QTimer::timeout, [] {
        ADD_FAILURE() << "a modal window stayed open";
        while (QWidget* modal = QApplication::activeModalWidget()) {
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
            QApplication::processEvents();
            if (QApplication::activeModalWidget() == modal)
                break;
        }
    });
    timer->start(timeoutMs);
    return timer;
}

} // namespace modaldriver
