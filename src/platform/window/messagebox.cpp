#include "platform/window/messagebox.h"

#include "platform/resources/resources.h"
#include "platform/window/winthread.h"
#include "platform/window/wnd.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTextBoundaryFinder>

#include <vector>

namespace {

AfxMessageBoxHook g_hook = nullptr;
AfxMessageBoxObserver g_observer = nullptr;
CMessageBoxCollector* g_pCollector = nullptr;

void Tell(const QString& text, const QString& caption, UINT nType, int nResult)
{
    if (g_observer)
        g_observer(text, caption, nType, nResult);
}

QMessageBox::Icon IconOf(UINT nType)
{
    switch (nType & MB_ICONMASK) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::Warning;
    }
}

struct ButtonDef
{
    QMessageBox::StandardButton button;
    int result;
};

// The buttons of a set in the order they are counted for MB_DEFBUTTONn.
std::vector<ButtonDef> ButtonsOf(UINT nType)
{
    switch (nType & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, IDABORT},
                {QMessageBox::Retry, IDRETRY},
                {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
        return {
            {QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL:
        return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    // MB_OK and any set not named above get a single OK button.
    default:
        return {{QMessageBox::Ok, IDOK}};
    }
}

// Longer runs without a space than this may break between any two
// characters; shorter ones only where the text allows it.
constexpr qsizetype kLongestUnbrokenRun = 30;

// The text with a zero-width space between the characters of every long run
// without a space (a long file name), so that it wraps inside the box
// rather than running past its edge.
QString WithBreaks(const QString& text)
{
    constexpr QChar kBreak(0x200B);
    QString out;
    out.reserve(text.size() * 2);
    qsizetype runStart = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !text.at(i).isSpace())
            continue;
        const QString run = text.mid(runStart, i - runStart);
        if (run.size() <= kLongestUnbrokenRun) {
            out += run;
        } else {
            QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, run);
            qsizetype from = 0;
            for (qsizetype to = graphemes.toNextBoundary(); to > 0 && to <= run.size();
                 to = graphemes.toNextBoundary()) {
                if (from > 0)
                    out += kBreak;
                out += QStringView(run).mid(from, to - from);
                from = to;
            }
        }
        if (i < text.size())
            out += text.at(i);
        runStart = i + 1;
    }
    return out;
}

// Without an owner Qt puts a box a guessed frame's height above the middle of
// the screen; this one stands in the middle of the screen's free area.
class MessageBox : public QMessageBox
{
public:
    MessageBox(Icon icon, const QString& caption, const QString& text, QWidget* owner)
        : QMessageBox(icon, caption, WithBreaks(text), NoButton, owner), m_strText(text)
    {
        setTextFormat(Qt::PlainText);
        // A screen reader reads the text as it is, without the breaks.
        if (auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            label && QMessageBox::text() != text)
            label->setAccessibleName(text);
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event); // sizes the box, then places it
        if (parentWidget() || event->spontaneous() || !screen())
            return;
        move(screen()->availableGeometry().center() - rect().center());
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        QMessageBox::keyPressEvent(event);
        // Ctrl+C copies the box's text, the breaks taken out again.
        if (event->matches(QKeySequence::Copy) && text() != m_strText)
            if (QClipboard* clipboard = QGuiApplication::clipboard())
                clipboard->setText(clipboard->text().replace(text(), m_strText));
    }

private:
    QString m_strText;
};

int ShowBox(const QString& text, const QString& caption, UINT nType)
{
    QWidget* owner = QApplication::activeModalWidget();
    CWnd* mainWnd = AfxGetMainWnd();
    if (!owner && mainWnd)
        owner = mainWnd->GetSafeWidget();
    // A main window not shown yet (a start-up error) is no place to centre
    // on: without an owner the box stands in the middle of the screen.
    if (owner && !owner->window()->isVisible())
        owner = nullptr;

    MessageBox box(IconOf(nType), caption, text, owner);
    box.setWindowModality(Qt::ApplicationModal);
    const std::vector<ButtonDef> buttons = ButtonsOf(nType);
    std::vector<QPushButton*> added;
    for (const ButtonDef& b : buttons)
        added.push_back(box.addButton(b.button));
    const size_t def = (nType & MB_DEFMASK) >> 8;
    box.setDefaultButton(added[def < added.size() ? def : 0]);
    // Esc means Cancel where there is one, and the only button of OK boxes.
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].result == IDCANCEL || buttons.size() == 1)
            box.setEscapeButton(added[i]);

    // The rest of the program takes no input meanwhile; shell requests ask
    // whether the main window is enabled.
    const bool disabled = mainWnd && mainWnd->IsWindowEnabled();
    if (disabled)
        mainWnd->EnableWindow(FALSE);
    box.exec();
    if (disabled && AfxGetMainWnd() == mainWnd)
        mainWnd->EnableWindow(TRUE);

    QAbstractButton* clicked = box.clickedButton();
    for (size_t i = 0; i < added.size(); ++i)
        if (clicked == added[i])
            return buttons[i].result;
    // Closed without a button: what Esc would have given.
    for (const ButtonDef& b : buttons)
        if (b.result == IDCANCEL)
            return IDCANCEL;
    return buttons.size() == 1 ? buttons[0].result : IDCANCEL;
}

} // namespace

QString AfxElidePath(const QString& path, qsizetype nMaxChars)
{
    const QChar ellipsis(0x2026);
    if (path.size() <= nMaxChars || nMaxChars < 3)
        return path;
    // More of the end than of the start: the file name matters most.
    qsizetype head = (nMaxChars - 1) / 3;
    // For 80 characters the head is 79 / 3 = 26 and the tail 53, which with the ellipsis makes 80.
    // The surrogate checks below can each shorten the result by one.
    qsizetype tail = nMaxChars - 1 - head;
    // Never cut a character given as two UTF-16 units in half.
    if (head > 0 && path.at(head - 1).isHighSurrogate())
        --head;
    if (path.at(path.size() - tail).isLowSurrogate())
        --tail;
    return path.left(head) + ellipsis + path.right(tail);
}

QString AfxGetMessageBoxCaption()
{
    // The name set for the application wins, then the title string in the resources, then Qt's
    // display name.
    if (const QString name = AfxGetAppName(); !name.isEmpty())
        return name;
    QString title;
    if (AfxLoadString(AFX_IDS_APP_TITLE, title) && !title.isEmpty())
        return title;
    return QGuiApplication::applicationDisplayName();
}

int AfxMessageBox(const QString& text, UINT nType, UINT)
{
    if (CMessageBoxCollector::Keep(text, nType))
        return IDOK;
    const QString caption = AfxGetMessageBoxCaption();
    Tell(text, caption, nType, 0);
    const int result = g_hook ? g_hook(text, nType) : ShowBox(text, caption, nType);
    Tell(text, caption, nType, result);
    return result;
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    return AfxMessageBox(AfxLoadString(nIDPrompt), nType,
                         nIDHelp == UINT(-1) ? nIDPrompt : nIDHelp);
}

void AfxSetMessageBoxHook(AfxMessageBoxHook hook)
{
    // Null brings the real boxes back.
    g_hook = hook;
}

void AfxSetMessageBoxObserver(AfxMessageBoxObserver observer)
{
    g_observer = observer;
}

CMessageBoxCollector::CMessageBoxCollector() : m_pOuter(g_pCollector)
{
    g_pCollector = this;
}

CMessageBoxCollector::~CMessageBoxCollector()
{
    // Collectors live on the stack, one inside the other: the innermost goes first.
    Q_ASSERT(g_pCollector == this);
    g_pCollector = m_pOuter;
}

bool CMessageBoxCollector::Keep(const QString& text, UINT nType)
{
    if (!g_pCollector || (nType & MB_TYPEMASK) != MB_OK)
        return false;
    g_pCollector->m_texts.append(text);
    return true;
}
