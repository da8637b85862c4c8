/*
 * Steps a number by arrow clicks, keys or messages and mirrors it in a buddy edit. Clicks and
 * filtered key presses end in Step, UDM_SETPOS in SetPos; both limit the new position and pass it
 * to WriteBuddy. With UDS_SETBUDDYINT the number also flows back: Step and UDM_GETPOS ask BuddyPos
 * first, so valid text in the buddy wins over the stored position. Buddy and key filter are held
 * by QPointer, as the widgets that own them may go first.
 */
#include "platform/window/spinbuttonctrl.h"

#include "platform/window/dataexchange.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace {

// Up and Down pressed in the buddy step the up-down.
class ArrowKeyFilter : public QObject
{
public:
    ArrowKeyFilter(CSpinButtonCtrl* spin, QObject* parent) : QObject(parent), m_spin(spin) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift is not in the mask, so Shift+Up still steps; shortcuts with the other modifiers
        // stay with the edit.
        if (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))
            return false;
        if (key->key() == Qt::Key_Up) {
            m_spin->Step(1);
            // Consumed, so the edit does not act on the key as well.
            return true;
        }
        if (key->key() == Qt::Key_Down) {
            m_spin->Step(-1);
            return true;
        }
        return false;
    }

private:
    CSpinButtonCtrl* m_spin;
};

QToolButton* MakeArrow(QWidget* parent, Qt::ArrowType type, const QString& name)
{
    auto* button = new QToolButton(parent);
    button->setArrowType(type);
    // An arrow has no text for a screen reader to say.
    button->setAccessibleName(name);
    // A click on an arrow leaves the keyboard focus where it was, usually in the buddy.
    button->setFocusPolicy(Qt::NoFocus);
    // Holding an arrow down repeats its clicked signal, and with it Step.
    button->setAutoRepeat(true);
    // Ignored size hints let the layout squeeze both arrows into whatever height or width the
    // control is given.
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    return button;
}

} // namespace

IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)

CSpinButtonCtrl::CSpinButtonCtrl() = default;

CSpinButtonCtrl::~CSpinButtonCtrl()
{
    // The filter holds a plain pointer to this control, so it must come off the buddy before the
    // control goes.
    if (m_buddy && m_keyFilter)
        m_buddy->removeEventFilter(m_keyFilter);
}

BOOL CSpinButtonCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    if (m_pWidget || !pParentWnd || !pParentWnd->GetSafeWidget())
        return FALSE;
    QWidget* parent = pParentWnd->GetSafeWidget();
    // The control made just before this one is the one to buddy up with.
    QWidget* previous = nullptr;
    // The loop runs on to the end so that the last match wins; children without a CWnd are passed
    // over.
    if (dwStyle & UDS_AUTOBUDDY) {
        for (QObject* child : parent->children())
            if (child->isWidgetType() && CWnd::FromWidget(static_cast<QWidget*>(child)))
                previous = static_cast<QWidget*>(child);
    }

    auto* widget = new QWidget(parent);
    const bool horizontal = dwStyle & UDS_HORZ;
    auto* layout = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(widget))
                              : static_cast<QBoxLayout*>(new QVBoxLayout(widget));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Up (or right) increases; in a horizontal control the left arrow comes first.
    QToolButton* up =
        MakeArrow(widget, horizontal ? Qt::RightArrow : Qt::UpArrow, QStringLiteral("Increase"));
    QToolButton* down =
        MakeArrow(widget, horizontal ? Qt::LeftArrow : Qt::DownArrow, QStringLiteral("Decrease"));
    if (horizontal) {
        layout->addWidget(down);
        layout->addWidget(up);
    } else {
        layout->addWidget(up);
        layout->addWidget(down);
    }
    QObject::connect(up, &QToolButton::clicked, widget, [this] { Step(1); });
    QObject::connect(down, &QToolButton::clicked, widget, [this] { Step(-1); });
    widget->setFocusPolicy(Qt::NoFocus);
    widget->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    widget->setEnabled(!(dwStyle & WS_DISABLED));
    widget->setVisible(dwStyle & WS_VISIBLE);

    // Style and widget must be in place before SetBuddy, which reads both to install the key
    // filter and align.
    m_dwStyle = dwStyle;
    Attach(widget);
    SetDlgCtrlID(nID);
    if (previous)
        SetBuddy(CWnd::FromWidget(previous));
    return TRUE;
}

CWnd* CSpinButtonCtrl::GetBuddy() const
{
    return m_buddy ? CWnd::FromWidget(m_buddy) : nullptr;
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* pWndBuddy)
{
    CWnd* previous = GetBuddy();
    // Otherwise the arrow keys in the old buddy would go on stepping this control.
    if (m_buddy && m_keyFilter)
        m_buddy->removeEventFilter(m_keyFilter);
    m_buddy = pWndBuddy ? pWndBuddy->GetSafeWidget() : nullptr;
    if (!m_buddy)
        return previous;
    if ((m_dwStyle & UDS_ARROWKEYS) && m_pWidget) {
        // Made once and moved from buddy to buddy; the up-down's widget owns it.
        if (!m_keyFilter)
            m_keyFilter = new ArrowKeyFilter(this, m_pWidget);
        m_buddy->installEventFilter(m_keyFilter);
    }
    AlignToBuddy();
    return previous;
}

void CSpinButtonCtrl::AlignToBuddy()
{
    if (!m_pWidget || !m_buddy || !(m_dwStyle & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)))
        return;
    // Both geometries are relative to the parent, so they can be compared only between siblings.
    if (m_buddy->parentWidget() != m_pWidget->parentWidget())
        return;
    // Inside the buddy's rectangle, which gives up the room it takes.
    const QRect b = m_buddy->geometry();
    // Leaves the buddy at least one pixel. With a buddy at x 10, 80 wide, and an up-down 16 wide,
    // right alignment makes the buddy 64 wide and puts the up-down at 74.
    const int width = std::min(m_pWidget->width(), std::max(0, b.width() - 1));
    if (m_dwStyle & UDS_ALIGNRIGHT) {
        m_buddy->setGeometry(b.x(), b.y(), b.width() - width, b.height());
        m_pWidget->setGeometry(b.right() + 1 - width, b.y(), width, b.height());
    } else {
        m_buddy->setGeometry(b.x() + width, b.y(), b.width() - width, b.height());
        m_pWidget->setGeometry(b.x(), b.y(), width, b.height());
    }
}

void CSpinButtonCtrl::SetRange32(int nLower, int nUpper)
{
    // Limits are kept in the order given, as Step takes its direction from it. The position stays
    // as it is until the next SetPos or Step clamps it.
    m_nLower = nLower;
    m_nUpper = nUpper;
}

void CSpinButtonCtrl::GetRange32(int& nLower, int& nUpper) const
{
    nLower = m_nLower;
    nUpper = m_nUpper;
}

int CSpinButtonCtrl::Clamp(int pos) const
{
    // std::clamp needs its bounds in order: a range of 100 to 0 still clamps to 0..100.
    return std::clamp(pos, std::min(m_nLower, m_nUpper), std::max(m_nLower, m_nUpper));
}

int CSpinButtonCtrl::SetPos(int nPos)
{
    const int previous = m_nPos;
    m_nPos = Clamp(nPos);
    WriteBuddy();
    return previous;
}

bool CSpinButtonCtrl::BuddyPos(int& pos) const
{
    auto* edit = qobject_cast<QLineEdit*>(m_buddy.data());
    int value = 0;
    // A number outside the range is rejected, not clamped: with 0..100, a typed 150 returns false
    // and leaves pos alone.
    if (!edit || !AfxTextToInt(edit->text(), value) || Clamp(value) != value)
        return false;
    pos = value;
    return true;
}

void CSpinButtonCtrl::WriteBuddy()
{
    if (!(m_dwStyle & UDS_SETBUDDYINT))
        return;
    if (auto* edit = qobject_cast<QLineEdit*>(m_buddy.data()))
        edit->setText(QString::number(m_nPos));
}

void CSpinButtonCtrl::Step(int nSteps)
{
    if (nSteps == 0)
        return;
    int pos = m_nPos;
    // Without a usable number in the buddy the step starts from the stored position, clamped in
    // case the range has changed since.
    if (!((m_dwStyle & UDS_SETBUDDYINT) && BuddyPos(pos)))
        pos = Clamp(m_nPos);
    const int lo = std::min(m_nLower, m_nUpper);
    const int hi = std::max(m_nLower, m_nUpper);
    // A range given upside down makes the up arrow count down.
    const long long delta = m_nUpper >= m_nLower ? nSteps : -static_cast<long long>(nSteps);
    // Summed in 64 bits, so a step from a limit near the end of int cannot overflow before the
    // comparison.
    long long next = static_cast<long long>(pos) + delta;
    // Wrapping lands on the opposite limit whatever the overshoot: in 0..9, Step(5) from 7 gives
    // 0, not 2; without UDS_WRAP it gives 9.
    if (next > hi)
        next = (m_dwStyle & UDS_WRAP) ? lo : hi;
    else if (next < lo)
        next = (m_dwStyle & UDS_WRAP) ? hi : lo;
    m_nPos = int(next);
    WriteBuddy();
}

LRESULT CSpinButtonCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case UDM_SETRANGE:
        // The casts to 16 bits restore the sign: a lower limit of -5 arrives as 65531.
        SetRange32(std::int16_t(HIWORD(DWORD(lParam))), std::int16_t(LOWORD(DWORD(lParam))));
        return 0;
    case UDM_GETRANGE:
        return LRESULT(MAKELONG(WORD(m_nUpper), WORD(m_nLower)));
    case UDM_SETPOS:
        return LRESULT(WORD(SetPos(std::int16_t(LOWORD(DWORD(lParam))))));
    case UDM_GETPOS: {
        int pos = m_nPos;
        const bool valid = !(m_dwStyle & UDS_SETBUDDYINT) || BuddyPos(pos);
        // A valid typed number becomes the stored position, so GetPos agrees afterwards. With
        // 0..100, "42" returns 42; "abc" returns the old position with 1 in the high word.
        if (valid)
            m_nPos = pos;
        return LRESULT(MAKELONG(WORD(m_nPos), valid ? 0 : 1));
    }
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}
