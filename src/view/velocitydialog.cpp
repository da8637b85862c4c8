#include "view/velocitydialog.h"

#include "platform/window/dataexchange.h"
#include "res/resource.h"

BEGIN_MESSAGE_MAP(CVelocityDialog, CDialog)
END_MESSAGE_MAP()

CVelocityDialog::CVelocityDialog(CWnd* pParent) : CDialog(IDD_VELOCITY, pParent), m_nVelocity(0) {}

CVelocityDialog::~CVelocityDialog() = default;

void CVelocityDialog::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_VELOCITY, m_nVelocity);
    DDV_MinMaxInt(pDX, m_nVelocity, 1, 1000);
}

BOOL CVelocityDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (CWnd* spin = GetDlgItem(IDC_VELOCITY_SPIN))
        spin->SendMessage(UDM_SETRANGE, 0, MAKELONG(1000, 1));
    return TRUE;
}
