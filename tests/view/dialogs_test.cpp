// The Density and Velocity dialogs, driven as a user would: typed text,
// Enter, the arrows and the arrow keys, inside the dialogs' own modal loop.
#include "support/messageboxrecord.h"
#include "viewtestsupport.h"

#include "platform/docview/winapp.h"
#include "platform/resources/resources.h"
#include "platform/window/dialog.h"
#include "platform/window/messagebox.h"
#include "platform/window/spinbuttonctrl.h"
#include "res/resource.h"
#include "res/resourcetables.h"
#include "starfield/switches.h"
#include "support/modaldriver.h"
#include "view/densitydialog.h"
#include "view/velocitydialog.h"
#include "view/zelviview.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using modaldriver::WhenModal;

namespace {

// One message the dialogs tried to show, as the message box hook received it: its text and its
// style bits. Comparing these is how the tests tell "not an integer" from "out of range".
struct ShownMessage
{
    QString text;
    UINT nType;
};
// Filled by the hook that SetUp installs. Tests that open several dialogs clear it at the start of
// a round, so that its size counts only that round's messages.
std::vector<ShownMessage> g_messages;
// Counts calls of the star allocator that the density test puts in place. It is a global because
// that allocator is a lambda without captures.
int g_allocations = 0;

const QString kParseInt = QStringLiteral("Please enter an integer.");

class DialogsTest : public ViewTest
{
protected:
    // The hook answers IDOK at once instead of letting a box open, so a key press that provokes a
    // message returns without a second modal loop. A test that wants the real box takes the hook
    // out again.
    void SetUp() override
    {
        ViewTest::SetUp();
        g_messages.clear();
        g_allocations = 0;
        AfxResetMessageBoxRecord();
        AfxSetMessageBoxHook([](const QString& text, UINT nType) {
            g_messages.push_back({text, nType});
            return IDOK;
        });
        // One 15 second limit for the whole test, not for one dialog. If a step leaves its dialog
        // open, the watchdog rejects it, so DoModal returns and the test fails instead of hanging.
        m_watchdog = modaldriver::Watchdog();
    }
    // The watchdog goes first so that it cannot fire during the clean-up. The hook is then removed
    // so that it does not stay installed for tests outside this fixture.
    void TearDown() override
    {
        m_watchdog.reset();
        AfxSetMessageBoxHook(nullptr);
        ViewTest::TearDown();
    }

    // Relies on the dialog having a single line edit: findChild searches the whole widget tree and
    // returns nullptr when there is none.
    static QLineEdit* Edit(QWidget* dialog) { return dialog->findChild<QLineEdit*>(); }
    // Compares the complete button text, so a mnemonic ampersand in a label would count as a
    // difference. A miss marks the test as failed but does not stop it, and the caller gets
    // nullptr.
    static QPushButton* Button(QWidget* dialog, const QString& text)
    {
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }
    // The up-down shows as two tool buttons that differ in their arrow type, which is what tells
    // them apart here.
    static QToolButton* Arrow(QWidget* dialog, Qt::ArrowType type)
    {
        for (QToolButton* b : dialog->findChildren<QToolButton*>())
            if (b->arrowType() == type)
                return b;
        ADD_FAILURE() << "no arrow";
        return nullptr;
    }
    // Replaces the field's text as typing would.
    static void Type(QLineEdit* edit, const QString& text)
    {
        // Selecting everything and deleting it first keeps the value the dialog opened with from
        // mixing with the new text. It also makes the empty text a real case: the loop below then
        // types nothing and the field stays blank.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        for (QChar c : text) {
            if (c == u'\t')
                edit->insert(QStringLiteral("\t")); // Tab would move the focus
            else
                QTest::keyClicks(edit, QString(c));
        }
    }
    // Ends the modal loop, so the pending DoModal returns IDCANCEL. A step that leaves its dialog
    // open has to finish with this or another way of closing it.
    static void Cancel(QWidget* dialog)
    {
        QTest::mouseClick(Button(dialog, "Cancel"), Qt::LeftButton);
    }

    std::unique_ptr<QTimer> m_watchdog;
};

// What the dialog shows when it opens.

TEST_F(DialogsTest, OpenWithTheViewsValuesSelectedInTheFocusedField)
{
    ViewPtr view = MakeView();
    for (int which = 0; which < 2; ++which) {
        QString shown, selected, caption;
        bool focused = false;
        // Queued before the command, because the command does not return until the dialog is
        // closed. For the same reason the step can capture locals by reference: they are still
        // alive when it runs.
        WhenModal([&](QWidget* dialog) {
            QLineEdit* edit = Edit(dialog);
            // Focus may arrive only after some events have run, hence the wait. The dialog's own
            // focusWidget is accepted too, since it names the field even when the platform has not
            // made the window active.
            focused = QTest::qWaitFor(
                [&] {
                    return QApplication::focusWidget() == edit || dialog->focusWidget() == edit;
                },
                2000);
            shown = edit->text();
            selected = edit->selectedText();
            caption = dialog->windowTitle();
            Cancel(dialog);
        });
        // Through the view's commands: the view hands its values to the dialog.
        if (which == 0) {
            view->OnStarsDensity();
            EXPECT_EQ(shown, "500");
            EXPECT_EQ(caption, "Star Density");
        } else {
            view->OnStarsVelocity();
            EXPECT_EQ(shown, "200");
            EXPECT_EQ(caption, "Star Velocity");
        }
        // The complete text is selected, so the first key a user types replaces the old value.
        EXPECT_EQ(selected, shown);
        EXPECT_TRUE(focused);
    }
}

// The view starts with 200, as the test before this one shows, so seeing 50 proves that the dialog
// takes the current interval and not a fixed default.
TEST_F(DialogsTest, VelocityOpensWithFiftyAfterSmoothIsTurnedBackOn)
{
    ViewPtr view = MakeView();
    view->OnStarsSmooth(); // off, 200 ms
    view->OnStarsSmooth(); // on, 50 ms
    QString shown;
    WhenModal([&](QWidget* dialog) {
        shown = Edit(dialog)->text();
        Cancel(dialog);
    });
    view->OnStarsVelocity();
    EXPECT_EQ(shown, "50");
}

// The constructors read their start value from a star view only. Another kind of window and a null
// parent both leave the value at 0.
TEST_F(DialogsTest, ParentThatIsNoStarViewStartsAtZero)
{
    CWnd plain;
    CDensityDialog density(&plain);
    CVelocityDialog velocity(nullptr);
    EXPECT_EQ(density.m_nDensity, 0);
    EXPECT_EQ(velocity.m_nVelocity, 0);
    // The dialog has no runtime class of its own, so it answers with that of its base.
    EXPECT_EQ(density.GetRuntimeClass(), RUNTIME_CLASS(CDialog));
}

// What typed text gives on OK.

enum class Outcome { Accepted, NotAnInteger, OutOfRange };
// One typed text and what both dialogs make of it. The two outcomes differ only for "0", which is
// a valid density but below the lowest velocity.
struct TypedCase
{
    const char* text;
    Outcome density;
    Outcome velocity;
    // In rows where neither dialog accepts the text this is a filler that is not compared.
    int value; // when accepted
};

// Blanks and tabs around a number, a plus sign and leading zeros are accepted; anything else
// beside the digits is not an integer. The long numbers lie outside a 32-bit int: 2147483648 is
// one above its largest value and -2147483649 one below its smallest. They must be reported as out
// of range, not as unreadable or wrapped round to a valid number.
const TypedCase kTypedCases[] = {
    {"", Outcome::NotAnInteger, Outcome::NotAnInteger, 0},
    {"abc", Outcome::NotAnInteger, Outcome::NotAnInteger, 0},
    {"12ab", Outcome::NotAnInteger, Outcome::NotAnInteger, 0},
    {"1 2", Outcome::NotAnInteger, Outcome::NotAnInteger, 0},
    {"1,000", Outcome::NotAnInteger, Outcome::NotAnInteger, 0},
    {"- 7", Outcome::NotAnInteger, Outcome::NotAnInteger, 0},
    {"7.0", Outcome::NotAnInteger, Outcome::NotAnInteger, 0},
    {" 7 ", Outcome::Accepted, Outcome::Accepted, 7},
    {"\t 7\t", Outcome::Accepted, Outcome::Accepted, 7},
    {"+7", Outcome::Accepted, Outcome::Accepted, 7},
    {"007", Outcome::Accepted, Outcome::Accepted, 7},
    {"0", Outcome::Accepted, Outcome::OutOfRange, 0},
    {"1", Outcome::Accepted, Outcome::Accepted, 1},
    {"1000", Outcome::Accepted, Outcome::Accepted, 1000},
    {"1001", Outcome::OutOfRange, Outcome::OutOfRange, 0},
    {"-1", Outcome::OutOfRange, Outcome::OutOfRange, 0},
    {"2147483648", Outcome::OutOfRange, Outcome::OutOfRange, 0},
    {"-2147483649", Outcome::OutOfRange, Outcome::OutOfRange, 0},
    {"99999999999", Outcome::OutOfRange, Outcome::OutOfRange, 0},
};

class TypedTextTest : public DialogsTest, public ::testing::WithParamInterface<TypedCase>
{
};

// Runs one text through both dialogs. Enter either closes the dialog with the value or brings up
// one message and leaves it open, in which case the step notes the state of the field and cancels.
TEST_P(TypedTextTest, EnterAcceptsOrExplainsAndKeepsTheDialogOpen)
{
    const TypedCase& c = GetParam();
    ViewPtr view = MakeView();
    for (int which = 0; which < 2; ++which) {
        const Outcome expected = which == 0 ? c.density : c.velocity;
        const QString range = which == 0 ? "Please enter an integer between 0 and 1000."
                                         : "Please enter an integer between 1 and 1000.";
        // Both dialogs run within one test, and the check below expects exactly one message, so
        // those of the first round must go.
        g_messages.clear();
        bool stillOpen = false, focused = false;
        QString selected, text;
        WhenModal([&](QWidget* dialog) {
            QLineEdit* edit = Edit(dialog);
            Type(edit, QString::fromUtf8(c.text));
            QTest::keyClick(edit, Qt::Key_Return);
            // An accepted Enter has already hidden the dialog, so there is nothing left to cancel.
            // stillOpen keeps its false.
            if (!dialog->isVisible())
                return; // accepted
            stillOpen = true;
            focused = QApplication::focusWidget() == edit || dialog->focusWidget() == edit;
            selected = edit->selectedText();
            text = edit->text();
            Cancel(dialog);
        });
        INT_PTR result = 0;
        int value = -12345;
        if (which == 0) {
            // Built directly and not through the view's command, so that the result of DoModal and
            // the value in the dialog can be read afterwards.
            CDensityDialog dialog(view.get());
            result = dialog.DoModal();
            value = dialog.m_nDensity;
        } else {
            CVelocityDialog dialog(view.get());
            result = dialog.DoModal();
            value = dialog.m_nVelocity;
        }
        // One parameter covers two dialogs, so a failure has to say which of them it came from.
        SCOPED_TRACE(std::string(which == 0 ? "Density" : "Velocity") + " with '" + c.text + "'");
        if (expected == Outcome::Accepted) {
            EXPECT_EQ(result, IDOK);
            EXPECT_EQ(value, c.value);
            EXPECT_TRUE(g_messages.empty());
            continue;
        }
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_TRUE(stillOpen);
        // Fatal, unlike its neighbours, because the lines below index the first message.
        ASSERT_EQ(g_messages.size(), 1u);
        if (expected == Outcome::NotAnInteger) {
            EXPECT_EQ(g_messages[0].text, kParseInt);
            // The whole style is compared here: MB_OK is zero, so this also says that the message
            // has no icon. The range message is checked for its icon bits alone.
            EXPECT_EQ(g_messages[0].nType, MB_OK);
        } else {
            EXPECT_EQ(g_messages[0].text, range);
            EXPECT_EQ(g_messages[0].nType & MB_ICONMASK, MB_ICONEXCLAMATION);
        }
        EXPECT_TRUE(focused);
        // The refused text is selected again, ready to be typed over.
        EXPECT_EQ(selected, text);
        EXPECT_EQ(text, QString::fromUtf8(c.text)); // the field is left as typed
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, TypedTextTest, ::testing::ValuesIn(kTypedCases));

TEST_F(DialogsTest, RealMessageBoxCarriesCaptionAndIconAndGivesTheFieldBack)
{
    // Without the hook a real QMessageBox opens, with a modal loop inside the dialog's own.
    AfxSetMessageBoxHook(nullptr);
    ViewPtr view = MakeView();
    QString boxText, boxCaption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    bool focused = false, stillOpen = false;
    QString selected;
    WhenModal([&](QWidget* dialog) {
        QLineEdit* edit = Edit(dialog);
        Type(edit, "1001");
        // Has to be queued before Enter is pressed, since that key press returns only when the box
        // is closed. Passing the dialog as the window to skip keeps this inner step from taking
        // the dialog itself for the box.
        WhenModal(
            [&](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                // Inside a lambda this leaves only the lambda. The box would then stay up until
                // the watchdog rejects it.
                ASSERT_NE(box, nullptr);
                boxText = box->text();
                boxCaption = box->windowTitle();
                icon = box->icon();
                buttons = int(box->buttons().size());
                QTest::keyClick(box, Qt::Key_Return);
            },
            dialog);
        QTest::keyClick(edit, Qt::Key_Return);
        stillOpen = dialog->isVisible();
        // The box is gone by now, but the focus may come back to the field only through later
        // events.
        focused = QTest::qWaitFor(
            [&] { return QApplication::focusWidget() == edit || dialog->focusWidget() == edit; },
            3000);
        selected = edit->selectedText();
        Cancel(dialog);
    });
    CDensityDialog dialog(view.get());
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(boxText, "Please enter an integer between 0 and 1000.");
    EXPECT_EQ(boxCaption, "Zelvi");
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(buttons, 1);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(focused);
    EXPECT_EQ(selected, "1001");
    // The observer counts a box when it goes up, with result 0, and not when it reports the
    // answer, so one box gives 1.
    EXPECT_EQ(AfxGetMessageBoxRecord().count, 1u);
}

TEST_F(DialogsTest, CancelAfterAnInvalidEntryClosesSilentlyAndTheViewKeepsItsValues)
{
    ViewPtr view = MakeView();
    // Kept to show that cancelling leaves the same array in place, not a new one with as many
    // stars.
    CStar* stars = view->m_pStars;
    // Two commands and three ways of closing make six rounds on the same view, so a value changed
    // by one round would show in the next.
    for (UINT command : {ID_STARS_DENSITY, ID_STARS_VELOCITY}) {
        for (int way = 0; way < 3; ++way) {
            g_messages.clear();
            WhenModal([&](QWidget* dialog) {
                Type(Edit(dialog), "abc");
                if (way == 0)
                    Cancel(dialog);
                else if (way == 1)
                    QTest::keyClick(Edit(dialog), Qt::Key_Escape);
                else
                    dialog->close(); // the caption's close box
            });
            // A copy taken before the command: the record only counts upwards, and a reference to
            // it would move along with the count.
            const unsigned long erases = Frames(view).erases;
            view->SendMessage(WM_COMMAND, command);
            EXPECT_TRUE(g_messages.empty()) << way;
            EXPECT_EQ(view->m_nStars, 500u);
            EXPECT_EQ(view->m_pStars, stars);
            EXPECT_EQ(view->m_nInterval, 200);
            // The running timer is checked beside the stored interval, as the two could drift
            // apart.
            EXPECT_EQ(view->GetTimerPeriod(STAR_TIMER_ID), 200u);
            // Cancelled or not, the window is cleared and drawn again.
            view->UpdateWindow();
            EXPECT_GT(Frames(view).erases, erases);
        }
    }
}

// The view's side of OK.

TEST_F(DialogsTest, DensityOkMakesEveryStarNewEvenWithTheSameCount)
{
    ViewPtr view = MakeView();
    // Replaces the view's allocator with one that counts and still returns a real array.
    CZelviView::s_pfnAllocateStars = [](UINT n) -> CStar* {
        ++g_allocations;
        return new CStar[n];
    };
    struct Step
    {
        const char* typed;
        UINT stars;
    };
    // 500 is the count the view already has, so an allocation in that round shows that OK makes
    // new stars even when the number is unchanged.
    for (const Step& step : {Step{"500", 500}, Step{"0", 0}, Step{"1000", 1000}}) {
        g_allocations = 0;
        WhenModal([&](QWidget* dialog) {
            Type(Edit(dialog), QString::fromUtf8(step.typed));
            QTest::keyClick(Edit(dialog), Qt::Key_Return);
        });
        view->OnStarsDensity();
        EXPECT_EQ(view->m_nStars, step.stars);
        // For 0 stars the counter is compared with itself, so the number of allocations is left
        // open in that case.
        EXPECT_EQ(g_allocations, step.stars ? 1 : g_allocations) << step.typed;
        EXPECT_TRUE(view->HasPendingPaint());
    }
}

// The new period reaches the timer even while the view is paused, and setting it does not resume
// the animation. OK is clicked here, where other tests press Enter.
TEST_F(DialogsTest, VelocityOkSetsThePeriodAndAPausedViewStaysPaused)
{
    ViewPtr view = MakeView();
    view->OnStarsPause();
    ASSERT_TRUE(view->m_bPaused);
    WhenModal([&](QWidget* dialog) {
        Type(Edit(dialog), "1000");
        QTest::mouseClick(Button(dialog, "OK"), Qt::LeftButton);
    });
    view->OnStarsVelocity();
    EXPECT_EQ(view->m_nInterval, 1000);
    EXPECT_EQ(view->GetTimerPeriod(STAR_TIMER_ID), 1000u);
    EXPECT_TRUE(view->m_bPaused);
}

TEST_F(DialogsTest, TheViewKeepsAnimatingBehindTheDialog)
{
    ViewPtr view = MakeView();
    view->OnStarsSmooth();
    view->OnStarsSmooth(); // 50 ms
    bool animated = false;
    WhenModal([&](QWidget* dialog) {
        const unsigned long paints = Frames(view).paints;
        // A single paint could come from the dialog opening, so three more are asked for. At 50 ms
        // a frame they need about 150 ms, far below the limit.
        animated = QTest::qWaitFor([&] { return Frames(view).paints >= paints + 3; }, 5000);
        Cancel(dialog);
    });
    CDensityDialog dialog(view.get());
    dialog.DoModal();
    EXPECT_TRUE(animated);
}

// The up-down.

struct ArrowCase
{
    const char* typed;
    Qt::ArrowType arrow; // or the key, when byKey
    bool byKey;
    int presses;
    // The text after the last press, and also, read as a number, the value the dialog must give on
    // OK.
    const char* expected;
};

// For "999" and two presses up, the first gives 1000 and the second changes nothing. With "abc"
// the position is 1, so up gives 2; with "5000" it is 1 as well, and down stays there.
const ArrowCase kArrowCases[] = {
    {"999", Qt::UpArrow, false, 2, "1000"}, // stops at the top, without grouping
    {"2", Qt::DownArrow, false, 2, "1"},    // stops at 1 although 0 is valid
    {"999", Qt::UpArrow, true, 3, "1000"},
    {"2", Qt::DownArrow, true, 3, "1"},
    {" 41 ", Qt::UpArrow, true, 1, "42"}, // continues from what was typed
    {"500", Qt::DownArrow, false, 1, "499"},
    {"abc", Qt::UpArrow, false, 1, "2"},    // from its own position, clamped to 1
    {"5000", Qt::DownArrow, false, 1, "1"}, // out of range: the same
};

class ArrowTest : public DialogsTest, public ::testing::WithParamInterface<ArrowCase>
{
};

TEST_P(ArrowTest, StepsByOneWithinOneToAThousand)
{
    const ArrowCase& c = GetParam();
    ViewPtr view = MakeView();
    QString shown;
    WhenModal([&](QWidget* dialog) {
        QLineEdit* edit = Edit(dialog);
        Type(edit, QString::fromUtf8(c.typed));
        for (int i = 0; i < c.presses; ++i) {
            // Keys go to the field, which must pass them on to the up-down; clicks go to the arrow
            // button itself.
            if (c.byKey)
                QTest::keyClick(edit, c.arrow == Qt::UpArrow ? Qt::Key_Up : Qt::Key_Down);
            else
                QTest::mouseClick(Arrow(dialog, c.arrow), Qt::LeftButton);
        }
        shown = edit->text();
        QTest::keyClick(edit, Qt::Key_Return);
    });
    CVelocityDialog dialog(view.get());
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // Compared as text to catch digit grouping: "1,000" would be refused as not an integer when OK
    // is pressed.
    EXPECT_EQ(shown, QString::fromUtf8(c.expected));
    EXPECT_EQ(dialog.m_nVelocity, QString::fromUtf8(c.expected).toInt());
}

INSTANTIATE_TEST_SUITE_P(Steps, ArrowTest, ::testing::ValuesIn(kArrowCases));

TEST_F(DialogsTest, UpDownSitsInsideTheFieldsRightEdge)
{
    ViewPtr view = MakeView();
    const DialogTemplateDef* tmpl = AfxFindDialog(IDD_DENSITY);
    ASSERT_NE(tmpl, nullptr);
    // Template positions are in dialog units, whose size in pixels follows from the font.
    // Converting the expected rectangles in the same way keeps the test independent of the font
    // installed.
    const CDialog::BaseUnits units = CDialog::GetBaseUnits(CDialog::DialogFont(*tmpl));
    const QRect editRect = CDialog::MapDialogRect(units, 39, 7, 140, 14);
    const int spinWidth = CDialog::MapDialogRect(units, 0, 0, 11, 14).width();
    QRect edit, spin;
    QSize size;
    int range = 0;
    WhenModal([&](QWidget* dialog) {
        edit = Edit(dialog)->geometry();
        CWnd* spinWnd = CWnd::FromWidget(dialog)->GetDlgItem(IDC_DENSITY_SPIN);
        spin = spinWnd->GetSafeWidget()->geometry();
        range = int(spinWnd->SendMessage(UDM_GETRANGE));
        size = dialog->size();
        Cancel(dialog);
    });
    CDensityDialog dialog(view.get());
    dialog.DoModal();
    EXPECT_EQ(size, CDialog::MapDialogRect(units, 0, 0, 186, 47).size());
    EXPECT_EQ(edit.topLeft(), editRect.topLeft());
    EXPECT_EQ(edit.width(), editRect.width() - spinWidth);
    EXPECT_EQ(edit.height(), editRect.height());
    // QRect::right() is the last column inside the rectangle, so one more is the first free one: a
    // field at 10 with width 50 ends at 59 and the up-down starts at 60. The two touch without gap
    // or overlap.
    EXPECT_EQ(spin, QRect(edit.right() + 1, edit.top(), spinWidth, edit.height()));
    // The message returns the upper limit in the low word and the lower limit in the high word: 1
    // * 65536 + 1000 = 66536.
    EXPECT_EQ(range, int(MAKELONG(1000, 1)));
}

TEST_F(DialogsTest, TabGoesFromTheFieldToOkAndCancelButNotTheUpDown)
{
    ViewPtr view = MakeView();
    std::vector<QString> order;
    WhenModal([&](QWidget* dialog) {
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return QApplication::focusWidget() == Edit(dialog); }, 3000));
        // Three presses make the full round back to the field. If the up-down were a tab stop, its
        // class name would turn up in the list.
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
            QWidget* w = dialog->focusWidget();
            if (auto* b = qobject_cast<QPushButton*>(w))
                order.push_back(b->text());
            else if (qobject_cast<QLineEdit*>(w))
                order.push_back("edit");
            else
                order.push_back(QString::fromUtf8(w ? w->metaObject()->className() : "none"));
        }
        Cancel(dialog);
    });
    CDensityDialog dialog(view.get());
    dialog.DoModal();
    EXPECT_EQ(order, (std::vector<QString>{"OK", "Cancel", "edit"}));
}

TEST_F(DialogsTest, MainWindowIsDisabledWhileOpenAndTheDialogCentredOverIt)
{
    CWinApp app("Zelvi");
    QWidget mainWidget;
    mainWidget.setGeometry(100, 80, 800, 600);
    mainWidget.show();
    CWnd mainWnd;
    mainWnd.Attach(&mainWidget);
    app.m_pMainWnd = &mainWnd;
    ViewPtr view = MakeView();

    bool enabledWhileOpen = true;
    QPoint centre;
    WhenModal([&](QWidget* dialog) {
        // Has to be read inside the step, because the main window is enabled again once DoModal
        // has returned.
        enabledWhileOpen = mainWnd.IsWindowEnabled();
        centre = dialog->geometry().center();
        Cancel(dialog);
    });
    CVelocityDialog dialog(view.get());
    dialog.DoModal();
    EXPECT_FALSE(enabledWhileOpen);
    EXPECT_TRUE(mainWnd.IsWindowEnabled());
    // Allows a few pixels, since centres are rounded to whole pixels and the dialog's geometry
    // leaves out its frame.
    EXPECT_LE((centre - mainWidget.frameGeometry().center()).manhattanLength(), 4);
    // The application object is declared first and so destroyed last. Without this it would still
    // point at a main window that is already gone.
    app.m_pMainWnd = nullptr;
}

TEST_F(DialogsTest, MissingTemplateGivesMinusOneAndTheViewStillRepaints)
{
    // Static because the tables are handed over by address, which must stay valid beyond this
    // function.
    static const ResourceTables empty{};
    ViewPtr view = MakeView();
    AfxSetResourceTables(&empty);
    // Carries out any paint still pending, so that the erase counted at the end can only come from
    // the commands below.
    view->UpdateWindow();
    const unsigned long erases = Frames(view).erases;
    CDensityDialog dialog(view.get());
    // No dialog opens, so no step is queued for one; it would wait in vain and fail the test.
    EXPECT_EQ(dialog.DoModal(), -1);
    view->OnStarsVelocity();
    // The failed dialog counts as not accepted, so the view keeps its interval.
    EXPECT_EQ(view->m_nInterval, 200);
    view->UpdateWindow();
    EXPECT_GT(Frames(view).erases, erases);
}

} // namespace
