#pragma once
// What the bus objects hand on: the requests of the shell, as they came.
// The shell-open server implements it and owns the adaptors that call it.

#include <QString>
#include <QStringList>
#include <QVariantMap>

class IShellRequests
{
public:
    // Each call is answered at once. A request is kept and carried out in
    // its turn, in arrival order, also when it comes while a box or dialog
    // is up (it waits until that is gone). False when too many wait
    // already: the caller is told the program is busy, and nothing is kept.
    virtual bool Execute(const QString& request) = 0;
    // platformData as org.freedesktop.Application sends it; its activation
    // token, when it carries a valid one, raises the window.
    virtual bool Open(const QStringList& uris, const QVariantMap& platformData) = 0;
    virtual bool Activate(const QVariantMap& platformData) = 0;

protected:
    ~IShellRequests() = default;
};
