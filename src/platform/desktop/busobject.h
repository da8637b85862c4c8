#pragma once
// The object that the bus adaptors hang on. Qt gives the context of a call
// to it, not to the adaptor, so a call the program cannot keep is answered
// with an error from here.

#include <QDBusContext>
#include <QObject>

class CBusObject : public QObject, protected QDBusContext
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Answers the call being delivered with the busy error; nothing outside
    // a bus call (a test calling directly).
    void SendBusy();
};
