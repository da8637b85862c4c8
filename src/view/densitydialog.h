#pragma once
// The Density dialog: the number of stars of a star view, typed or stepped
// with the up-down, 0 to 1000 on OK.

#include "view/boundednumberdialog.h"

class CDensityDialog : public CBoundedNumberDialog
{
public:
    explicit CDensityDialog(CWnd* pParent);
    ~CDensityDialog() override;

    // The number shown; the caller sets it before DoModal and reads it after OK.
    int m_nDensity;

protected:
    int& Number() override { return m_nDensity; }

    DECLARE_MESSAGE_MAP()
};
