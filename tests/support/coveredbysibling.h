#pragma once
// A view in a multiple-document area beside a sibling window that can be
// moved over it: the one set-up of "view covered by a sibling" that the
// presentation tests and the frames benchmark share. Destroy the view
// before this.

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRect>
#include <QSize>
#include <QWidget>

class CoveredBySibling
{
public:
    CoveredBySibling(QWidget* view, const QSize& areaSize)
    {
        m_area.resize(areaSize);
        m_area.move(0, 0);
        m_pViewSub = m_area.addSubWindow(view);
        m_pViewSub->setAttribute(Qt::WA_DeleteOnClose, false);
        auto* cover = new QWidget;
        cover->setAutoFillBackground(true);
        m_pCoverSub = m_area.addSubWindow(cover);
        m_area.show();
    }
    void PlaceView(const QRect& geometry) { m_pViewSub->setGeometry(geometry); }
    // Moves the sibling to geometry, in front of the view.
    void PlaceCover(const QRect& geometry)
    {
        m_pCoverSub->setGeometry(geometry);
        m_pCoverSub->raise();
    }

private:
    QMdiArea m_area;
    QMdiSubWindow* m_pViewSub = nullptr;
    QMdiSubWindow* m_pCoverSub = nullptr;
};
