#pragma once
// The Velocity dialog: the period in milliseconds of a star view's timer,
// typed or stepped with the up-down, 1 to 1000 on OK.

#include "view/boundednumberdialog.h"

class CVelocityDialog : public CBoundedNumberDialog
{
public:
    explicit CVelocityDialog(CWnd* pParent);
    ~CVelocityDialog() override;

    int m_nVelocity;

protected:
    int& Number() override { return m_nVelocity; }

    DECLARE_MESSAGE_MAP()
};
