/*
 * Exchanges one number between an edit control and the derived class's Number(), within a Field's
 * bounds, and gives the up-down its range at start.
 */
#include "view/boundednumberdialog.h"

#include "platform/window/dataexchange.h"

#include <algorithm>

namespace {

// The arrows never step below 1: a density of 0 is typed, never stepped to.
constexpr int kLowestStep = 1;

} // namespace

BEGIN_MESSAGE_MAP(CBoundedNumberDialog, CDialog)
END_MESSAGE_MAP()

CBoundedNumberDialog::CBoundedNumberDialog(const Field& field, CWnd* pParent)
    : CDialog(field.nIDTemplate, pParent), m_field(field)
{
    Q_ASSERT(field.nMin <= field.nMax);
}

CBoundedNumberDialog::~CBoundedNumberDialog() = default;

void CBoundedNumberDialog::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, m_field.nIDEdit, Number());
    // Stays right after DDX_Text: a failed check returns focus to the control last exchanged.
    DDV_MinMaxInt(pDX, Number(), m_field.nMin, m_field.nMax);
}

BOOL CBoundedNumberDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    const int lowest = std::max(m_field.nMin, kLowestStep);
    // The upper bound goes in the low word, 16 bits each: bounds 0 to 1000 give MAKELONG(1000, 1).
    if (CWnd* spin = GetDlgItem(m_field.nIDSpin))
        spin->SendMessage(UDM_SETRANGE, 0, MAKELONG(WORD(m_field.nMax), WORD(lowest)));
    return TRUE;
}
