/*
 * Builds a modal dialog from a resource template out of Qt widgets, runs it and returns the number
 * it was ended with. DoModal creates the widget and its controls, lets OnInitDialog fill them,
 * then runs the Qt event loop and destroys the widget. Button clicks, Esc and the close box all
 * become WM_COMMAND messages, whose handlers normally lead to EndDialog; that records the result
 * and stops the loop. Values move between members and controls through UpdateData, which needs the
 * controls to exist.
 */
#include "platform/window/dialog.h"

#include "platform/resources/resources.h"
#include "platform/window/dataexchange.h"
#include "platform/window/spinbuttonctrl.h"
#include "platform/window/winthread.h"

#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>

namespace {

// Styles of statics and edits beyond the ones the resources name.
constexpr DWORD SS_TYPEMASK = 0x1F;
// Static kinds are numbers compared after masking with SS_TYPEMASK, while the edit styles below
// are tested as single bits. The values overlap, so a style means something only together with its
// control class.
constexpr DWORD SS_CENTER = 0x01;
constexpr DWORD SS_RIGHT = 0x02;
constexpr DWORD ES_CENTER = 0x01;
constexpr DWORD ES_RIGHT = 0x02;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD BS_TYPEMASK = 0x0F;

// The Qt side of a dialog. Esc and the close box become IDCANCEL, as on the
// platform the templates were written for, so a dialog's own handler decides.
class DialogWidget : public QDialog
{
public:
    // CustomizeWindowHint turns off the default title bar hints, so the window gets just the ones
    // listed here.
    DialogWidget(CDialog* dialog, QWidget* owner)
        : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
          m_dialog(dialog)
    {
    }
    void reject() override { Command(IDCANCEL); }
    void accept() override { Command(IDOK); }

private:
    void Command(int id)
    {
        // A result of zero counts as not handled, and the dialog then ends with the id itself.
        // Otherwise the handler decides, and the dialog stays open unless it calls EndDialog.
        if (!m_dialog->SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(id), BN_CLICKED)), 0))
            m_dialog->EndDialog(id);
    }
    CDialog* m_dialog;
};

// Rounds to the nearest whole number, halves away from zero: 5 * 6 / 4 is 7.5 and gives (30 + 2) /
// 4 = 8, and -5 gives -8. The product is formed in 64 bits so that it cannot overflow an int.
int MulDivRound(int value, int mul, int div)
{
    const long long p = static_cast<long long>(value) * mul;
    return int(p >= 0 ? (p + div / 2) / div : (p - div / 2) / div);
}

} // namespace

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd)
{
}

CDialog::~CDialog()
{
    DestroyDialogWidget();
}

QFont CDialog::DialogFont(const DialogTemplateDef& tmpl)
{
    QFont font = QApplication::font();
    // Without DS_SETFONT the font fields do not count, and Qt takes no point size of zero or less;
    // both cases use the application font as it is.
    if (!(tmpl.style & DS_SETFONT) || tmpl.pointSize <= 0)
        return font;
    const QString family = tmpl.fontName ? QString::fromUtf8(tmpl.fontName) : QString();
    // The classic desktop's own dialog font at its own size means "the
    // desktop's font": dialogs then read as the menus and the main window do.
    for (const char* classic : {"MS Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2"})
        if (tmpl.pointSize == 8 && family.compare(QLatin1String(classic), Qt::CaseInsensitive) == 0)
            return font;
    // Another font named is used where it is installed; where it is not, the
    // desktop's own interface font stands in at that size.
    if (!family.isEmpty() && QFontDatabase::families().contains(family, Qt::CaseInsensitive))
        font.setFamily(family);
    font.setPointSize(tmpl.pointSize);
    return font;
}

CDialog::BaseUnits CDialog::GetBaseUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The mean width of the 52 letters, rounded: a total of 390 gives 390 / 26 = 15, then (15 + 1)
    // / 2 = 8 for a mean of 7.5. The lower limit of 1 keeps the dialog from collapsing to nothing.
    return {std::max(1, (width / 26 + 1) / 2), std::max(1, metrics.height())};
}

// A horizontal dialog unit is a quarter of the mean letter width, a vertical one an eighth of the
// font height. With base units of 8 by 16, the point (7, 14) lands on pixel (14, 28).
QRect CDialog::MapDialogRect(const BaseUnits& units, int x, int y, int cx, int cy)
{
    return QRect(MulDivRound(x, units.cx, 4), MulDivRound(y, units.cy, 8),
                 MulDivRound(cx, units.cx, 4), MulDivRound(cy, units.cy, 8));
}

QWidget* CDialog::OwnerWidget() const
{
    if (m_pParentWnd && m_pParentWnd->GetSafeWidget())
        return m_pParentWnd->GetSafeWidget()->window();
    CWnd* mainWnd = AfxGetMainWnd();
    return mainWnd && mainWnd->GetSafeWidget() ? mainWnd->GetSafeWidget()->window() : nullptr;
}

INT_PTR CDialog::DoModal()
{
    const DialogTemplateDef* tmpl = AfxFindDialog(m_nIDTemplate);
    // -1 reports that no dialog ran: the template is missing, or this object already has its
    // widget.
    if (!tmpl || m_pWidget)
        return -1;

    auto* widget = new DialogWidget(this, OwnerWidget());
    // Deleting the owner deletes the dialog as its child, even during OnInitDialog or exec. This
    // pointer turns null then, so use it rather than widget once foreign code has run.
    const QPointer<QDialog> dialog(widget);
    widget->setWindowTitle(QString::fromUtf8(tmpl->caption ? tmpl->caption : ""));
    widget->setWindowModality(Qt::ApplicationModal);
    const QFont font = DialogFont(*tmpl);
    widget->setFont(font);
    const BaseUnits units = GetBaseUnits(font);
    widget->setFixedSize(MapDialogRect(units, 0, 0, tmpl->cx, tmpl->cy).size());
    Attach(widget);

    // Both must be reset before OnInitDialog, which may already call EndDialog; exec is then
    // skipped and the result kept.
    m_nModalResult = -1;
    m_bEnded = false;
    CreateControls(*tmpl, units);
    // An OnInitDialog that returns FALSE has placed the focus itself, and its choice is left
    // alone.
    if (OnInitDialog())
        SetInitialFocus();

    // The rest of the program takes no input meanwhile; shell requests ask
    // whether the main window is enabled.
    CWnd* mainWnd = AfxGetMainWnd();
    // When the main window is already disabled, for instance by an outer dialog, it is left so
    // here, and whoever disabled it enables it again.
    const bool disabled = mainWnd && mainWnd->IsWindowEnabled();
    if (disabled)
        mainWnd->EnableWindow(FALSE);
    if (dialog && !m_bEnded) {
        PlaceOverMainWindow();
        dialog->exec();
    }
    // The main window may have gone or changed while the dialog ran, so the pointer is compared
    // before it is used.
    if (disabled && AfxGetMainWnd() == mainWnd)
        mainWnd->EnableWindow(TRUE);

    // Gone without EndDialog (its owner went away): as if cancelled.
    if (!m_bEnded)
        m_nModalResult = IDCANCEL;
    DestroyDialogWidget();
    return m_nModalResult;
}

void CDialog::DestroyDialogWidget()
{
    // Held separately because DestroyWindow may let go of m_pWidget. Should the widget itself be
    // deleted there, this pointer is null and the delete below does nothing.
    const QPointer<QWidget> widget = m_pWidget.data();
    if (widget)
        DestroyWindow();
    delete widget.data(); // now, not at some later turn of the event loop
    m_controls.clear();
}

void CDialog::CreateControls(const DialogTemplateDef& tmpl, const BaseUnits& units)
{
    // Labels are linked in a second pass, since the control a label belongs to comes later in the
    // template and does not exist yet. The index refers to the template, not to m_controls, which
    // lacks any spin button that failed to be created.
    std::vector<std::pair<QLabel*, size_t>> mnemonicLabels;
    for (size_t i = 0; i < tmpl.items.size(); ++i) {
        const DialogItemDef& item = tmpl.items[i];
        const QRect rect = MapDialogRect(units, item.x, item.y, item.cx, item.cy);
        if (item.cls == ControlClass::UpDown) {
            auto spin = std::make_unique<CSpinButtonCtrl>();
            // RECT edges lie one past the last pixel, while QRect::right() is the last pixel
            // itself: left 10 and width 20 need 30 here, but right() would give 29.
            const RECT r{rect.left(), rect.top(), rect.left() + rect.width(),
                         rect.top() + rect.height()};
            if (spin->Create(item.style, r, this, UINT(item.id)))
                m_controls.push_back(std::move(spin));
            continue;
        }
        QWidget* control = CreateControl(item, rect, units);
        control->setEnabled(!(item.style & WS_DISABLED));
        control->setVisible(item.style & WS_VISIBLE);
        auto wnd = std::make_unique<CWnd>();
        wnd->Attach(control);
        wnd->SetDlgCtrlID(UINT(item.id));
        m_controls.push_back(std::move(wnd));
        if (auto* label = qobject_cast<QLabel*>(control);
            label && item.cls == ControlClass::Static && (item.style & SS_TYPEMASK) != SS_ICON)
            mnemonicLabels.emplace_back(label, i);
    }
    // A label's access key moves to the next control that takes the focus;
    // a label just before an edit field names it for a screen reader.
    for (auto [label, index] : mnemonicLabels) {
        const DialogItemDef& item = tmpl.items[index];
        const bool mnemonic = !(item.style & SS_NOPREFIX) && label->text().contains(u'&');
        // The search ends at the first tab stop whether or not it becomes the buddy, so a label is
        // never tied to a control further on.
        for (size_t j = index + 1; j < tmpl.items.size(); ++j) {
            if (!(tmpl.items[j].style & WS_TABSTOP))
                continue;
            CWnd* target = GetDlgItem(tmpl.items[j].id);
            if (target && (mnemonic || tmpl.items[j].cls == ControlClass::Edit))
                label->setBuddy(target->GetSafeWidget());
            break;
        }
    }
}

// The new widget is a child of the dialog widget, which deletes it; the CWnd that the caller
// attaches is owned by m_controls.
QWidget* CDialog::CreateControl(const DialogItemDef& item, const QRect& rect, const BaseUnits&)
{
    const QString text = QString::fromUtf8(item.text ? item.text : "");
    switch (item.cls) {
    case ControlClass::Edit: {
        auto* edit = new QLineEdit(text, m_pWidget);
        edit->setFrame(item.style & WS_BORDER);
        edit->setAlignment(Qt::AlignVCenter | ((item.style & ES_RIGHT)    ? Qt::AlignRight
                                               : (item.style & ES_CENTER) ? Qt::AlignHCenter
                                                                          : Qt::AlignLeft));
        edit->setReadOnly(item.style & ES_READONLY);
        // Keeps anything but digits from being typed, a minus sign included. An empty field is
        // still accepted, so the check for a missing number belongs to the data exchange.
        if (item.style & ES_NUMBER)
            edit->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]*")), edit));
        // Without WS_TABSTOP the field is left out of the tab order but can still be clicked.
        // SetInitialFocus relies on the same distinction.
        edit->setFocusPolicy((item.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
        edit->setGeometry(rect);
        return edit;
    }
    case ControlClass::Button: {
        auto* button = new QPushButton(text, m_pWidget);
        const DWORD kind = item.style & BS_TYPEMASK;
        button->setDefault(kind == BS_DEFPUSHBUTTON);
        button->setFocusPolicy((item.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
        const int id = item.id;
        // Unlike Esc and the close box, a button whose command has no handler does not end the
        // dialog.
        QObject::connect(button, &QPushButton::clicked, button, [this, id] {
            SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(id), BN_CLICKED)), 0);
        });
        button->setGeometry(rect);
        return button;
    }
    case ControlClass::Static:
    case ControlClass::UpDown:
        break;
    }
    auto* label = new QLabel(m_pWidget);
    label->setFocusPolicy(Qt::NoFocus);
    label->setGeometry(rect);
    const DWORD kind = item.style & SS_TYPEMASK;
    if (kind == SS_ICON) {
        // An icon static takes the size of the icon, not of its rectangle.
        const int size = 32;
        const QIcon icon(AfxFindIconPath(item.iconId));
        label->setPixmap(icon.pixmap(size, size));
        label->setGeometry(rect.x(), rect.y(), size, size);
        return label;
    }
    label->setText(text);
    label->setTextFormat(Qt::PlainText);
    const QFontMetrics metrics(m_pWidget->font());
    if (rect.height() < 2 * metrics.height()) {
        // Room for one line: the stand-in font runs wider than the one the
        // template was measured with, so let the line run on rather than
        // wrap into a second line nobody would see.
        const int needed = metrics.horizontalAdvance(text) + 2;
        // The width never drops below the template's and stops at the dialog's right edge. At x =
        // 10, width 100 in a dialog of 300, room is 290: a text needing 130 gets 130, one needing
        // 400 gets 290. Taking the maximum keeps the upper limit from falling below the lower one,
        // which std::clamp does not allow.
        const int room = std::max(rect.width(), m_pWidget->width() - rect.x());
        label->resize(std::clamp(needed, rect.width(), room), rect.height());
    } else {
        label->setWordWrap(true);
    }
    label->setAlignment(Qt::AlignTop | (kind == SS_CENTER  ? Qt::AlignHCenter
                                        : kind == SS_RIGHT ? Qt::AlignRight
                                                           : Qt::AlignLeft));
    if ((item.style & SS_NOPREFIX) || !text.contains(u'&'))
        return label;
    // Shown without the marks; the buddy set later gives the access key.
    label->setTextFormat(Qt::AutoText);
    return label;
}

void CDialog::SetInitialFocus()
{
    // OnInitDialog has run by now and the widget may be gone.
    if (!m_pWidget)
        return;
    for (const auto& control : m_controls) {
        QWidget* w = control->GetSafeWidget();
        // The dialog is not shown yet, so isVisible() would be false for all controls; isHidden()
        // tells which ones were hidden on purpose.
        if (!w || w->focusPolicy() != Qt::StrongFocus || !w->isEnabled() || w->isHidden())
            continue;
        w->setFocus(Qt::TabFocusReason);
        // An edit that gets the focus this way shows its text selected.
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->selectAll();
        return;
    }
}

void CDialog::PlaceOverMainWindow()
{
    QWidget* dialog = m_pWidget;
    CWnd* mainWnd = AfxGetMainWnd();
    QWidget* reference = mainWnd ? mainWnd->GetSafeWidget() : nullptr;
    // Without a visible main window the dialog is centred on its visible owner, and failing that
    // on the primary screen.
    if (!reference || !reference->isVisible())
        reference = dialog->parentWidget() && dialog->parentWidget()->isVisible()
                        ? dialog->parentWidget()->window()
                        : nullptr;
    QScreen* screen = reference ? reference->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const QPoint centre = reference ? reference->frameGeometry().center() : available.center();
    QPoint topLeft = centre - QPoint(dialog->width() / 2, dialog->height() / 2);
    if (!available.isEmpty()) {
        // Keeps the dialog on the screen. On one spanning 0 to 1919 a dialog 400 wide may start at
        // 1519 at most. For one 2000 wide that limit would be -81, so it is raised to 0 and the
        // left edge stays in view.
        topLeft.setX(std::clamp(topLeft.x(), available.left(),
                                std::max(available.left(), available.right() - dialog->width())));
        topLeft.setY(std::clamp(topLeft.y(), available.top(),
                                std::max(available.top(), available.bottom() - dialog->height())));
    }
    dialog->move(topLeft);
}

void CDialog::EndDialog(int nResult)
{
    m_nModalResult = nResult;
    // Set before done(), which makes exec return to DoModal, where the flag is read. The result is
    // recorded even when the widget has already gone.
    m_bEnded = true;
    if (auto* dialog = qobject_cast<QDialog*>(m_pWidget.data()))
        dialog->done(nResult);
}

// FALSE means a check failed and the user has been told. Nothing is rolled back: members written
// before the failing field keep their new values.
BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        return FALSE;
    }
    return TRUE;
}

// Copies the members to the controls, so an override should set its members before calling this.
// TRUE asks DoModal to choose the initial focus.
BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // On failure the dialog stays open with the focus on the field to correct.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

// With nothing to exchange, UpdateData succeeds and OK simply closes the dialog.
void CDialog::DoDataExchange(CDataExchange*) {}
