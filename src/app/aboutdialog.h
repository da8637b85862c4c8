#pragma once
// The About box: the program's name, version and icon, and an OK button.

#include "platform/window/dialog.h"

class CAboutDialog : public CDialog
{
public:
    CAboutDialog();

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    DECLARE_MESSAGE_MAP()
};
