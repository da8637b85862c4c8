#pragma once
// The Density dialog: the number of stars of a star view, typed or stepped
// with the up-down, 0 to 1000 on OK.

#include "platform/window/dialog.h"

class CDensityDialog : public CDialog
{
public:
    explicit CDensityDialog(CWnd* pParent);
    ~CDensityDialog() override;

    // The number shown; the caller sets it before DoModal and reads it after OK.
    int m_nDensity;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    DECLARE_MESSAGE_MAP()
};
