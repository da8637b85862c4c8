#pragma once

// Gives a main window its opening size within the screen's available area:
// the size asked for where it fits, less where the screen (or its scale
// factor) leaves less room. The window manager's frame is known only once
// the window is on the screen, so the first exposure checks it again and
// pulls the window inside. Where the screen's available area does not leave
// out the desktop's panels (Wayland), a window that does not fit opens
// maximised instead, for the compositor to fit. Later moves and resizes are
// the user's.

#include <QObject>
#include <QSize>

class QWidget;

class ScreenFit : public QObject
{
public:
    static void Apply(QWidget* window, QSize wanted);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ScreenFit(QWidget* window, QSize wanted);
    void FitWithin(bool frameKnown);

    QWidget* m_pWindow;
    QSize m_wanted;
};
