#pragma once
// The application object: start-up builds the main window and the one
// document type and carries out the command line; it answers About itself.

#include "platform/docview/winapp.h"

class CZelviApp : public CWinApp
{
public:
    CZelviApp();
    ~CZelviApp() override;

    BOOL InitInstance() override;

    void OnAppAbout();

    DECLARE_MESSAGE_MAP()
};

extern CZelviApp theApp;
