/*
 * Binds the bounded number dialog to the density template and controls, accepting 0 to 1000.
 */
#include "view/densitydialog.h"

#include "res/resource.h"

BEGIN_MESSAGE_MAP(CDensityDialog, CBoundedNumberDialog)
END_MESSAGE_MAP()

CDensityDialog::CDensityDialog(CWnd* pParent)
    : CBoundedNumberDialog({IDD_DENSITY, IDC_DENSITY, IDC_DENSITY_SPIN, 0, 1000}, pParent),
      m_nDensity(0)
{
}

CDensityDialog::~CDensityDialog() = default;
