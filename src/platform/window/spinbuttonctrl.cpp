/*
 * Steps a number from a pair of arrow buttons and keeps it in line with the edit field beside
 * them, the buddy. Arrow clicks and, with UDS_ARROWKEYS, Up and Down in the buddy both end in
 * Step, which starts from the number the buddy shows or from m_nPos, applies the limits and writes
 * the result back through WriteBuddy. SetBuddy ties the two widgets together: it installs the key
 * filter, places the control and marks the field with a property. That property lets the
 * accessibility classes find the control from the field alone. Style and widget must be in place
 * before a buddy is set, as SetBuddy reads both.
 */
#include "platform/window/spinbuttonctrl.h"

#include "platform/window/dataexchange.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace {

// The property of an edit field that names the up-down stepping it.
constexpr char kSpinOfBuddy[] = "afxSpinButton";

// An edit field without the property yields a null object here, and so a null result; callers take
// that as having no up-down.
CSpinButtonCtrl* SpinOf(const QLineEdit* edit)
{
    auto* spin = qobject_cast<QWidget*>(edit->property(kSpinOfBuddy).value<QObject*>());
    return spin ? dynamic_cast<CSpinButtonCtrl*>(CWnd::FromWidget(spin)) : nullptr;
}

// What a screen reader meets in the edit field of an up-down: a spin button
// named by its label, whose number it can read, set and hear change, and
// whose text it edits as in any field.
class SpinFieldAccessible : public QAccessibleWidget,
                            public QAccessibleTextInterface,
                            public QAccessibleEditableTextInterface,
                            public QAccessibleValueInterface
{
public:
    explicit SpinFieldAccessible(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::SpinBox) {}

    // Each interface is a separate base with its own address inside the object, so the cast must
    // be made before the type is lost to void*. Returning plain this would hand Qt a wrong
    // pointer.
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        switch (t) {
        case QAccessible::TextInterface:
            return static_cast<QAccessibleTextInterface*>(this);
        case QAccessible::EditableTextInterface:
            return static_cast<QAccessibleEditableTextInterface*>(this);
        case QAccessible::ValueInterface:
            return static_cast<QAccessibleValueInterface*>(this);
        default:
            return QAccessibleWidget::interface_cast(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State st = QAccessibleWidget::state();
        st.editable = !Edit()->isReadOnly();
        st.readOnly = Edit()->isReadOnly();
        st.selectableText = true;
        return st;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return Edit()->text();
        return QAccessibleWidget::text(t);
    }

    void setText(QAccessible::Text t, const QString& text) override
    {
        if (t == QAccessible::Value && !Edit()->isReadOnly())
            Edit()->setText(text);
        else
            QAccessibleWidget::setText(t, text);
    }

    // The value: the number the field shows, or the up-down's position.
    QVariant currentValue() const override
    {
        int value = 0;
        // The number in the field is reported as typed, even when it lies outside the range; only
        // text that is no number falls back to the stored position.
        if (AfxTextToInt(Edit()->text(), value))
            return value;
        const CSpinButtonCtrl* spin = SpinOf(Edit());
        return spin ? spin->GetPos() : QVariant();
    }
    void setCurrentValue(const QVariant& value) override
    {
        // Going through SetPos clamps the value to the range. The field's text follows only with
        // UDS_SETBUDDYINT, since WriteBuddy does nothing without it.
        if (CSpinButtonCtrl* spin = SpinOf(Edit()); spin && !Edit()->isReadOnly())
            spin->SetPos(value.toInt());
    }
    QVariant maximumValue() const override { return Limit(true); }
    QVariant minimumValue() const override { return Limit(false); }
    QVariant minimumStepSize() const override { return 1; }

    // The text, as the field holds it.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        // A line edit has at most one selection, so index 0 is the only one. The end offset is
        // exclusive: three characters selected from offset 2 give 2 and 5.
        if (selectionIndex == 0 && Edit()->hasSelectedText()) {
            *startOffset = Edit()->selectionStart();
            *endOffset = *startOffset + int(Edit()->selectedText().size());
        }
    }
    int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        // Replaces what was selected before, because the field can hold just one selection.
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            Edit()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        // The field takes a start and a length, not two offsets: 2 to 5 becomes start 2, length 3.
        if (selectionIndex == 0)
            Edit()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return Edit()->cursorPosition(); }
    void setCursorPosition(int position) override { Edit()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override
    {
        return Edit()->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(Edit()->text().size()); }
    QRect characterRect(int offset) const override
    {
        const QLineEdit* edit = Edit();
        const QFontMetrics metrics(edit->font());
        const QString text = edit->text();
        if (offset < 0 || offset >= text.size())
            return QRect();
        const QRect inside = edit->contentsRect();
        // The place is worked out from the font: the width of the text before the character, two
        // pixels in from the contents rectangle, with the line centred vertically.
        const int x = inside.left() + 2 + metrics.horizontalAdvance(text.left(offset));
        const QRect local(x, inside.top() + (inside.height() - metrics.height()) / 2,
                          metrics.horizontalAdvance(text.at(offset)), metrics.height());
        return QRect(edit->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        // Screen readers give points in screen coordinates, while the field expects its own.
        return Edit()->cursorPositionAt(Edit()->mapFromGlobal(point));
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return QString();
    }

    void deleteText(int startOffset, int endOffset) override
    {
        // Deleting and inserting are both special cases of replaceText, so the read-only check
        // there covers all three.
        replaceText(startOffset, endOffset, QString());
    }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        if (Edit()->isReadOnly())
            return;
        QString all = Edit()->text();
        // Replacing 1 to 3 of "1234" with "9" removes two characters and gives "194". An insertion
        // has equal offsets and removes nothing.
        all.replace(startOffset, endOffset - startOffset, text);
        Edit()->setText(all);
    }

private:
    QLineEdit* Edit() const { return static_cast<QLineEdit*>(widget()); }
    QVariant Limit(bool upper) const
    {
        const CSpinButtonCtrl* spin = SpinOf(Edit());
        if (!spin)
            return QVariant();
        int lower = 0;
        int higher = 0;
        spin->GetRange32(lower, higher);
        // The range may be given upside down, but a reader expects ordered limits: 100 to 0 still
        // reports 100 as the maximum and 0 as the minimum.
        return upper ? std::max(lower, higher) : std::min(lower, higher);
    }
};

QAccessibleInterface* SpinFieldFactory(const QString&, QObject* object)
{
    auto* edit = qobject_cast<QLineEdit*>(object);
    // Qt asks the factory about objects of every kind. Null leaves the object to other factories,
    // so a field whose property has been cleared is no longer claimed here.
    if (!edit || !edit->property(kSpinOfBuddy).isValid())
        return nullptr;
    return new SpinFieldAccessible(edit);
}

// Makes the field a spin button for a screen reader, and drops what it may
// have been told of the field before.
void ExposeAsSpinField(QLineEdit* edit, QWidget* spin)
{
    // The static initialiser runs once, so the factory is installed a single time however many
    // up-downs are made.
    static const bool installed = [] {
        QAccessible::installFactory(SpinFieldFactory);
        return true;
    }();
    (void)installed;
    // Must come before the query below, as the factory recognises the field by this property.
    edit->setProperty(kSpinOfBuddy, QVariant::fromValue<QObject*>(spin));
    if (!QAccessible::isActive())
        return;
    // Qt caches interfaces. One made while the field was still a plain edit has another role, and
    // is deleted so that the next query goes through the factory.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(edit);
    if (iface && iface->role() != QAccessible::SpinBox)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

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
        // Combinations with Alt, Control or Meta are left to the buddy; Shift does not prevent a
        // step.
        if (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))
            return false;
        if (key->key() == Qt::Key_Up) {
            m_spin->Step(1);
            // Returning true consumes the key, so the buddy does not act on it as well.
            return true;
        }
        if (key->key() == Qt::Key_Down) {
            m_spin->Step(-1);
            return true;
        }
        return false;
    }

private:
    // Not owned. The filter belongs to the up-down's widget, and the control's destructor takes it
    // off the buddy so that no key press reaches a destroyed control.
    CSpinButtonCtrl* m_spin;
};

QToolButton* MakeArrow(QWidget* parent, Qt::ArrowType type, const QString& name)
{
    auto* button = new QToolButton(parent);
    button->setArrowType(type);
    // An arrow has no text for a screen reader to say.
    button->setAccessibleName(name);
    // Clicking an arrow leaves the keyboard focus where it was, usually in the buddy.
    button->setFocusPolicy(Qt::NoFocus);
    // Holding the button down repeats clicked, and each repeat makes one more Step.
    button->setAutoRepeat(true);
    // With size hints ignored, the layout shares the given rectangle between the arrows however
    // small it is.
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    return button;
}

} // namespace

IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)

CSpinButtonCtrl::CSpinButtonCtrl() = default;

CSpinButtonCtrl::~CSpinButtonCtrl()
{
    // Both are QPointers and turn null when their objects are deleted, so either may go before the
    // control does.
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
    // The search runs before this control's own widget is made, otherwise it would find itself as
    // the last child. Children without a CWnd are passed over, and the last match wins.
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
    // The widget is the connection's context, so the lambda and its captured this are dropped when
    // the widget goes.
    QObject::connect(up, &QToolButton::clicked, widget, [this] { Step(1); });
    QObject::connect(down, &QToolButton::clicked, widget, [this] { Step(-1); });
    widget->setFocusPolicy(Qt::NoFocus);
    widget->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    widget->setEnabled(!(dwStyle & WS_DISABLED));
    widget->setVisible(dwStyle & WS_VISIBLE);

    // Style and widget are set before SetBuddy, which reads them to decide on the key filter and
    // the alignment.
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
    // Taken before m_buddy changes, as the caller gets the old buddy back.
    CWnd* previous = GetBuddy();
    if (m_buddy && m_keyFilter)
        m_buddy->removeEventFilter(m_keyFilter);
    if (auto* edit = qobject_cast<QLineEdit*>(m_buddy.data()))
        edit->setProperty(kSpinOfBuddy, QVariant());
    m_buddy = pWndBuddy ? pWndBuddy->GetSafeWidget() : nullptr;
    if (!m_buddy)
        return previous;
    if (auto* edit = qobject_cast<QLineEdit*>(m_buddy.data()); edit && m_pWidget)
        ExposeAsSpinField(edit, m_pWidget);
    if ((m_dwStyle & UDS_ARROWKEYS) && m_pWidget) {
        // One filter serves every later buddy; it is moved from field to field rather than made
        // anew.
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
    // Both geometries are in parent coordinates and can only be combined when the parent is the
    // same.
    if (m_buddy->parentWidget() != m_pWidget->parentWidget())
        return;
    // Inside the buddy's rectangle, which gives up the room it takes.
    const QRect b = m_buddy->geometry();
    // Leaves the buddy at least one pixel: a 16-pixel up-down on a 12-pixel buddy shrinks to 11.
    const int width = std::min(m_pWidget->width(), std::max(0, b.width() - 1));
    if (m_dwStyle & UDS_ALIGNRIGHT) {
        m_buddy->setGeometry(b.x(), b.y(), b.width() - width, b.height());
        // QRect::right() is the last pixel inside, hence the + 1. For a buddy at x 10, width 80,
        // and an up-down of 16, the buddy keeps 10 to 73 and the up-down starts at 89 + 1 - 16 =
        // 74.
        m_pWidget->setGeometry(b.right() + 1 - width, b.y(), width, b.height());
    } else {
        m_buddy->setGeometry(b.x() + width, b.y(), b.width() - width, b.height());
        m_pWidget->setGeometry(b.x(), b.y(), width, b.height());
    }
}

void CSpinButtonCtrl::SetRange32(int nLower, int nUpper)
{
    // The order is kept as given, because Step reads its direction from it. The position is not
    // touched here; the next SetPos or Step brings it into the range.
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
    // std::clamp requires its lower bound not to exceed the upper, which an upside-down range
    // would break.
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
    // On failure pos is left alone, and callers rely on that. With a range of 0 to 100, "250"
    // clamps to 100, differs from itself and is refused.
    if (!edit || !AfxTextToInt(edit->text(), value) || Clamp(value) != value)
        return false;
    pos = value;
    return true;
}

void CSpinButtonCtrl::WriteBuddy()
{
    if (!(m_dwStyle & UDS_SETBUDDYINT))
        return;
    auto* edit = qobject_cast<QLineEdit*>(m_buddy.data());
    if (!edit)
        return;
    edit->setText(QString::number(m_nPos));
    // A screen reader says the new number, as it would of any spin button.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(edit, m_nPos);
        QAccessible::updateAccessibility(&event);
    }
}

void CSpinButtonCtrl::Step(int nSteps)
{
    if (nSteps == 0)
        return;
    int pos = m_nPos;
    // A number typed since the last step is the starting point if it is valid; otherwise the
    // stored position is, clamped in case the range has changed.
    if (!((m_dwStyle & UDS_SETBUDDYINT) && BuddyPos(pos)))
        pos = Clamp(m_nPos);
    const int lo = std::min(m_nLower, m_nUpper);
    const int hi = std::max(m_nLower, m_nUpper);
    // A range given upside down makes the up arrow count down.
    const long long delta = m_nUpper >= m_nLower ? nSteps : -static_cast<long long>(nSteps);
    // The sum is made in 64 bits so that a step near the limits of int cannot overflow.
    long long next = static_cast<long long>(pos) + delta;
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
        // The low word is the upper limit and the high word the lower. The signed 16-bit casts
        // keep negatives: 0xFFFB is read as -5.
        SetRange32(std::int16_t(HIWORD(DWORD(lParam))), std::int16_t(LOWORD(DWORD(lParam))));
        return 0;
    case UDM_GETRANGE:
        // Only the low 16 bits of each limit fit, so an upper limit of 70000 set through
        // SetRange32 comes back as 4464.
        return LRESULT(MAKELONG(WORD(m_nUpper), WORD(m_nLower)));
    case UDM_SETPOS:
        return LRESULT(WORD(SetPos(std::int16_t(LOWORD(DWORD(lParam))))));
    case UDM_GETPOS: {
        int pos = m_nPos;
        const bool valid = !(m_dwStyle & UDS_SETBUDDYINT) || BuddyPos(pos);
        // A valid number typed into the buddy becomes the position, so GetPos agrees afterwards.
        // Otherwise the old position is returned with 1 in the high word.
        if (valid)
            m_nPos = pos;
        return LRESULT(MAKELONG(WORD(m_nPos), valid ? 0 : 1));
    }
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}
