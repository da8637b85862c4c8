/*
 * Decides, from the arguments, the environment and the process's limits alone, whether a start is
 * bound to fail, and words the reason. An empty string means no objection, so whatever cannot be
 * determined lets the start go ahead. The display check walks the requested platforms in order and
 * gives up at the first one not known to be unreachable.
 */
#include "platform/present/startcheck.h"

#include <QDir>
#include <QtGlobal>

#include <sys/resource.h>

namespace {

// What Qt's xcb plugin is given as -display, else DISPLAY.
QByteArray X11DisplayName(const QList<QByteArray>& args)
{
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        // The first match wins here, while for -platform the last one does; a flag at the very end
        // has no value and is passed over.
        if (args[i] == "-display" || args[i] == "--display")
            return args[i + 1];
    }
    return qgetenv("DISPLAY");
}

QString X11Failure(const QByteArray& name)
{
    return name.isEmpty() ? QStringLiteral("DISPLAY is not set")
                          : QStringLiteral("cannot connect to the X display %1")
                                .arg(QString::fromLocal8Bit(name));
}

QString WaylandFailure()
{
    const QByteArray name = qgetenv("WAYLAND_DISPLAY");
    return QStringLiteral("cannot connect to the Wayland display %1")
        .arg(name.isEmpty() ? QStringLiteral("wayland-0") : QString::fromLocal8Bit(name));
}

} // namespace

QList<QByteArray> CStartCheck::RequestedPlatforms(const QList<QByteArray>& args)
{
    QByteArray requested = qgetenv("QT_QPA_PLATFORM");
    // Qt takes the argument over the environment, with one dash or two.
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "-platform" || args[i] == "--platform")
            requested = args[i + 1];
    }
    QList<QByteArray> platforms;
    // An unset variable splits into one empty entry, dropped below, so the list comes out empty.
    // "xcb:a=1; Wayland" gives "xcb" and "wayland".
    for (const QByteArray& entry : requested.split(';')) {
        // "xcb:option=value" names the plugin before the colon.
        const qsizetype colon = entry.indexOf(':');
        const QByteArray name = (colon < 0 ? entry : entry.left(colon)).trimmed().toLower();
        if (!name.isEmpty())
            platforms.append(name);
    }
    return platforms;
}

QString CStartCheck::DisplayRefusal(const QList<QByteArray>& args)
{
    QList<QByteArray> platforms = RequestedPlatforms(args);
    // Left to itself, Qt starts on X11 or on Wayland, as the session is.
    if (platforms.isEmpty())
        platforms = {"xcb", "wayland"};
    const QByteArray x11Display = X11DisplayName(args);
    QStringList tried;
    for (const QByteArray& platform : platforms) {
        // A platform that is neither of the two below, such as "offscreen", stays Unknown and so
        // ends the check without a refusal.
        Reach reach = Reach::Unknown;
        if (platform == "xcb") {
            reach = ReachX11(x11Display);
            tried.append(X11Failure(x11Display));
        } else if (platform.startsWith("wayland")) {
            reach = ReachWayland();
            tried.append(WaylandFailure());
        }
        // Qt goes down its list until one starts.
        if (reach != Reach::Unreached)
            return QString();
    }
    // "wayland;wayland-egl" tries the same display twice and would name it twice.
    tried.removeDuplicates();
    return QStringLiteral("no display to show windows on: ") + tried.join(QStringLiteral("; "));
}

QString CStartCheck::DescriptorRefusal()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return QString();
    // System keeps the entries for sockets and pipes, whose links lead to no file; without it they
    // would go uncounted.
    const qsizetype open = QDir(QStringLiteral("/proc/self/fd"))
                               .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                               .size();
    if (open == 0) // no /proc to count them by
        return QString();
    // With 40 open, 72 are needed: a soft limit of 64 is refused, one of 72 passes.
    const rlim_t needed = rlim_t(open) + kDescriptorsNeeded;
    if (limit.rlim_cur >= needed)
        return QString();
    return QStringLiteral("too few file descriptors: the limit is %1 and %2 are open, the "
                          "program needs %3 more (ulimit -n)")
        .arg(qulonglong(limit.rlim_cur))
        .arg(open)
        .arg(kDescriptorsNeeded);
}
