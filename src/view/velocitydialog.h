#pragma once
// The Velocity dialog: the period in milliseconds of a star view's timer,
// typed or stepped with the up-down, 1 to 1000 on OK.

#include "platform/window/dialog.h"

class CVelocityDialog : public CDialog
{
public:
    explicit CVelocityDialog(CWnd* pParent);
    ~CVelocityDialog() override;

    int m_nVelocity;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    DECLARE_MESSAGE_MAP()
};
