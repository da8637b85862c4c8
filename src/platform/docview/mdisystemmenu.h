#pragma once
// A star window's own menu (Alt+- or its icon), laid out as the platform's
// MDI child windows have it: Restore, Move, Size, Minimize, Maximize,
// Close (Ctrl+F4) and Next (Ctrl+F6), each enabled as the window's state
// allows, each with its prompt. Moving or sizing from the keyboard: the
// arrow keys move the window; in Size the first arrow picks the edge that
// moves and a second one across it adds the other edge of that corner.
// Enter ends, Esc puts the window back where it was.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

class QAction;
class QCursor;
class QMdiSubWindow;
class QMenu;

class CMDISystemMenu : public QObject
{
public:
    // Gives sub a menu of ours; the object lives as long as sub.
    CMDISystemMenu(QMdiSubWindow* sub, std::function<void()> onNext);

    // The prompt string of a menu item, 0 for none.
    static unsigned PromptOf(const QAction* action);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum Edge { NoEdge = 0, LeftEdge = 1, RightEdge = 2, TopEdge = 4, BottomEdge = 8 };

    void Build();
    void UpdateStates();
    // Tells a screen reader the menu is up, named after its window.
    void Announce();
    void BeginKeyboardTracking(bool bSize);
    void EndKeyboardTracking(bool bCancel);
    void TrackKey(int key, Qt::KeyboardModifiers modifiers);
    void KeepIconPlace();
    QCursor TrackingCursor() const;

    // The window as a plain widget: its events reach the filter while it is
    // destroyed, when it is no longer a QMdiSubWindow.
    QMdiSubWindow* Sub() const;
    QPointer<QWidget> m_pSub;
    QObject* m_pWatched; // the same window, compared only
    QPointer<QMenu> m_pMenu;
    QAction* m_pRestore = nullptr;
    QAction* m_pMove = nullptr;
    QAction* m_pSize = nullptr;
    QAction* m_pMinimize = nullptr;
    QAction* m_pMaximize = nullptr;
    QAction* m_pClose = nullptr;
    QAction* m_pNext = nullptr;
    std::function<void()> m_onNext;
    // Where the window stood when Move or Size began; Esc puts it back.
    QRect m_rectBeforeTracking;
    bool m_bTracking = false;
    bool m_bTrackingSize = false;
    int m_nEdges = NoEdge; // Size: the edges the arrows move
};
