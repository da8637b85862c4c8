#pragma once
// A modal dialog for one whole number: typed into an edit field, stepped with
// the up-down beside it, and checked against its bounds on OK. The Density
// and Velocity dialogs differ only in their template, controls and bounds.

#include "platform/window/dialog.h"

class CBoundedNumberDialog : public CDialog
{
public:
    // Where the number is shown and what OK accepts, inclusive.
    struct Field
    {
        UINT nIDTemplate;
        int nIDEdit;
        int nIDSpin;
        int nMin;
        int nMax;
    };

    ~CBoundedNumberDialog() override;

protected:
    CBoundedNumberDialog(const Field& field, CWnd* pParent);

    // The member that the field shows and OK fills.
    virtual int& Number() = 0;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    DECLARE_MESSAGE_MAP()

private:
    Field m_field;
};
