#pragma once
// The portable display server: nothing shared, nothing watched; every copy
// goes through Qt's backing store.

#include "platform/present/displayserver.h"
#include "platform/present/sharedpixels.h"

class CQtDisplayServer : public CDisplayServer
{
public:
    std::unique_ptr<CSharedPixels> SharePixels(int, int, std::size_t) override { return nullptr; }
    bool WaitForServer() override { return false; }
    bool CopiesWhenDue() const override { return false; }
    void WatchObscured(QWindow*, std::function<void(bool)>) override {}
    void Unwatch(QWindow*) override {}
};
