#pragma once
// "Select Window": every star window by title, for when the Window menu
// lists only the first nine. The window chosen comes back; activating it is
// the frame's business.

#include <QDialog>
#include <QPointer>

#include <vector>

class QListWidget;
class QMdiSubWindow;

class CSelectWindowDialog : public QDialog
{
public:
    // The windows in the order the list shows them; the active one starts selected.
    CSelectWindowDialog(const std::vector<QMdiSubWindow*>& windows, QMdiSubWindow* active,
                        QWidget* parent);

    // The window selected, or null when none is (or it went away meanwhile).
    QMdiSubWindow* GetSelectedWindow() const;

private:
    QListWidget* m_pList;
    std::vector<QPointer<QMdiSubWindow>> m_windows;
};
