#pragma once
// What the shell-open server asks of the program. The handler must outlive
// the server that calls it.

#include <QString>

class IShellOpenHandler
{
public:
    virtual ~IShellOpenHandler() = default;

    // Requests are carried out only while this is true (a modal dialog
    // disables the main window); others are acknowledged and dropped.
    virtual bool IsMainWindowEnabled() = 0;
    // Show and raise the main window, then open path as a document.
    virtual void OnShellOpen(const QString& path) = 0;
    // Open path, "print" it, close it again (for print and print-to alike).
    virtual void OnShellPrint(const QString& path) = 0;
    // A launcher started or raised the program without a file.
    virtual void OnActivate() = 0;
};
