#include "platform/present/screenfit.h"

#include "platform/present/displayserver.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// Before the window is shown its frame is unknown: a title bar and borders
// as the style draws them stand in.
QMargins GuessedFrame(const QWidget* window)
{
    const QStyle* style = window->style();
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
    const int title = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return QMargins(border, title + border, border, border);
}

QRect AvailableArea(const QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

ScreenFit::ScreenFit(QWidget* window, QSize wanted)
    : QObject(window), m_pWindow(window), m_wanted(wanted)
{
}

void ScreenFit::Apply(QWidget* window, QSize wanted)
{
    if (!window)
        return;
    auto* fit = new ScreenFit(window, wanted);
    fit->FitWithin(false);
    window->installEventFilter(fit);
}

void ScreenFit::FitWithin(bool frameKnown)
{
    const QRect area = AvailableArea(m_pWindow);
    if (area.isEmpty())
        return;
    const QRect frame = m_pWindow->frameGeometry();
    const QRect inside = m_pWindow->geometry();
    const QMargins margins =
        frameKnown ? QMargins(inside.left() - frame.left(), inside.top() - frame.top(),
                              frame.right() - inside.right(), frame.bottom() - inside.bottom())
                   : GuessedFrame(m_pWindow);
    const QSize room = area.marginsRemoved(margins).size();
    const QSize size = m_wanted.boundedTo(room).expandedTo(m_pWindow->minimumSizeHint());
    if (!frameKnown) {
        m_pWindow->resize(size);
        // Where the available area is the whole output, a window that does not
        // fit it would reach under the compositor's panels and past the
        // screen's edge: maximised, the compositor fits it to what it leaves.
        if (size != m_wanted && !CDisplayServer::Get().KnowsWorkArea())
            m_pWindow->setWindowState(m_pWindow->windowState() | Qt::WindowMaximized);
        return;
    }
    // A maximised window's size is the compositor's to give: a size of our
    // own would break the state it configured (Wayland ends a client that
    // shows another size there).
    if (area.contains(frame) ||
        (m_pWindow->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    m_pWindow->resize(size);
    // Pulled in by its frame, its top left corner kept on the screen.
    const QSize outer = size.grownBy(margins);
    const int x = std::clamp(frame.left(), area.left(),
                             std::max(area.left(), area.right() + 1 - outer.width()));
    const int y = std::clamp(frame.top(), area.top(),
                             std::max(area.top(), area.bottom() + 1 - outer.height()));
    m_pWindow->move(x, y);
}

bool ScreenFit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pWindow && event->type() == QEvent::Show && m_pWindow->windowHandle()) {
        m_pWindow->removeEventFilter(this);
        m_pWindow->windowHandle()->installEventFilter(this);
    } else if (watched == m_pWindow->windowHandle() && event->type() == QEvent::Expose &&
               m_pWindow->windowHandle()->isExposed()) {
        m_pWindow->windowHandle()->removeEventFilter(this);
        FitWithin(true);
        deleteLater();
    }
    return false;
}
