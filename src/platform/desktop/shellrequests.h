#pragma once
// What the bus objects hand on: the requests of the shell, as they came.
// The shell-open server implements it and owns the adaptors that call it.

#include <QString>
#include <QStringList>

class IShellRequests
{
public:
    // Each call is answered at once; a request that comes while the main
    // window takes no input (a box or dialog is up) is dropped, the others
    // wait their turn in arrival order.
    virtual void Execute(const QString& request) = 0;
    virtual void Open(const QStringList& uris) = 0;
    virtual void Activate() = 0;

protected:
    ~IShellRequests() = default;
};
