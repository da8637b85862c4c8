/*
 * Binds the bounded number dialog to the velocity controls; m_nVelocity starts at 0, below the
 * accepted minimum 1.
 */
#include "view/velocitydialog.h"

#include "res/resource.h"

BEGIN_MESSAGE_MAP(CVelocityDialog, CBoundedNumberDialog)
END_MESSAGE_MAP()

CVelocityDialog::CVelocityDialog(CWnd* pParent)
    : CBoundedNumberDialog({IDD_VELOCITY, IDC_VELOCITY, IDC_VELOCITY_SPIN, 1, 1000}, pParent),
      m_nVelocity(0)
{
}

CVelocityDialog::~CVelocityDialog() = default;
