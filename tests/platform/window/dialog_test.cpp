// Dialogs from a template of this test's own, and the framework's message boxes.
#include "platform/docview/winapp.h"
#include "platform/resources/resources.h"
#include "platform/window/dataexchange.h"
#include "platform/window/dialog.h"
#include "platform/window/messagebox.h"
#include "support/messageboxrecord.h"
#include "support/modaldriver.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using modaldriver::WhenModal;

namespace {

// Runs template dialogs and message boxes for real and checks what the caller gets back: the
// result code, the exchanged number, the layout, the caption and the icon. A modal call blocks, so
// each test that needs input first hands WhenModal a callback, which then acts inside the open
// box, and checks the captured values once the call has returned. The fixture swaps in this test's
// own resource tables and a hook that counts message boxes instead of opening them; both are
// global, so TearDown puts them back. The last test removes the hook to see real boxes.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// Positions and sizes are in dialog units, not pixels. The label's 20 units are too few for its
// text on purpose, and OK must stay ahead of Cancel because a test clicks the first push button it
// finds.
constexpr DialogItemDef kItems[] = {
    {ControlClass::Static, -1, "A rather long caption line", 7, 7, 20, 8, kChild | SS_LEFT},
    {ControlClass::Edit, 200, "", 7, 20, 80, 14, kChild | WS_BORDER | WS_TABSTOP},
    {ControlClass::Button, IDOK, "OK", 7, 40, 50, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {ControlClass::Button, IDCANCEL, "Cancel", 60, 40, 50, 14, kChild | WS_TABSTOP},
};
constexpr DialogTemplateDef kDialogs[] = {
    {300, "Test", 0, 0, 120, 60, WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 8, "No Such Font", kItems},
};
// The range message gets its limits put in for %1 and %2, so a check against 1 and 9 reads
// "between 1 and 9."
constexpr StringDef kStrings[] = {
    {AFX_IDS_APP_TITLE, "Title From Strings"},
    {AFX_IDP_PARSE_INT, "Please enter an integer."},
    {AFX_IDP_PARSE_INT_RANGE, "Please enter an integer between %1 and %2."},
};
const ResourceTables kTables = {{}, {}, {}, {}, {}, kStrings, kDialogs, nullptr};

int g_boxes = 0;

class NumberDialog : public CDialog
{
public:
    NumberDialog() : CDialog(300) {}
    int m_nValue = 5;
    bool m_bEndAtInit = false;

protected:
    // Serves both directions: it shows m_nValue in control 200 when the dialog opens and reads it
    // back on OK. The range check must follow the transfer, since it tests the value just read: 10
    // fails, 8 passes.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, 200, m_nValue);
        DDV_MinMaxInt(pDX, m_nValue, 1, 9);
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        if (m_bEndAtInit)
            EndDialog(42);
        return TRUE;
    }
};

class DialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Kept so that TearDown can restore whatever tables were installed before this test.
        m_pPrevious = AfxGetResourceTables();
        AfxSetResourceTables(&kTables);
        g_boxes = 0;
        AfxResetMessageBoxRecord();
        AfxSetMessageBoxHook([](const QString&, UINT) {
            ++g_boxes;
            return IDOK;
        });
        m_watchdog = modaldriver::Watchdog();
    }
    void TearDown() override
    {
        m_watchdog.reset();
        AfxSetMessageBoxHook(nullptr);
        AfxSetResourceTables(m_pPrevious);
    }
    std::unique_ptr<QTimer> m_watchdog;
    const ResourceTables* m_pPrevious = nullptr;
};

// The typed text is no integer, so an exchange on the way out would raise the parse message. A
// count of zero boxes and an unchanged 5 show that neither way of cancelling runs one.
TEST_F(DialogTest, EscAndTheCloseBoxCancelWithoutExchange)
{
    for (int way = 0; way < 2; ++way) {
        NumberDialog dialog;
        WhenModal([&](QWidget* w) {
            auto* edit = w->findChild<QLineEdit*>();
            EXPECT_EQ(edit->text(), "5");
            QTest::keyClicks(edit, "nonsense");
            if (way == 0)
                QTest::keyClick(edit, Qt::Key_Escape);
            else
                w->close();
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(dialog.m_nValue, 5);
        EXPECT_EQ(g_boxes, 0);
        EXPECT_FALSE(dialog.IsWindow());
    }
}

TEST_F(DialogTest, OkKeepsTheDialogOpenUntilTheExchangeSucceeds)
{
    NumberDialog dialog;
    // Starts at -1 so that a callback that never ran can't pass for a count.
    int boxesWhileOpen = -1;
    WhenModal([&](QWidget* w) {
        auto* edit = w->findChild<QLineEdit*>();
        edit->setText("10");
        // Return in the edit presses the default button, OK. The 10 is above 9, so one box is
        // counted and the dialog stays open for the second try, where " 8" is accepted despite its
        // leading space.
        QTest::keyClick(edit, Qt::Key_Return);
        boxesWhileOpen = g_boxes;
        EXPECT_EQ(AfxGetMessageBoxRecord().text, "Please enter an integer between 1 and 9.");
        edit->setText(" 8");
        QTest::mouseClick(w->findChild<QPushButton*>(), Qt::LeftButton); // OK, the first
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(boxesWhileOpen, 1);
    EXPECT_EQ(dialog.m_nValue, 8);
}

TEST_F(DialogTest, EndDialogDuringInitReturnsAtOnceAndItCanRunAgain)
{
    NumberDialog dialog;
    dialog.m_bEndAtInit = true;
    // No callback is queued for this run, so DoModal has to come back by itself with the code
    // given to EndDialog.
    EXPECT_EQ(dialog.DoModal(), 42);
    dialog.m_bEndAtInit = false;
    WhenModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(DialogTest, MissingTemplateGivesMinusOne)
{
    // The tables hold only template 300.
    CDialog dialog(301);
    EXPECT_EQ(dialog.DoModal(), -1);
}

TEST_F(DialogTest, SizesFollowTheFontsDialogUnitsAndOneLineLabelsAreNotCut)
{
    const QFont font = CDialog::DialogFont(kDialogs[0]);
    EXPECT_EQ(font.pointSize(), 8);
    const CDialog::BaseUnits units = CDialog::GetBaseUnits(font);
    const QFontMetrics metrics(font);
    EXPECT_EQ(units.cy, metrics.height());
    // The horizontal unit is the average width of the 52 letters, rounded to a whole pixel.
    // Rounding is off by at most half a pixel a letter, hence the tolerance of 52 / 2 = 26.
    EXPECT_NEAR(units.cx * 52,
                metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
                26);
    // Horizontal units are quarters of cx and vertical ones eighths of cy, rounded to nearest: 7 *
    // 6 / 4 = 10.5 gives 11, 7 * 13 / 8 = 11.375 gives 11, 140 * 6 / 4 = 210, and 14 * 13 / 8 =
    // 22.75 gives 23.
    EXPECT_EQ(CDialog::MapDialogRect({6, 13}, 7, 7, 140, 14), QRect(11, 11, 210, 23));

    NumberDialog dialog;
    QSize size;
    QRect label, edit;
    int labelTextWidth = 0;
    WhenModal([&](QWidget* w) {
        // Geometry is copied out here because the window no longer exists once DoModal returns.
        size = w->size();
        auto* l = w->findChild<QLabel*>();
        label = l->geometry();
        labelTextWidth = l->fontMetrics().horizontalAdvance(l->text());
        edit = w->findChild<QLineEdit*>()->geometry();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    dialog.DoModal();
    EXPECT_EQ(size, CDialog::MapDialogRect(units, 0, 0, 120, 60).size());
    EXPECT_EQ(edit, CDialog::MapDialogRect(units, 7, 20, 80, 14));
    EXPECT_GE(label.width(), labelTextWidth);
}

TEST_F(DialogTest, TheClassicDefaultFontStandsForTheDesktopsFont)
{
    const QFont desktop = QApplication::font();
    QFont big(QStringLiteral("DejaVu Serif"));
    // A size none of the cases asks for, so the desktop's font can't be mistaken for the
    // template's.
    big.setPointSize(15);
    QApplication::setFont(big);
    struct Case
    {
        const char* family;
        int pointSize;
        int expected; // point size of the font used; 0: the desktop's font
    };
    // Only the classic names at 8 points give way to the desktop's font, whatever their letter
    // case. The same family at 10 points, or another family at 8, keeps the size asked for.
    for (const Case& c :
         {Case{"MS Sans Serif", 8, 0}, Case{"ms shell dlg", 8, 0}, Case{"MS Shell Dlg 2", 8, 0},
          Case{"MS Sans Serif", 10, 10}, Case{"No Such Font", 8, 8}}) {
        DialogTemplateDef tmpl = kDialogs[0];
        tmpl.fontName = c.family;
        tmpl.pointSize = c.pointSize;
        const QFont font = CDialog::DialogFont(tmpl);
        if (c.expected == 0)
            EXPECT_EQ(font, big) << c.family;
        else
            EXPECT_EQ(font.pointSize(), c.expected) << c.family;
        // The dialog units follow the font used.
        EXPECT_EQ(CDialog::GetBaseUnits(font).cy, QFontMetrics(font).height()) << c.family;
    }
    QApplication::setFont(desktop);
}

// Message boxes.

TEST_F(DialogTest, MessageBoxCaptionIsTheApplicationsName)
{
    EXPECT_EQ(AfxGetMessageBoxCaption(), "Title From Strings");
    {
        // The application's name wins only while the object lives; after this block the caption
        // comes from the string table again.
        CWinApp app("Named");
        EXPECT_EQ(AfxGetMessageBoxCaption(), "Named");
    }
    AfxMessageBox(AFX_IDP_PARSE_INT);
    EXPECT_EQ(AfxGetMessageBoxRecord().caption, "Title From Strings");
    EXPECT_EQ(AfxGetMessageBoxRecord().text, "Please enter an integer.");
}

struct BoxCase
{
    UINT nType;
    QMessageBox::Icon icon;
    int buttons;
    Qt::Key key; // pressed in the box
    int result;
};

// Without an icon flag the box shows a warning. Escape gives IDOK when OK is the only button and
// IDCANCEL where there is a Cancel; MB_DEFBUTTON2 moves Return from Yes to No.
const BoxCase kBoxCases[] = {
    {MB_OK, QMessageBox::Warning, 1, Qt::Key_Return, IDOK},
    {MB_OK, QMessageBox::Warning, 1, Qt::Key_Escape, IDOK},
    {MB_OKCANCEL | MB_ICONINFORMATION, QMessageBox::Information, 2, Qt::Key_Escape, IDCANCEL},
    {MB_YESNO | MB_ICONQUESTION, QMessageBox::Question, 2, Qt::Key_Return, IDYES},
    {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, QMessageBox::Question, 2, Qt::Key_Return, IDNO},
    {MB_YESNOCANCEL | MB_ICONHAND, QMessageBox::Critical, 3, Qt::Key_Escape, IDCANCEL},
    {MB_OK | MB_ICONEXCLAMATION, QMessageBox::Warning, 1, Qt::Key_Return, IDOK},
};

TEST_F(DialogTest, RealMessageBoxesHaveTheAskedButtonsAndIcons)
{
    AfxSetMessageBoxHook(nullptr);
    CWinApp app("Zelvi");
    QWidget mainWidget;
    mainWidget.show();
    CWnd mainWnd;
    mainWnd.Attach(&mainWidget);
    app.m_pMainWnd = &mainWnd;
    for (const BoxCase& c : kBoxCases) {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttons = 0;
        QString caption;
        // Starts true, so the check below passes only if the callback saw the main window disabled
        // while the box was open.
        bool mainEnabled = true;
        WhenModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            icon = box->icon();
            buttons = int(box->buttons().size());
            caption = box->windowTitle();
            mainEnabled = mainWnd.IsWindowEnabled();
            QTest::keyClick(box, c.key);
        });
        EXPECT_EQ(AfxMessageBox("text", c.nType), c.result) << c.nType;
        EXPECT_EQ(icon, c.icon) << c.nType;
        EXPECT_EQ(buttons, c.buttons) << c.nType;
        EXPECT_EQ(caption, "Zelvi");
        EXPECT_FALSE(mainEnabled);
        EXPECT_TRUE(mainWnd.IsWindowEnabled());
    }
    // mainWnd is destroyed before app, which would otherwise be left holding a dangling pointer.
    app.m_pMainWnd = nullptr;
}

} // namespace
