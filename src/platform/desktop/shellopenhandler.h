#pragma once
// What the shell-open server asks of the program. The handler must outlive
// the server that calls it.

#include "platform/desktop/fileuri.h"

#include <QString>

class IShellOpenHandler
{
public:
    virtual ~IShellOpenHandler() = default;

    // Requests are accepted only while this is true (a modal dialog or box
    // disables the main window); others are acknowledged and dropped. An
    // accepted request also waits for this before it is carried out, and
    // requests never run inside one another.
    virtual bool IsMainWindowEnabled() = 0;
    // Show and raise the main window, then open path as a document. The
    // path comes from outside as it was sent: the handler checks it.
    virtual void OnShellOpen(const QString& path) = 0;
    // Open path, "print" it, close it again (for print and print-to alike).
    virtual void OnShellPrint(const QString& path) = 0;
    // An Open request named something that is no file of this machine: the
    // handler says so, naming the URI as it was sent.
    virtual void OnShellRefused(const QString& uri, CFileUri::Kind why) = 0;
    // A launcher started or raised the program without a file.
    virtual void OnActivate() = 0;
};
