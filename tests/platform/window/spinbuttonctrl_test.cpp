// The up-down control on its own: messages, limits, its buddy.
#include "platform/window/spinbuttonctrl.h"

#include <QAccessible>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

class SpinButtonCtrlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_parent.Attach(new QWidget);
        // The edit is made before any spin button, which makes it the preceding control that
        // UDS_AUTOBUDDY picks.
        auto* edit = new QLineEdit(m_parent.GetSafeWidget());
        edit->setGeometry(50, 10, 200, 22);
        m_edit.Attach(edit);
        m_edit.SetDlgCtrlID(1000);
    }
    void TearDown() override
    {
        // The spin button goes first, while its parent still exists. Deleting the parent widget
        // then deletes the edit, its Qt child.
        m_spin.reset();
        delete m_parent.GetSafeWidget();
    }
    // Assigning m_spin destroys the previous control, so a reference from an earlier call is dead
    // after the next one. The rectangle is 16 wide and 22 high, and the layout tests count on
    // those numbers.
    CSpinButtonCtrl& MakeSpin(DWORD style)
    {
        m_spin = std::make_unique<CSpinButtonCtrl>();
        EXPECT_TRUE(
            m_spin->Create(WS_CHILD | WS_VISIBLE | style, RECT{5, 40, 21, 62}, &m_parent, 1001));
        return *m_spin;
    }
    // The cast holds because SetUp attached a QLineEdit to m_edit.
    QLineEdit* Edit() const { return static_cast<QLineEdit*>(m_edit.GetSafeWidget()); }

    CWnd m_parent;
    CWnd m_edit;
    std::unique_ptr<CSpinButtonCtrl> m_spin;
};

constexpr DWORD kDialogStyle = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS;

TEST_F(SpinButtonCtrlTest, RangeAndPositionTravelAsTheMessagesEncodeThem)
{
    CSpinButtonCtrl& spin = MakeSpin(kDialogStyle);
    spin.SendMessage(UDM_SETRANGE, 0, MAKELONG(1000, 1)); // low word upper, high word lower
    int lower = 0, upper = 0;
    spin.GetRange32(lower, upper);
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(upper, 1000);
    EXPECT_EQ(spin.SendMessage(UDM_GETRANGE), LRESULT(MAKELONG(1000, 1)));

    // Each word is read as a signed 16-bit number: WORD(-5) is 65531 and has to come back as -5,
    // not as 65531.
    spin.SendMessage(UDM_SETRANGE, 0, MAKELONG(WORD(-5), WORD(-20)));
    spin.GetRange32(lower, upper);
    EXPECT_EQ(lower, -20);
    EXPECT_EQ(upper, -5);

    spin.SendMessage(UDM_SETRANGE, 0, MAKELONG(1000, 1));
    spin.SendMessage(UDM_SETPOS, 0, MAKELONG(250, 0));
    EXPECT_EQ(Edit()->text(), "250");
    // UDM_SETPOS returns the position before the change, so 250 comes back even though the new
    // value 5000 is cut to the upper limit.
    EXPECT_EQ(spin.SendMessage(UDM_SETPOS, 0, MAKELONG(5000, 0)), 250); // the old position
    EXPECT_EQ(spin.GetPos(), 1000);                                     // clamped
    EXPECT_EQ(Edit()->text(), "1000");                                  // no grouping

    Edit()->setText(" 77 ");
    // The position is read from the buddy's text, with the spaces around the number ignored. A
    // high word of 0 says that the text was a valid number.
    EXPECT_EQ(spin.SendMessage(UDM_GETPOS), LRESULT(MAKELONG(77, 0)));
    Edit()->setText("nonsense");
    EXPECT_NE(HIWORD(DWORD(spin.SendMessage(UDM_GETPOS))), 0); // flagged, position kept
    // The 77 was taken over as the position by the earlier read, so it is still there when the
    // text cannot be parsed.
    EXPECT_EQ(LOWORD(DWORD(spin.SendMessage(UDM_GETPOS))), 77);
}

TEST_F(SpinButtonCtrlTest, TakesThePrecedingControlAsBuddyAndSitsInsideItsRightEdge)
{
    CSpinButtonCtrl& spin = MakeSpin(kDialogStyle);
    EXPECT_EQ(spin.GetBuddy(), &m_edit);
    // The edit gives up the button's 16 pixels and shrinks to 184, and the button moves to x = 234
    // with the edit's top and height. Together they fill the 200 pixels the edit had.
    EXPECT_EQ(Edit()->geometry(), QRect(50, 10, 200 - 16, 22));
    EXPECT_EQ(spin.GetSafeWidget()->geometry(), QRect(50 + 200 - 16, 10, 16, 22));
    EXPECT_EQ(spin.GetSafeWidget()->focusPolicy(), Qt::NoFocus);
}

// Without UDS_ALIGNRIGHT the buddy is still found, but neither control moves: the button keeps the
// 16 by 22 at (5, 40) it was created with.
TEST_F(SpinButtonCtrlTest, WithoutAlignmentKeepsItsOwnPlace)
{
    CSpinButtonCtrl& spin = MakeSpin(UDS_AUTOBUDDY | UDS_SETBUDDYINT);
    EXPECT_EQ(spin.GetBuddy(), &m_edit);
    EXPECT_EQ(Edit()->geometry(), QRect(50, 10, 200, 22));
    EXPECT_EQ(spin.GetSafeWidget()->geometry(), QRect(5, 40, 16, 22));
}

// One row: the control's set-up, the text typed into the buddy, and what both the text and the
// position must be after the steps.
struct StepCase
{
    DWORD style;
    int lower, upper;
    const char* text;
    int startPos;
    int steps; // + up, - down, one at a time
    const char* expected;
};

// Without UDS_WRAP a step past a limit stays there: 999 stepped up three times gives 1000 and no
// more. With it, one step past 1000 lands on 1, and one below 1 on 1000.
const StepCase kStepCases[] = {
    {kDialogStyle, 1, 1000, "999", 0, 3, "1000"},
    {kDialogStyle, 1, 1000, "2", 0, -3, "1"},
    {kDialogStyle, 1, 1000, "abc", 0, 1, "2"}, // own position 0, clamped to 1, stepped
    {kDialogStyle, 1, 1000, "abc", 40, -1, "39"},
    {kDialogStyle, 1, 1000, "0", 500, 1, "501"}, // 0 is out of the range: own position
    {kDialogStyle | UDS_WRAP, 1, 1000, "1000", 0, 1, "1"},
    {kDialogStyle | UDS_WRAP, 1, 1000, "1", 0, -1, "1000"},
    {kDialogStyle, 10, 0, "5", 0, 1, "4"}, // upside-down range: up counts down
    {kDialogStyle, -100, 100, "-100", 0, -1, "-100"},
};

class SpinStepTest : public SpinButtonCtrlTest, public ::testing::WithParamInterface<StepCase>
{
};

TEST_P(SpinStepTest, StepsFromTheBuddysNumberWithinTheRange)
{
    const StepCase& c = GetParam();
    CSpinButtonCtrl& spin = MakeSpin(c.style);
    // The order matters. The range comes first because SetPos clamps to it, and the text comes
    // last because SetPos writes the position into the buddy and would overwrite it.
    spin.SetRange32(c.lower, c.upper);
    spin.SetPos(c.startPos);
    Edit()->setText(QString::fromUtf8(c.text));
    const int n = c.steps > 0 ? c.steps : -c.steps;
    for (int i = 0; i < n; ++i)
        spin.Step(c.steps > 0 ? 1 : -1);
    EXPECT_EQ(Edit()->text(), QString::fromUtf8(c.expected));
    // The control's position and the buddy's text must agree after the last step.
    EXPECT_EQ(spin.GetPos(), QString::fromUtf8(c.expected).toInt());
}

INSTANTIATE_TEST_SUITE_P(Steps, SpinStepTest, ::testing::ValuesIn(kStepCases));

TEST_F(SpinButtonCtrlTest, ArrowsAndKeysStepOnlyWithTheirStyles)
{
    CSpinButtonCtrl& spin = MakeSpin(kDialogStyle);
    spin.SetRange32(1, 1000);
    Edit()->setText("10");
    QToolButton* up = nullptr;
    // The two arrows are told apart by arrow type, as both are plain QToolButton children.
    for (QToolButton* b : spin.GetSafeWidget()->findChildren<QToolButton*>())
        if (b->arrowType() == Qt::UpArrow)
            up = b;
    ASSERT_NE(up, nullptr);
    m_parent.GetSafeWidget()->show();
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(Edit()->text(), "11");
    // The keys go to the edit, not the spin button, and still step it: 11 down twice is 9.
    QTest::keyClick(Edit(), Qt::Key_Down);
    QTest::keyClick(Edit(), Qt::Key_Down);
    EXPECT_EQ(Edit()->text(), "9");

    // Without UDS_ARROWKEYS the keys are the edit's own.
    CSpinButtonCtrl& plain = MakeSpin(UDS_AUTOBUDDY | UDS_SETBUDDYINT);
    // The MakeSpin call above destroyed the first control, so neither spin nor up may be used from
    // here on.
    plain.SetRange32(1, 1000);
    Edit()->setText("10");
    QTest::keyClick(Edit(), Qt::Key_Up);
    EXPECT_EQ(Edit()->text(), "10");
}

// The accessible interface is asked of the edit, yet it answers with the spin button's role, range
// and value, while its text interfaces still work on the edit's own text.
TEST_F(SpinButtonCtrlTest, TheBuddyReadsAsASpinButtonWithItsNumber)
{
    CSpinButtonCtrl& spin = MakeSpin(kDialogStyle);
    spin.SetRange32(1, 1000);
    Edit()->setText("999");
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(Edit());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->role(), QAccessible::SpinBox);
    QAccessibleValueInterface* value = field->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), 999);
    EXPECT_EQ(value->minimumValue().toInt(), 1);
    EXPECT_EQ(value->maximumValue().toInt(), 1000);
    // It follows the arrows; that a screen reader hears each step takes a
    // bus to tell it (the end-to-end tests).
    spin.Step(1);
    // The first step reaches 1000 and the second is held there by the upper limit.
    spin.Step(1);
    EXPECT_EQ(value->currentValue().toInt(), 1000);
    // A screen reader sets the number, and edits the text as in any field.
    value->setCurrentValue(42);
    EXPECT_EQ(Edit()->text(), "42");
    ASSERT_NE(field->textInterface(), nullptr);
    EXPECT_EQ(field->textInterface()->text(0, 2), "42");
    ASSERT_NE(field->editableTextInterface(), nullptr);
    // Inserting at offset 2, after "42", gives "420", which the value text must then report too.
    field->editableTextInterface()->insertText(2, "0");
    EXPECT_EQ(Edit()->text(), "420");
    EXPECT_EQ(field->text(QAccessible::Value), "420");
}

} // namespace
