#pragma once
// What must be there before the Qt application can be made: a window system
// to connect to and file descriptors to spare. Without them Qt or GLib end
// the process with an abort and a core dump; asked first, the program says
// in one line what is missing and ends with status 1.

#include <QByteArray>
#include <QList>
#include <QString>

class CStartCheck
{
public:
    enum class Reach { Reached, Unreached, Unknown };

    // Why no window system Qt would start on can be reached; empty when one
    // can, or when the platform asked for is none this check knows (Qt then
    // says for itself). args: the program's arguments as main() got them.
    static QString DisplayRefusal(const QList<QByteArray>& args);
    // Why too few file descriptors are left to start; empty when enough are.
    static QString DescriptorRefusal();

    // The platform plugins Qt is asked for, in order (-platform, then
    // QT_QPA_PLATFORM), without their options; empty for Qt's own choice.
    static QList<QByteArray> RequestedPlatforms(const QList<QByteArray>& args);

    // How many descriptors a start needs beyond those already open.
    static constexpr int kDescriptorsNeeded = 32;

    // Defined per window system (see src/CMakeLists.txt): whether a client
    // connects to the X display of that name (empty: the default) and to the
    // Wayland display of the environment; Unknown where this build cannot try.
    static Reach ReachX11(const QByteArray& displayName);
    static Reach ReachWayland();
};
