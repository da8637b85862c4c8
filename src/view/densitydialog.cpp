#include "view/densitydialog.h"

#include "platform/window/dataexchange.h"
#include "res/resource.h"

BEGIN_MESSAGE_MAP(CDensityDialog, CDialog)
END_MESSAGE_MAP()

CDensityDialog::CDensityDialog(CWnd* pParent) : CDialog(IDD_DENSITY, pParent), m_nDensity(0) {}

CDensityDialog::~CDensityDialog() = default;

void CDensityDialog::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_DENSITY, m_nDensity);
    DDV_MinMaxInt(pDX, m_nDensity, 0, 1000);
}

BOOL CDensityDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The arrows stop at 1: a field without stars is typed, never stepped to.
    if (CWnd* spin = GetDlgItem(IDC_DENSITY_SPIN))
        spin->SendMessage(UDM_SETRANGE, 0, MAKELONG(1000, 1));
    return TRUE;
}
