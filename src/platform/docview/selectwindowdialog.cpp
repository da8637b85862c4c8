#include "platform/docview/selectwindowdialog.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>

namespace {

// Wide enough for a usual file name; a longer one is cut in the middle
// rather than make the box as wide as the screen.
constexpr int kListWidthInChars = 40;
constexpr int kListRows = 8;

// The sunken border of a list, drawn around it. A plain widget, so that a
// screen reader meets no frame of its own between the dialog and the list.
class ListBorder : public QWidget
{
public:
    ListBorder(QWidget* parent, int width) : QWidget(parent), m_nWidth(width) {}
    const int m_nWidth;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QStyleOptionFrame option;
        option.initFrom(this);
        option.frameShape = QFrame::StyledPanel;
        option.state |= QStyle::State_Sunken;
        option.lineWidth = m_nWidth;
        option.midLineWidth = 0;
        style()->drawPrimitive(QStyle::PE_Frame, &option, &painter, this);
    }
};

} // namespace

CSelectWindowDialog::CSelectWindowDialog(const std::vector<QMdiSubWindow*>& windows,
                                         QMdiSubWindow* active, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_pList(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("Select Window"));
    auto* label = new QLabel(QStringLiteral("&Select Window:"), this);
    label->setBuddy(m_pList);
    m_pList->setAccessibleName(QStringLiteral("Select Window"));
    m_pList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QFontMetrics metrics(m_pList->font());
    const int width = metrics.averageCharWidth() * kListWidthInChars;
    // Room for the vertical scroll bar beside the widest title.
    const int extra =
        style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * m_pList->frameWidth() + 8;
    m_pList->setMinimumSize(width + extra, metrics.height() * kListRows);
    for (QMdiSubWindow* sub : windows) {
        if (!sub)
            continue;
        m_windows.emplace_back(sub);
        auto* item = new QListWidgetItem(
            metrics.elidedText(sub->windowTitle(), Qt::ElideMiddle, width), m_pList);
        item->setToolTip(sub->windowTitle());
        if (sub == active)
            m_pList->setCurrentItem(item);
    }
    if (!m_pList->currentItem() && m_pList->count() > 0)
        m_pList->setCurrentRow(0);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Enter reaches the default button; a double click chooses as well.
    connect(m_pList, &QListWidget::itemDoubleClicked, this, [this] { accept(); });

    // The border is drawn around the list rather than by it: Qt counts a
    // row as seen when it meets the list's own rectangle, border included,
    // so the row just scrolled out of sight would still be "showing" to a
    // screen reader.
    auto* border = new ListBorder(this, m_pList->frameWidth());
    m_pList->setFrameShape(QFrame::NoFrame);
    auto* bordered = new QVBoxLayout(border);
    bordered->setContentsMargins(border->m_nWidth, border->m_nWidth, border->m_nWidth,
                                 border->m_nWidth);
    bordered->addWidget(m_pList);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(border);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_pList->setFocus();
}

QMdiSubWindow* CSelectWindowDialog::GetSelectedWindow() const
{
    const int row = m_pList->currentRow();
    // A current row need not be selected: Ctrl and a click can deselect it. The row is checked
    // first, as an empty list has no current item to ask.
    if (row < 0 || row >= int(m_windows.size()) || !m_pList->currentItem()->isSelected())
        return nullptr;
    return m_windows[std::size_t(row)];
}
