#pragma once
// What the shell-open server asks of the program. The handler must outlive
// the server that calls it.

#include "platform/desktop/fileuri.h"

#include <QByteArray>
#include <QString>

#include <vector>

// One name of an open request: a file of this machine (kind Local, name its
// path as it was sent), or a URI that names none (name the URI as sent).
struct CShellOpenName
{
    QString name;
    CFileUri::Kind kind = CFileUri::Local;
};

class IShellOpenHandler
{
public:
    virtual ~IShellOpenHandler() = default;

    // Requests wait for this before they are carried out (a modal dialog or
    // box disables the main window), and never run inside one another.
    virtual bool IsMainWindowEnabled() = 0;
    // Show and raise the main window once, then open each Local name as a
    // document, in order; what cannot be opened (refused names among them)
    // is said in one box. The names come from outside as they were sent:
    // the handler checks them. token: the desktop's activation token for
    // this request (checked), or empty.
    virtual void OnShellOpen(const std::vector<CShellOpenName>& names, const QByteArray& token) = 0;
    // Open path, "print" it, close it again (for print and print-to alike).
    virtual void OnShellPrint(const QString& path) = 0;
    // A launcher started or raised the program without a file.
    virtual void OnActivate(const QByteArray& token) = 0;
};
